/*
 * Keeps the device's fixed row of scene numbers: m_table maps each number to the id of its scene
 * record, and an empty string marks a free number. Commands come in through add, get, set, getList
 * and setList. Each one is either sent to a record looked up by number, to the clipboard, to the
 * file helper, or down to basedMap. Store, recall and clear also go to the memory collection,
 * which keeps the presets of each number. After each change is made, a notification goes up to the
 * owner. m_current, m_table and the records are shared with the clipboard and sceneTableFiles,
 * which work on them through the public members.
 */
#include "scenes.h"

#include "deviceChildren.h"
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "logging.h"
#include "mapGetters.h"
#include "scene.h"
#include "sceneKeys.h"

#include <QSet>
#include <QUuid>

namespace {

using namespace sceneKeys;

const QString keyOption = QStringLiteral("scnOption");
const QString cmdClear = QStringLiteral("cmd_ScnClear");
const QString ntfInfo = QStringLiteral("ntf_ScnInfo");
const QString ntfModify = QStringLiteral("ntf_ProjectModify");
const QString cmdExchange = QStringLiteral("cmd_ExSceneList");

// The commands with which a record's fields are read and written by number.
const QStringList fieldCommands{
    cmdInfo, QStringLiteral("cmd_ScnGpiOut"), cmdPanelPartial, QStringLiteral("cmd_ScnWave")};
// What an edit writes, in this order.
const QStringList editCommands{cmdInfo, cmdPanelPartial, QStringLiteral("cmd_ScnGpiOut")};
// The record's mask fields. Each is a slash-separated list, and a "0" anywhere in it, as in
// "1/0/1", makes the scene partial.
const QStringList maskKeys{"scnPNLPartial", "scnSCPPartial", "scnMP3Partial"};

// A record made from `entry` keeps the song item the entry names, as it is.
bool takesSongOver(const QVariantMap &entry)
{
    return !entry.contains(QStringLiteral("PstData")) && entry.contains(QStringLiteral("mem"))
        && entry.contains(QStringLiteral("cpt")) && entry.contains(keySong);
}

QString newSceneId()
{
    // The id later names each memory's preset files, so store and addSceneInfo take a fresh one
    // for every new scene instead of reusing a freed one.
    return QUuid::createUuid().toString();
}

} // namespace

scenes::scenes(deviceDescriptor *descriptor, const QString &wkFolder, const QString &,
    devicePlayerLibrary *library, deviceMemories *memories, basedItem *owner)
    : basedItem(owner)
    , basedMap(owner, keyId)
    , m_library(library)
    , m_memories(memories)
    , m_files(*this, wkFolder)
{
    // Without memories the table gets no numbers, so every number lookup fails. Methods that call
    // m_memories without checking it can therefore only run past their number check when memories
    // exist.
    if (!m_memories) {
        qCDebug(lcMemory).noquote() << "scenes::scenes() mems memory error";
        return;
    }
    quint32 count = 0;
    // A null descriptor, or one that sets no count, also leaves zero numbers.
    if (descriptor)
        descriptor->getSceneCount(count);
    for (quint32 n = 0; n < count; ++n)
        m_table.append(QString());
}

bool scenes::add(const QString &cmd, QVariantMap &map)
{
    // Here a "cmd_ScnInfo" add takes the map's own "scnID", while importScenes asks addSceneInfo
    // for a fresh one.
    if (cmd == cmdInfo)
        return addSceneInfo(cmd, map, false);
    return basedMap::childAdd(cmd, map);
}

bool scenes::remove(const QString &cmd, QVariantMap &map)
{
    return basedMap::childRemove(cmd, map);
}

bool scenes::get(const QString &cmd, QVariantMap &map)
{
    if (fieldCommands.contains(cmd))
        return getRecord(cmd, map);
    if (cmd == QLatin1String("cmd_CurScene"))
        return getCurrentScene(map);
    if (sceneClipboard::isGetCommand(cmd))
        return m_clipboard.get(cmd, map);
    if (cmd == cmdExchange)
        return m_files.exportScenes(map);
    return basedMap::childGet(cmd, map);
}

bool scenes::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == QLatin1String("cmd_CurScene"))
        return setCurrentScene(cmd, map);
    if (fieldCommands.contains(cmd))
        return updateFields(cmd, {cmd}, map);
    // An edit first checks protection against the record's "cmd_ScnInfo" answer, then writes the
    // info, the partial masks and the output settings in that order.
    if (cmd == QLatin1String("cmd_ScnEdit"))
        return updateFields(cmdInfo, editCommands, map);
    if (cmd == QLatin1String("cmd_ScnStore"))
        return store(map);
    if (cmd == QLatin1String("cmd_ScnRecall"))
        return recall(map);
    if (cmd == cmdClear)
        return clearScene(map);
    if (sceneClipboard::isSetCommand(cmd))
        return m_clipboard.set(cmd, map);
    if (cmd == cmdExchange)
        return m_files.importScenes(map);
    return basedMap::childSet(cmd, map);
}

bool scenes::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == cmdInfo)
        return listScenes(list);
    if (sceneClipboard::isListCommand(cmd))
        return m_clipboard.getList(cmd, keys, list);
    return basedMap::childGetList(cmd, keys, list);
}

bool scenes::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == cmdInfo)
        return replaceTable(list);
    if (sceneClipboard::isListCommand(cmd))
        return m_clipboard.setList(cmd, keys, list);
    return basedMap::childSetList(cmd, keys, list);
}

bool scenes::notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin)
{
    return notifyFromChild(name, list, origin);
}

bool scenes::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd != QLatin1String("cmd_SaveProject"))
        return saveAll(cmd, parent);
    m_files.save(parent);
    return true;
}

bool scenes::loadProject(const QString &cmd, const QDomElement &element)
{
    if (cmd != QLatin1String("cmd_LoadProject"))
        return loadAll(cmd, element);
    return m_files.load(element);
}

bool scenes::childAdd(const QString &cmd, QVariantMap &map)
{
    // Child-side calls go through the same dispatch as outside calls, so a child reaches the
    // clipboard, the files and the per-number commands as well.
    return add(cmd, map);
}

bool scenes::childRemove(const QString &cmd, QVariantMap &map)
{
    return remove(cmd, map);
}

bool scenes::childGet(const QString &cmd, QVariantMap &map)
{
    return get(cmd, map);
}

bool scenes::childSet(const QString &cmd, QVariantMap &map)
{
    return set(cmd, map);
}

bool scenes::childGetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return getList(cmd, keys, list);
}

bool scenes::childSetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return setList(cmd, keys, list);
}

void scenes::notify(const QString &name, QList<QVariantMap> list)
{
    // A table with no owner carries out its changes but tells no one about them.
    if (basedItem *up = basedItem::owner())
        up->notifyUp(name, list, this);
}

bool scenes::sceneNumber(const QVariantMap &map, quint32 &number) const
{
    return getMapUInt(number, map, "scnNo") && number < sceneCount();
}

bool scenes::occupiedNumber(const QVariantMap &map, quint32 &number) const
{
    return sceneNumber(map, number) && !idAt(number).isEmpty();
}

void scenes::cutNumber(quint32 number)
{
    // Removing and then appending keeps the count. For example, [a, b, c] cut at 1 becomes [a, c,
    // ""]. The record of the cut number stays a child.
    m_table.removeAt(int(number));
    m_table.append(QString());
}

void scenes::insertNumber(quint32 number)
{
    // The last entry is dropped before the insertion, so the count stays the same. For example,
    // [a, b, ""] with an insert at 1 becomes [a, "", b].
    m_table.removeLast();
    m_table.insert(int(number), QString());
}

bool scenes::isUnprotected(const QVariantMap &map)
{
    quint32 option = 0;
    // A missing or unreadable "scnOption" counts as unprotected. An option of 3 is protected, and
    // an option of 2 is not.
    return !(getMapUInt(option, map, "scnOption") && (option & 1u));
}

bool scenes::isUnprotectedId(const QString &id)
{
    // An empty id, a missing record, or a record that gives no info all count as unprotected.
    basedItem *record = id.isEmpty() ? nullptr : recordOf(id);
    QVariantMap map{{keyId, id}};
    return !record || !record->get(cmdInfo, map) || isUnprotected(map);
}

bool scenes::isPartialScene(quint32 number, const QString &id)
{
    QVariantMap asked{{keyNo, number}};
    // The memories' answer is asked first. If any memory reports a partial recall, the record's
    // masks are not read.
    m_memories->get(cmdIsPartial, asked);
    bool partial = false;
    if (getMapBool(partial, asked, "partial") && partial)
        return true;
    basedItem *record = recordOf(id);
    QVariantMap masks{{keyNo, number}, {keyId, id}};
    if (!record || !record->get(cmdPanelPartial, masks))
        return false;
    for (const QString &mask : maskKeys) {
        if (masks.value(mask).toString().split(QLatin1Char('/')).contains(QStringLiteral("0")))
            return true;
    }
    return false;
}

bool scenes::getRecord(const QString &cmd, QVariantMap &map)
{
    quint32 number = 0;
    if (!occupiedNumber(map, number))
        return false;
    // The id is put into the map because the record is addressed by its "scnID", not by the
    // number.
    map.insert(keyId, idAt(number));
    return recordOf(idAt(number))->get(cmd, map);
}

bool scenes::getCurrentScene(QVariantMap &map)
{
    // "None current" is a valid answer, and it is reported as 255.
    if (m_current == noScene) {
        map.insert(keyNo, noScene);
        return true;
    }
    if (m_current >= sceneCount())
        return false;
    map.insert(keyNo, m_current);
    // A record found for the map adds its info. The answer is true even when no record is found.
    if (basedItem *record = selectChild(map))
        record->get(cmdInfo, map);
    return true;
}

bool scenes::setCurrentScene(const QString &cmd, const QVariantMap &map)
{
    quint32 number = 0;
    // A free or unreadable number, or the scene that is already current, changes nothing and tells
    // nothing, yet still answers true.
    if (!occupiedNumber(map, number) || number == m_current)
        return true;
    m_current = number;
    notify(QStringLiteral("ntf_CurScene"), {{{keyNo, number}, {QStringLiteral("type"), cmd}}});
    notify(ntfModify);
    return true;
}

// A field update checks the record's own answer to `checkCmd` as well as the
// request: a protected scene takes only a request that unprotects it or says
// nothing of protection.
bool scenes::updateFields(const QString &checkCmd, const QStringList &setCmds, QVariantMap &request)
{
    quint32 number = 0;
    if (!occupiedNumber(request, number))
        return false;
    const QString id = idAt(number);
    basedItem *record = recordOf(id);
    // The request is copied before the record's answer is merged in, so the record's own option
    // can be checked without touching the caller's map.
    QVariantMap map = request;
    map.insert(keyId, id);
    if (!record->get(checkCmd, map))
        return false;
    // The scene is refused only when both the stored option and the request are protected. A
    // request with "scnOption" 0 can therefore unprotect a protected scene and update it in the
    // same step.
    if (!isUnprotected(map) && !isUnprotected(request))
        return false;
    // The map is rebuilt from the request so that the values the record gave during the check are
    // not written back as if they were new.
    map = request;
    map.insert(keyId, id);
    for (const QString &cmd : setCmds) {
        // The first set that fails stops the update. Sets made before it stay, and nothing is
        // told.
        if (!record->set(cmd, map))
            return false;
    }
    // "partial" is worked out again after the writes, because the masks may have just changed.
    map.insert(keyPartial, isPartialScene(number, id));
    if (!record->set(cmdIsPartial, map))
        return false;
    // The record's full info is read back, so the notification carries the stored state and not
    // the request.
    record->get(cmdInfo, map);
    notify(ntfInfo, {map});
    notify(ntfModify);
    return true;
}

bool scenes::store(QVariantMap &request)
{
    quint32 number = 0;
    if (!sceneNumber(request, number))
        return false;
    QVariantMap map = request;
    const bool fresh = idAt(number).isEmpty();
    if (fresh) {
        // A fresh scene starts unpartial. "PstData" is removed so the memories do not see it for a
        // new scene.
        map.insert(keyId, newSceneId());
        map.insert(keyPartial, 0u);
        map.remove(QStringLiteral("PstData"));
    } else {
        map.insert(keyId, idAt(number));
        // An occupied number may be stored over only while its scene is unprotected.
        if (!recordOf(idAt(number))->get(cmdInfo, map) || !isUnprotected(map))
            return false;
    }
    // A new scene joins the table only once every memory holds its preset;
    // the presets of a memory that went first must not outlive a refusal: a
    // new scene's are cleared, a stored scene's get their earlier ones back.
    heldScenePresets held = memoryPresets();
    // Only an occupied number has earlier presets to put back, so a fresh store notes nothing.
    if (!fresh)
        holdPresets(number, held);
    if (!m_memories->set(QStringLiteral("cmd_ScnStore"), map)
        || (fresh && !addRecord(number, map))) {
        if (fresh)
            m_memories->set(cmdClear, map);
        else if (!held.putBack())
            qCDebug(lcMemory).noquote() << "scenes::store() preset name refused";
        return false;
    }
    notify(QStringLiteral("ntf_ScnStore"), {map});
    notify(ntfModify);
    // Setting the current scene always answers true, so a successful store ends true and makes the
    // stored number current.
    return setCurrentScene(QStringLiteral("cmd_ScnStore"), map);
}

// Without "scnStoreRecall" the recall still runs and is announced, yet
// answers false: the device side sends it only for a recall that follows a
// store, and goes by that answer.
bool scenes::recall(QVariantMap &request)
{
    quint32 number = 0;
    if (!sceneNumber(request, number))
        return false;
    QVariantMap map = request;
    // The device flag is taken out of the map so it is not passed on to the memories or into the
    // notification.
    const bool onDevice = map.take(keyDeviceRecall).toBool();
    // A free number recalls and announces nothing, but it still reaches the "scnStoreRecall" check
    // below.
    if (!idAt(number).isEmpty()) {
        map.insert(keyId, idAt(number));
        if (recordOf(idAt(number))->get(cmdInfo, map)) {
            // A scene whose preset files are all gone recalls nothing here,
            // so the project's own recall of it is refused and the scene does
            // not become current. The device has recalled it all the same.
            if (!recallPresets(map)) {
                qCDebug(lcMemory).noquote() << "scenes::recall() no preset recalled";
                // For a recall the device already carried out, the model follows the device even
                // when no preset file was found.
                if (!onDevice)
                    return false;
            }
            notify(QStringLiteral("ntf_ScnRecall"), {map});
        }
    }
    if (!request.contains(QStringLiteral("scnStoreRecall")))
        return false;
    // The map carries the device-side flag removed and the record's info added, and its "scnNo"
    // picks the new current scene.
    return setCurrentScene(QStringLiteral("cmd_ScnRecall"), map);
}

bool scenes::recallPresets(const QVariantMap &map)
{
    // The memories write their answer into a copy, so the caller's map stays as it was.
    QVariantMap recalled = map;
    m_memories->set(QStringLiteral("cmd_ScnRecall"), recalled);
    return recalled.value(keyPresetFound).toBool();
}

heldScenePresets scenes::memoryPresets()
{
    return heldScenePresets(
        [this](const QString &cmd, QVariantMap &map) { return m_memories->get(cmd, map); },
        [this](const QString &cmd, QVariantMap &map) { return m_memories->set(cmd, map); });
}

void scenes::holdPresets(quint32 number, heldScenePresets &held)
{
    QVariantMap keys;
    QList<QVariantMap> memories;
    // Each memory in the "cmd_Mem" list is noted by its "mem" value, together with the number
    // being stored over.
    m_memories->getList(QStringLiteral("cmd_Mem"), keys, memories);
    for (const QVariantMap &memory : std::as_const(memories))
        held.take(memory.value(QStringLiteral("mem")), number);
}

// The current scene stays where it was, on a now free number.
bool scenes::clearScene(const QVariantMap &request)
{
    quint32 number = 0;
    // A protected scene is refused. A free number passes both checks and ends below as a success
    // with nothing told.
    if (!sceneNumber(request, number) || !isUnprotectedId(idAt(number)))
        return false;
    const QString id = idAt(number);
    if (id.isEmpty())
        return true;
    QVariantMap map{{keyNo, number}, {keyId, id}};
    // The info is read before the record is dropped, so the memories' clear and the notification
    // still carry the scene's fields.
    recordOf(id)->get(cmdInfo, map);
    dropRecord(id);
    m_table[int(number)].clear();
    m_memories->set(cmdClear, map);
    notify(QStringLiteral("ntf_ScnClear"), {map});
    notify(ntfModify);
    return true;
}

bool scenes::addSceneInfo(const QString &cmd, QVariantMap &map, bool newId)
{
    quint32 number = 0;
    if (!sceneNumber(map, number))
        return false;
    QVariantMap info = map;
    if (!idAt(number).isEmpty()) {
        basedItem *record = recordOf(idAt(number));
        info.insert(keyId, idAt(number));
        if (!record->get(cmdInfo, info) || !isUnprotected(info))
            return false;
        if (map.contains(keyOption)) {
            // Option bits are merged with OR, so this path can set protection but never clear it.
            // For example, a held option of 1 with an added option of 2 is stored as "3".
            quint32 held = 0;
            quint32 added = 0;
            getMapUInt(held, info, "scnOption");
            getMapUInt(added, map, "scnOption");
            info.insert(keyOption, QString::number(held | added));
        }
        if (!record->set(cmd, info))
            return false;
        notify(ntfInfo, {info});
        return true;
    }
    QString id = newId ? newSceneId() : map.value(keyId).toString();
    // The id must be new to the table, since two numbers sharing an id would share a record and
    // its preset files.
    if (id.isEmpty() || m_table.contains(id))
        return false;
    info.insert(keyId, id);
    if (!addRecord(number, info))
        return false;
    notify(QStringLiteral("ntf_ScnAdd"), {info});
    return true;
}

// A record that cannot join the table takes its song with it.
bool scenes::addRecord(quint32 number, const QVariantMap &info)
{
    // The record is made from the info and given the library, which it uses for its song.
    auto *record = new scene(info, m_library, this);
    if (!record->isValid() || !addChild(info, record)) {
        QVariantMap none;
        // Only a valid record took a song, so only a valid record is asked to give it back before
        // it is deleted.
        if (record->isValid())
            record->remove(QStringLiteral("cmd_ScnWave"), none);
        delete record;
        return false;
    }
    // The number is taken only once the record is a child, so m_table never names an id that has
    // no record.
    m_table[int(number)] = info.value(keyId).toString();
    return true;
}

void scenes::discardRecords()
{
    clearChildren();
    // Every number becomes free while the count stays the same. m_current is left for the caller
    // to set.
    for (QString &entry : m_table)
        entry.clear();
}

void scenes::dropRecord(const QString &id)
{
    QVariantMap map{{keyId, id}};
    recordOf(id)->remove(QStringLiteral("cmd_ScnWave"), map);
    removeChild(map);
}

bool scenes::listScenes(QList<QVariantMap> &list)
{
    for (quint32 number = 0; number < sceneCount(); ++number) {
        if (idAt(number).isEmpty())
            continue;
        // The number is sent as text. A record that gives no info is left out, and the list still
        // answers true.
        QVariantMap map{{keyNo, QString::number(number)}, {keyId, idAt(number)}};
        if (recordOf(idAt(number))->get(cmdInfo, map))
            list.append(map);
    }
    return true;
}

// The whole list is checked before anything changes, since its ids become
// the memories' preset file names. The records it replaces go, and with them
// their songs, except a song that a new entry takes over by number. Without
// a library no record can be made, so nothing is replaced.
bool scenes::replaceTable(const QList<QVariantMap> &list)
{
    // A null library is refused before any entry is read.
    if (!m_library)
        return false;
    QList<QPair<quint32, QVariantMap>> entries;
    QSet<QString> ids;
    QSet<quint32> numbers;
    QSet<QString> keptSongs;
    for (const QVariantMap &entry : list) {
        quint32 number = 0;
        const QString id = entry.value(keyId).toString();
        // Entries with no id, an empty id, or a number outside the table are skipped without
        // failing the list.
        if (!entry.contains(keyId) || id.isEmpty() || !sceneNumber(entry, number))
            continue;
        // An id that cannot be a file name, or an id or number already used by an earlier entry,
        // refuses the whole list before anything changes.
        if (!isSafeFileName(id) || ids.contains(id) || numbers.contains(number))
            return false;
        ids.insert(id);
        numbers.insert(number);
        QVariantMap info = entry;
        info.insert(keyId, id);
        entries.append({number, info});
        if (takesSongOver(entry))
            keptSongs.insert(entry.value(keySong).toString());
    }
    const QMap<QString, basedItem *> records = children();
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // A record whose song a new entry takes over leaves without its song, so that song stays
        // in the library. Every other record takes its song with it.
        if (keptSongs.contains(static_cast<scene *>(it.value())->songNumber()))
            removeChild({{keyId, it.key()}});
        else
            dropRecord(it.key());
    }
    for (QString &entry : m_table)
        entry.clear();
    // The records are added in list order. addRecord is the same step that store and loads use, so
    // each entry's id fills its number only if its record could be made.
    for (const auto &[number, info] : std::as_const(entries)) {
        if (!addRecord(number, info))
            return false;
    }
    return true;
}
