/*
 * Wraps one engine memory as a node. Every command first needs the engine. A few commands are
 * answered by the node itself: attributes, current state, scene table and folder. Scene-preset
 * commands go to m_scenes only once scenePresetsReady allows them, and the rest pass to the
 * engine. m_files holds the folder where the current-state files and the scene table live, and
 * m_scenes reads and writes through it. Until "cmd_WkFolder" sets a folder, the current-state
 * commands fail.
 */
#include "mem.h"

#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "interfaces.h"
#include "mapGetters.h"

namespace {

const QString currentPresetName = QStringLiteral("cur_preset");
const QString currentExbitName = QStringLiteral("cur_exbit");

bool storesScenes(const QVariantMap &attributes)
{
    return attributes.value(QStringLiteral("storage")).toString() == QLatin1String("scn");
}

QVariantMap attributesOf(const QVariantMap &map)
{
    QVariantMap attributes;
    const bool scenes = storesScenes(map);
    // Only these four keys are kept, and "sceneNum" only for scene storage:
    // {"mem":"3","storage":"pst","sceneNum":"8"} keeps "mem" and "storage".
    for (const char *key : {"mem", "storage", "type", "sceneNum"}) {
        const QString name = QLatin1String(key);
        if (map.contains(name) && (scenes || name != QLatin1String("sceneNum")))
            attributes.insert(name, map.value(name));
    }
    return attributes;
}

// A count that is no number gives no scenes; a table holds no more than
// scene numbers reach.
int sceneCountOf(const QVariantMap &map)
{
    if (!storesScenes(map))
        return 0;
    bool ok = false;
    const uint count = map.value(QStringLiteral("sceneNum")).toString().toUInt(&ok, 10);
    // "12" gives 12 when the cap is above it; "-1" or "abc" fail toUInt and give 0.
    return ok ? int(qMin(count, deviceDescriptor::maxSceneCount)) : 0;
}

} // namespace

// m_scenes takes m_files, which is declared and so constructed before it.
mem::mem(QObject *engine, const QVariantMap &attributes, basedItem *owner)
    : basedItem(owner)
    , m_engine(engine)
    , m_attributes(attributesOf(attributes))
    , m_scenes(m_files, sceneCountOf(attributes))
{
    if (IData *data = this->engine()) {
        // The engine is told "modify" true exactly when the memory stores scenes.
        QVariantMap modify{{QStringLiteral("modify"), storesScenes(m_attributes)}};
        data->set(QStringLiteral("cmd_EditPrms"), modify);
    }
}

mem::~mem()
{
    delete m_engine;
}

IData *mem::engine() const
{
    return qobject_cast<IData *>(m_engine);
}

bool mem::keepsScenePresets()
{
    if (!storesScenes(m_attributes) || m_scenes.isEmpty())
        return false;
    const QString type = m_attributes.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("internal"))
        return true;
    if (type != QLatin1String("external"))
        return false;
    // An external memory counts only while its own getList reports at least one component; any
    // type other than "internal" or "external" keeps none.
    QVariantMap keys;
    QList<QVariantMap> components;
    return getList(QStringLiteral("cmd_Cpt"), keys, components) && !components.isEmpty();
}

// A true answer lets the command run. On false, `result` is true when the memory keeps no scene
// presets, so the command is answered as done without acting. It is false when a folder is needed
// and unset.
bool mem::scenePresetsReady(bool folderNeeded, bool &result)
{
    if (!keepsScenePresets()) {
        result = true;
        return false;
    }
    if (folderNeeded && m_files.folder().isEmpty()) {
        result = false;
        return false;
    }
    return true;
}

bool mem::add(const QString &cmd, QVariantMap &map)
{
    IData *data = engine();
    return data && data->add(cmd, map);
}

bool mem::remove(const QString &cmd, QVariantMap &map)
{
    IData *data = engine();
    if (!data)
        return false;
    if (!memScenePresets::isRemoveCommand(cmd))
        return data->remove(cmd, map);
    bool result = false;
    return scenePresetsReady(true, result) ? m_scenes.remove(cmd, map) : result;
}

bool mem::get(const QString &cmd, QVariantMap &map)
{
    IData *data = engine();
    if (!data)
        return false;
    // Answered from the node's trimmed attributes, which include "wkFolder" once a folder was
    // made.
    if (cmd == QLatin1String("cmd_Mem")) {
        map = m_attributes;
        return true;
    }
    // On get the current state is saved to the folder, on set it is restored; the map is not used
    // either way.
    if (cmd == QLatin1String("cmd_CurrentPreset"))
        return saveCurrentState();
    if (cmd == QLatin1String("cmd_ScnProject"))
        return writeSceneTable();
    if (!memScenePresets::isGetCommand(cmd))
        return data->get(cmd, map);
    bool result = false;
    return scenePresetsReady(true, result) ? m_scenes.get(cmd, *data, map) : result;
}

bool mem::set(const QString &cmd, QVariantMap &map)
{
    IData *data = engine();
    if (!data)
        return false;
    if (cmd == QLatin1String("cmd_CurrentPreset"))
        return restoreCurrentState();
    if (cmd == QLatin1String("cmd_ScnProject"))
        return readSceneTable();
    if (cmd == QLatin1String("cmd_WkFolder"))
        return assignFolder(map);
    if (!memScenePresets::isSetCommand(cmd))
        return data->set(cmd, map);
    bool result = false;
    // Only commands that needsFolder names require a folder; the others may run before one is set.
    return scenePresetsReady(memScenePresets::needsFolder(cmd), result)
        ? m_scenes.set(cmd, *data, map)
        : result;
}

bool mem::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    IData *data = engine();
    if (!data)
        return false;
    if (!memScenePresets::isListCommand(cmd))
        return data->getList(cmd, keys, list);
    bool result = false;
    return scenePresetsReady(true, result) ? m_scenes.getList(cmd, *data, m_attributes, keys, list)
                                           : result;
}

bool mem::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    IData *data = engine();
    if (!data)
        return false;
    if (!memScenePresets::isListCommand(cmd))
        return data->setList(cmd, keys, list);
    bool result = false;
    return scenePresetsReady(true, result) ? m_scenes.setList(cmd, *data, m_attributes, keys, list)
                                           : result;
}

bool mem::assignFolder(const QVariantMap &map)
{
    // The files take the folder even when it cannot be made, but "wkFolder" is kept only for a
    // non-empty folder that createFolderPath made. Scenes are reset either way, and the call
    // always answers true.
    const QString folder = map.value(QStringLiteral("wkFolder")).toString();
    m_files.setFolder(folder);
    if (!folder.isEmpty() && createFolderPath(folder))
        m_attributes.insert(QStringLiteral("wkFolder"), folder);
    else
        m_attributes.remove(QStringLiteral("wkFolder"));
    m_scenes.reset();
    return true;
}

bool mem::saveCurrentState()
{
    IData *data = engine();
    if (!data || m_files.folder().isEmpty())
        return false;
    QVariantMap map;
    // A refused write (a link in the file's place) fails the save, so it is
    // not answered as done with the current preset left unsaved.
    if (data->get(QStringLiteral("cmd_Preset"), map)
        && !m_files.writePreset(
            map.value(QStringLiteral("PstData")).toByteArray(), currentPresetName))
        return false;
    // If the engine gave no preset, nothing was written and the save still goes on to the exbits,
    // whose read and write must both succeed.
    map.clear();
    if (!data->get(QStringLiteral("cmd_Exbit"), map))
        return false;
    return m_files.writePreset(
        map.value(QStringLiteral("PstData")).toByteArray(), currentExbitName);
}

bool mem::restoreCurrentState()
{
    IData *data = engine();
    if (!data || m_files.folder().isEmpty())
        return false;
    const auto request = [](const QByteArray &bytes) {
        return QVariantMap{{QStringLiteral("safe"), false}, {QStringLiteral("partial"), false},
            {QStringLiteral("PstData"), bytes}};
    };
    QByteArray exbits;
    // A missing exbit file gives empty bytes and skips that step. The engine's answer to the
    // exbits is not checked; only the preset's answer is returned, and no preset file counts as
    // restored.
    m_files.readPreset(currentExbitName, exbits);
    if (!exbits.isEmpty()) {
        QVariantMap map = request(exbits);
        data->set(QStringLiteral("cmd_Exbit"), map);
    }
    QByteArray preset;
    m_files.readPreset(currentPresetName, preset);
    if (preset.isEmpty())
        return true;
    QVariantMap map = request(preset);
    return data->set(QStringLiteral("cmd_Preset"), map);
}

bool mem::writeSceneTable()
{
    bool result = false;
    return scenePresetsReady(true, result) ? m_files.writeSceneTable(m_scenes.ids()) : result;
}

bool mem::readSceneTable()
{
    bool result = false;
    if (!scenePresetsReady(true, result))
        return result;
    // Entries are read straight into m_scenes' ids, which the loop below then checks in place.
    if (!m_files.readSceneTable(m_scenes.ids()))
        return false;
    // A table entry becomes a file name: one that is none names no preset.
    for (QString &id : m_scenes.ids()) {
        if (!id.isEmpty() && !isSafeFileName(id))
            id.clear();
    }
    return true;
}

bool mem::saveProject(const QString &, QDomElement &)
{
    if (!engine())
        return false;
    // With no folder there is nothing of the memory's to save, so the save succeeds without
    // touching the engine.
    if (m_files.folder().isEmpty())
        return true;
    return saveCurrentState() && writeSceneTable();
}

bool mem::loadProject(const QString &, const QDomElement &)
{
    if (!engine())
        return false;
    // Only internal memories restore state and scene table on load; an external one, or one
    // without a folder, loads as done.
    if (m_files.folder().isEmpty()
        || m_attributes.value(QStringLiteral("type")).toString() != QLatin1String("internal"))
        return true;
    return restoreCurrentState() && readSceneTable();
}
