/*
 * Keeps a fixed-length list of preset ids, one per scene, and carries out scene commands on that
 * list and on the memory's files. get and set look commands up in two static tables of lambdas
 * that call the private handlers, while getList, setList and remove handle the list and removal
 * commands directly. Handlers that involve the engine move bytes under "PstData" between its
 * "cmd_Preset" or "cmd_PartialPreset" and the files. Copy commands keep bytes in the object for a
 * later paste. The scratch filter "wk_partial" carries a partial-recall selection from editPartial
 * to applyWorkingFilter.
 */
#include "memScenePresets.h"

#include "fileHelpers.h"
#include "interfaces.h"
#include "mapGetters.h"
#include "memFiles.h"
#include "sceneKeys.h"

#include <QHash>
#include <QUuid>

#include <functional>

namespace {

using mapCommand = std::function<bool(memScenePresets &, IData &, QVariantMap &)>;

// The scratch filter file: editPartial and pasteOnlineFilter write it, workingFilter reads it and
// applyWorkingFilter moves it onto a scene's filter.
const QString workingFilterName = QStringLiteral("wk_partial");

// Empty ids name no preset; any other must be usable as a file name.
bool acceptableId(const QString &id)
{
    return id.isEmpty() || isSafeFileName(id);
}

bool sameMemory(const QVariantMap &entry, const QString &memKey)
{
    // List entries carry the key of the memory they belong to; only entries whose key matches are
    // read or changed.
    return entry.value(QStringLiteral("mem")).toString() == memKey;
}

} // namespace

// The command tables name the private handlers, so they are built here.
struct memScenePresetsCommands
{
    static const QHash<QString, mapCommand> &get()
    {
        // Built once, on first use. "cmd_ScnPstName", "cmd_ScnPreset" and "cmd_ScnFilter" appear
        // in both tables: the get entry reads, the set entry writes.
        static const QHash<QString, mapCommand> table = {
            {QStringLiteral("cmd_ScnPstName"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.getPresetName(m); }},
            {QStringLiteral("cmd_ScnPstList"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.getPresetList(m); }},
            {QStringLiteral("cmd_ScnPreset"),
                [](memScenePresets &s, IData &, QVariantMap &m) {
                    return s.readNamedFile(QStringLiteral("cmd_ScnPreset"), m);
                }},
            {QStringLiteral("cmd_ScnFilter"),
                [](memScenePresets &s, IData &, QVariantMap &m) {
                    return s.readNamedFile(QStringLiteral("cmd_ScnFilter"), m);
                }},
            {QStringLiteral("cmd_RftOnlinePaste"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.pasteOnlineFilter(m); }},
            {QStringLiteral("cmd_IsPartial"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.isPartial(m); }},
        };
        return table;
    }

    static const QHash<QString, mapCommand> &set()
    {
        static const QHash<QString, mapCommand> table = {
            {QStringLiteral("cmd_ScnStore"),
                [](memScenePresets &s, IData &e, QVariantMap &m) { return s.store(e, m); }},
            {QStringLiteral("cmd_ScnRecall"),
                [](memScenePresets &s, IData &e, QVariantMap &m) { return s.recall(e, m); }},
            {QStringLiteral("cmd_ScnClear"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.clear(m); }},
            {QStringLiteral("cmd_ScnCopy"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.copy(m); }},
            {QStringLiteral("cmd_ScnPaste"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.paste(m); }},
            {QStringLiteral("cmd_ScnInsert"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.insert(m); }},
            {QStringLiteral("cmd_ScnCut"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.cut(m); }},
            {QStringLiteral("cmd_RftCopy"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.copyRecallFilter(m); }},
            {QStringLiteral("cmd_RftPaste"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.pasteRecallFilter(m); }},
            {QStringLiteral("cmd_ScnPstName"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.setPresetName(m); }},
            {QStringLiteral("cmd_ScnPstList"),
                [](memScenePresets &s, IData &, QVariantMap &m) { return s.setPresetList(m); }},
            {QStringLiteral("cmd_ScnPreset"),
                [](memScenePresets &s, IData &, QVariantMap &m) {
                    return s.writeNamedFile(QStringLiteral("cmd_ScnPreset"), m);
                }},
            {QStringLiteral("cmd_ScnFilter"),
                [](memScenePresets &s, IData &, QVariantMap &m) {
                    return s.writeNamedFile(QStringLiteral("cmd_ScnFilter"), m);
                }},
        };
        return table;
    }
};

memScenePresets::memScenePresets(const memFiles &files, int sceneCount)
    : m_files(files)
{
    // The scene count is fixed here; cut and insert shift ids but keep the list at this length.
    for (int i = 0; i < sceneCount; ++i)
        m_ids.append(QString());
}

void memScenePresets::reset()
{
    // Drops the ids and all three clipboards but deletes no file.
    for (QString &id : m_ids)
        id.clear();
    m_copiedPreset.clear();
    m_copiedFilter.clear();
    m_copiedRecallFilter.clear();
}

bool memScenePresets::isGetCommand(const QString &cmd)
{
    return memScenePresetsCommands::get().contains(cmd);
}

bool memScenePresets::isSetCommand(const QString &cmd)
{
    return memScenePresetsCommands::set().contains(cmd);
}

bool memScenePresets::isListCommand(const QString &cmd)
{
    // These commands go through getList and setList rather than the command tables.
    return cmd == QLatin1String("cmd_ScnPartial") || cmd == QLatin1String("cmd_ScnPstName")
        || cmd == QLatin1String("cmd_WkPartial");
}

bool memScenePresets::isRemoveCommand(const QString &cmd)
{
    return cmd == QLatin1String("cmd_ScnPreset") || cmd == QLatin1String("cmd_ScnFilter");
}

bool memScenePresets::needsFolder(const QString &cmd)
{
    // cut and insert still run without a folder; the file deletions they make through clearScene
    // then fail and are ignored.
    return cmd != QLatin1String("cmd_ScnCut") && cmd != QLatin1String("cmd_ScnInsert");
}

bool memScenePresets::get(const QString &cmd, IData &engine, QVariantMap &map)
{
    const mapCommand command = memScenePresetsCommands::get().value(cmd);
    // An unknown command gives an empty function, which makes the call fail.
    return command && command(*this, engine, map);
}

bool memScenePresets::set(const QString &cmd, IData &engine, QVariantMap &map)
{
    const mapCommand command = memScenePresetsCommands::set().value(cmd);
    return command && command(*this, engine, map);
}

bool memScenePresets::remove(const QString &cmd, QVariantMap &map)
{
    QString name;
    // A map without a name has nothing to remove and succeeds. The result of the deletion itself
    // is ignored.
    if (!getMapString(name, map, "name"))
        return true;
    if (!isSafeFileName(name))
        return false;
    if (cmd == QLatin1String("cmd_ScnPreset"))
        m_files.deletePreset(name);
    else
        m_files.deleteFilter(name);
    return true;
}

bool memScenePresets::getList(const QString &cmd, IData &engine, const QVariantMap &attributes,
    QVariantMap &keys, QList<QVariantMap> &list)
{
    // The memory key comes from the request attributes, so only that memory's entries in the list
    // are touched.
    const QString memKey = attributes.value(QStringLiteral("mem")).toString();
    if (cmd == QLatin1String("cmd_ScnPartial"))
        return partialList(engine, memKey, keys, list);
    if (cmd == QLatin1String("cmd_WkPartial"))
        return workingFilter(attributes, keys, list);
    if (cmd == QLatin1String("cmd_ScnPstName")) {
        listPresetNames(list);
        return true;
    }
    return false;
}

bool memScenePresets::setList(const QString &cmd, IData &engine, const QVariantMap &attributes,
    QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == QLatin1String("cmd_ScnPartial"))
        return editPartial(engine, attributes.value(QStringLiteral("mem")).toString(), keys, list);
    if (cmd == QLatin1String("cmd_WkPartial"))
        return applyWorkingFilter(keys);
    if (cmd == QLatin1String("cmd_ScnPstName"))
        return setPresetNames(list);
    return false;
}

bool memScenePresets::newPresetId(int index, const QVariantMap &map, QString &id) const
{
    // A scene that already has an id keeps it, so storing again overwrites the same file.
    // Otherwise a safe "scnID" is used, or a fresh UUID string.
    if (!m_ids.at(index).isEmpty()) {
        id = m_ids.at(index);
        return true;
    }
    QString requested;
    if (getMapString(requested, map, "scnID")) {
        if (!isSafeFileName(requested))
            return false;
        id = requested;
        return true;
    }
    id = QUuid::createUuid().toString();
    return true;
}

bool memScenePresets::sceneIndex(const QVariantMap &map, int &index) const
{
    quint32 number = 0;
    // Every scene handler relies on this bound before indexing m_ids; with 8 scenes, only "scnNo"
    // 0 to 7 passes.
    if (!getMapUInt(number, map, "scnNo") || number >= quint32(m_ids.size()))
        return false;
    index = int(number);
    return true;
}

bool memScenePresets::clearScene(int index)
{
    QString &id = m_ids[index];
    // Both files go and the result is ignored, so clearing always succeeds.
    if (!id.isEmpty()) {
        m_files.deletePreset(id);
        m_files.deleteFilter(id);
        id.clear();
    }
    return true;
}

bool memScenePresets::store(IData &engine, QVariantMap &map)
{
    int index = 0;
    QString id;
    if (!sceneIndex(map, index) || !newPresetId(index, map, id))
        return false;
    QVariantMap preset;
    if (!engine.get(QStringLiteral("cmd_Preset"), preset))
        return false;
    if (!m_files.writePreset(preset.value(QStringLiteral("PstData")).toByteArray(), id))
        return false;
    // The id is recorded only after the preset file is written, so a failed write leaves the scene
    // as it was.
    m_ids[index] = id;
    return true;
}

bool memScenePresets::recall(IData &engine, QVariantMap &map)
{
    int index = 0;
    if (!sceneIndex(map, index))
        return false;
    const QString &id = m_ids.at(index);
    if (id.isEmpty())
        return true;
    QByteArray preset;
    QByteArray filter;
    // A missing file leaves its buffer empty. Without a filter the engine is told that everything
    // is partial; otherwise the stored selection is sent. Neither result is checked.
    m_files.readPreset(id, preset);
    m_files.readFilter(id, filter);
    if (filter.isEmpty()) {
        QVariantMap all{{QStringLiteral("partial"), true}};
        engine.set(QStringLiteral("cmd_CfgPartial"), all);
    } else {
        QVariantMap selection{{QStringLiteral("PstData"), filter}};
        engine.set(QStringLiteral("cmd_PartialPreset"), selection);
    }
    if (preset.isEmpty())
        return true;
    // Marks that a preset was actually found, since an empty scene or an empty preset file also
    // returns true.
    map.insert(sceneKeys::keyPresetFound, true);
    QVariantMap apply{{QStringLiteral("safe"), true}, {QStringLiteral("partial"), true},
        {QStringLiteral("PstData"), preset}};
    return engine.set(QStringLiteral("cmd_Preset"), apply);
}

bool memScenePresets::clear(QVariantMap &map)
{
    int index = 0;
    return sceneIndex(map, index) && clearScene(index);
}

bool memScenePresets::copy(QVariantMap &map)
{
    int index = 0;
    if (!sceneIndex(map, index))
        return false;
    // The clipboard is cleared first, so copying an empty scene makes a later paste clear its
    // target.
    m_copiedPreset.clear();
    m_copiedFilter.clear();
    const QString &id = m_ids.at(index);
    if (!id.isEmpty()) {
        m_files.readPreset(id, m_copiedPreset);
        m_files.readFilter(id, m_copiedFilter);
    }
    return true;
}

bool memScenePresets::paste(QVariantMap &map)
{
    int index = 0;
    QString id;
    if (!sceneIndex(map, index) || !newPresetId(index, map, id))
        return false;
    // An empty clipboard turns paste into a clear of the target scene.
    if (m_copiedPreset.isEmpty())
        return clearScene(index);
    if (!m_files.writePreset(m_copiedPreset, id))
        return false;
    // The filter follows the clipboard: when the copied scene had none, the target's old filter is
    // deleted rather than kept.
    if (m_copiedFilter.isEmpty())
        m_files.deleteFilter(id);
    else
        m_files.writeFilter(m_copiedFilter, id);
    m_ids[index] = id;
    return true;
}

bool memScenePresets::cut(QVariantMap &map)
{
    int index = 0;
    if (!sceneIndex(map, index))
        return false;
    // Example: ids [a, b, c] cut at 0 delete a's files and become [b, c, ""].
    clearScene(index);
    m_ids.removeAt(index);
    m_ids.append(QString());
    return true;
}

bool memScenePresets::insert(QVariantMap &map)
{
    int index = 0;
    if (!sceneIndex(map, index))
        return false;
    // The last scene falls off, and its files are deleted; [a, b, c] inserted at 1 becomes [a, "",
    // b].
    const int last = int(m_ids.size()) - 1;
    if (!m_ids.at(last).isEmpty())
        clearScene(last);
    m_ids.removeLast();
    m_ids.insert(index, QString());
    return true;
}

bool memScenePresets::copyRecallFilter(QVariantMap &map)
{
    int index = 0;
    if (!sceneIndex(map, index))
        return false;
    m_copiedRecallFilter.clear();
    if (!m_ids.at(index).isEmpty())
        m_files.readFilter(m_ids.at(index), m_copiedRecallFilter);
    return true;
}

bool memScenePresets::pasteRecallFilter(QVariantMap &map)
{
    int index = 0;
    // A bad index or an empty scene is not an error here; nothing is done.
    if (!sceneIndex(map, index) || m_ids.at(index).isEmpty())
        return true;
    if (m_copiedRecallFilter.isEmpty())
        m_files.deleteFilter(m_ids.at(index));
    else
        m_files.writeFilter(m_copiedRecallFilter, m_ids.at(index));
    return true;
}

bool memScenePresets::pasteOnlineFilter(QVariantMap &map)
{
    // The working filter is always dropped first. A new one is written only for a valid, non-empty
    // scene and a non-empty recall-filter clipboard.
    m_files.deleteFilter(workingFilterName);
    int index = 0;
    if (sceneIndex(map, index) && !m_ids.at(index).isEmpty() && !m_copiedRecallFilter.isEmpty())
        m_files.writeFilter(m_copiedRecallFilter, workingFilterName);
    return true;
}

bool memScenePresets::isPartial(QVariantMap &map)
{
    int index = 0;
    if (!sceneIndex(map, index))
        return false;
    // "partial" is added only when the scene has a filter file; otherwise the map is left without
    // it.
    if (!m_ids.at(index).isEmpty() && m_files.filterExists(m_ids.at(index)))
        map.insert(QStringLiteral("partial"), true);
    return true;
}

bool memScenePresets::readNamedFile(const QString &cmd, QVariantMap &map)
{
    QString name;
    if (!getMapString(name, map, "name"))
        return false;
    QByteArray bytes;
    // The name is checked by memFiles when it builds the path; a refused name makes the read fail.
    const bool read = cmd == QLatin1String("cmd_ScnPreset") ? m_files.readPreset(name, bytes)
                                                            : m_files.readFilter(name, bytes);
    if (read)
        map.insert(QStringLiteral("PstData"), bytes);
    return read;
}

bool memScenePresets::writeNamedFile(const QString &cmd, QVariantMap &map)
{
    QByteArray bytes;
    // Missing or empty data is accepted and writes nothing.
    if (!getMapByteArray(bytes, map, "PstData") || bytes.isEmpty())
        return true;
    int index = 0;
    QString name;
    if (!getMapString(name, map, "name") || !isSafeFileName(name) || !sceneIndex(map, index))
        return false;
    // A name other than the scene's id clears that scene's files first. A filter is then accepted
    // only for a scene already holding that name, so the preset must be written before its filter.
    if (!m_ids.at(index).isEmpty() && m_ids.at(index) != name)
        clearScene(index);
    if (cmd == QLatin1String("cmd_ScnPreset")) {
        if (!m_files.writePreset(bytes, name))
            return false;
        m_ids[index] = name;
        return true;
    }
    return m_ids.at(index) == name && m_files.writeFilter(bytes, name);
}

bool memScenePresets::getPresetName(QVariantMap &map)
{
    int index = 0;
    if (!sceneIndex(map, index))
        return false;
    map.insert(QStringLiteral("name"), m_ids.at(index));
    return true;
}

bool memScenePresets::setPresetName(QVariantMap &map)
{
    int index = 0;
    if (!sceneIndex(map, index))
        return false;
    QString name;
    // A missing name leaves the id unchanged. An empty name empties the scene without deleting its
    // files.
    if (getMapString(name, map, "name")) {
        if (!acceptableId(name))
            return false;
        m_ids[index] = name;
    }
    return true;
}

bool memScenePresets::getPresetList(QVariantMap &map)
{
    map.insert(QStringLiteral("scnList"), m_ids);
    return true;
}

bool memScenePresets::setPresetList(QVariantMap &map)
{
    QVariantList values;
    getMapList(values, map, "scnList");
    QStringList ids;
    for (const QVariant &value : values) {
        // Every id is checked before any change, so one bad id leaves the whole list as it was.
        if (!acceptableId(value.toString()))
            return false;
        ids.append(value.toString());
    }
    if (ids.size() == m_ids.size()) {
        m_ids = ids;
        return true;
    }
    // A list of another length is padded or cut to fit; with 4 scenes, [a, b] gives [a, b, "",
    // ""].
    for (int i = 0; i < m_ids.size(); ++i)
        m_ids[i] = i < ids.size() ? ids.at(i) : QString();
    return true;
}

void memScenePresets::listPresetNames(QList<QVariantMap> &list) const
{
    for (int i = 0; i < m_ids.size(); ++i) {
        if (!m_ids.at(i).isEmpty())
            list.append({{QStringLiteral("scnNo"), i}, {QStringLiteral("name"), m_ids.at(i)}});
    }
}

bool memScenePresets::setPresetNames(const QList<QVariantMap> &list)
{
    // All names are checked before anything changes. Then every id is cleared, and only entries
    // with a valid "scnNo" and a name are set again; no files are deleted.
    for (const QVariantMap &entry : list) {
        if (!acceptableId(entry.value(QStringLiteral("name")).toString()))
            return false;
    }
    for (QString &id : m_ids)
        id.clear();
    for (const QVariantMap &entry : list) {
        int index = 0;
        QString name;
        if (getMapString(name, entry, "name") && sceneIndex(entry, index))
            m_ids[index] = name;
    }
    return true;
}

bool memScenePresets::partialList(
    IData &engine, const QString &memKey, const QVariantMap &keys, QList<QVariantMap> &list)
{
    int index = 0;
    if (!sceneIndex(keys, index))
        return false;
    QByteArray filter;
    if (!m_ids.at(index).isEmpty())
        m_files.readFilter(m_ids.at(index), filter);
    // Without a filter, every entry of this memory is marked partial. With one, the engine is
    // loaded with the selection and each entry's own "prtlcmnd" fills that entry.
    if (filter.isEmpty()) {
        for (QVariantMap &entry : list) {
            if (sameMemory(entry, memKey))
                entry.insert(QStringLiteral("partial"), true);
        }
        return true;
    }
    QVariantMap selection{{QStringLiteral("PstData"), filter}};
    if (!engine.set(QStringLiteral("cmd_PartialPreset"), selection))
        return false;
    for (QVariantMap &entry : list) {
        if (sameMemory(entry, memKey))
            engine.get(entry.value(QStringLiteral("prtlcmnd")).toString(), entry);
    }
    return true;
}

bool memScenePresets::editPartial(
    IData &engine, const QString &memKey, const QVariantMap &keys, QList<QVariantMap> &list)
{
    // The old working filter always goes first, so an empty scene or an all-partial edit leaves no
    // working filter.
    m_files.deleteFilter(workingFilterName);
    int index = 0;
    if (!sceneIndex(keys, index) || m_ids.at(index).isEmpty())
        return true;
    QVariantMap all{{QStringLiteral("partial"), true}};
    engine.set(QStringLiteral("cmd_CfgPartial"), all);
    bool sent = false;
    for (QVariantMap &entry : list) {
        bool partial = true;
        // Only entries of this memory whose "partial" is explicitly false are sent; missing or
        // true values count as partial.
        if (!sameMemory(entry, memKey) || !getMapBool(partial, entry, "partial") || partial)
            continue;
        if (!engine.set(entry.value(QStringLiteral("prtlcmnd")).toString(), entry))
            return false;
        sent = true;
    }
    if (!sent)
        return true;
    QVariantMap filter;
    if (!engine.get(QStringLiteral("cmd_PartialPreset"), filter))
        return false;
    // The engine's resulting selection becomes the working filter and is not yet bound to the
    // scene.
    return m_files.writeFilter(
        filter.value(QStringLiteral("PstData")).toByteArray(), workingFilterName);
}

bool memScenePresets::workingFilter(
    const QVariantMap &attributes, const QVariantMap &keys, QList<QVariantMap> &list)
{
    int index = 0;
    if (!sceneIndex(keys, index) || m_ids.at(index).isEmpty())
        return true;
    QByteArray bytes;
    m_files.readFilter(workingFilterName, bytes);
    // One entry goes out: the request attributes plus the scene's id and the working filter bytes,
    // which are empty when there is no working filter.
    QVariantMap entry = attributes;
    entry.insert(QStringLiteral("name"), m_ids.at(index));
    entry.insert(QStringLiteral("PstData"), bytes);
    list.append(entry);
    return true;
}

bool memScenePresets::applyWorkingFilter(const QVariantMap &keys)
{
    int index = 0;
    if (!sceneIndex(keys, index) || m_ids.at(index).isEmpty())
        return true;
    // The old filter is deleted first because renameFilter refuses an existing target. With no
    // working filter, the scene is left without a filter and recalls fully.
    m_files.deleteFilter(m_ids.at(index));
    if (m_files.filterExists(workingFilterName))
        m_files.renameFilter(workingFilterName, m_ids.at(index));
    return true;
}
