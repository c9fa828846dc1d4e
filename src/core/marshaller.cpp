/*
 * Routes every request and write-back through one table keyed by entry kind and command name, to
 * the model (m_device), the communication manager, the meter manager or a member of the hub
 * itself. The constructor builds the modules in a fixed order and sets stateCreated only when
 * every one of them was made. Outside that state routed serves just the rows marked for every
 * state, and notifyReceivers, rxList and rxMeter deliver nothing. Notices pass through
 * notifyReceivers, which turns some into the project and edit flags and forwards the rest to the
 * registered modules.
 */
#include "marshaller.h"

#include "device.h"
#include "hostWrapper.h"
#include "keyValueText.h"
#include "logging.h"
#include "mapGetters.h"
#include "projectFile.h"
#include "sceneKeys.h"
#include "workingFolder.h"
#include "xmlHelpers.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPair>

namespace {

// Deletes a module and forgets it at once, so a module's destructor that
// reaches back into the hub finds no dangling pointer.
template <typename T> void deleteModule(T *&module)
{
    T *doomed = module;
    module = nullptr;
    delete doomed;
}

} // namespace

marshaller::marshaller(const QMap<QString, QString> &startup, bool *success, QObject *parent,
    const Timing &timing, const moduleFactory &factory)
    : QObject(parent)
    , m_cptLibPreset(m_virtualMemory, this)
{
    // A failed build leaves m_state as it was and reports false, so only rows marked for every
    // state are served afterwards.
    if (!buildModules(startup, timing, factory)) {
        qCDebug(lcCore).noquote() << "marshaller::marshaller() create module error";
        if (success)
            *success = false;
        return;
    }
    m_state = stateCreated;
    // The host wrapper exists only when startup gave both port and native; without it `*success`
    // is not written here, so the caller's own initial value stands for a successful build.
    if (m_hostWrapper) {
        const bool started = m_hostWrapper->start();
        if (success)
            *success = started;
    }
}

marshaller::~marshaller()
{
    // The registered modules are cleared before any module the hub owns is deleted.
    m_modules.clear();
    deleteModule(m_workingFolder);
    deleteModule(m_hostWrapper);
    deleteModule(m_comManager);
    // The meter signals are cut before the manager is deleted, so nothing it emits while being
    // destroyed reaches the slots of this hub.
    if (m_meterManager) {
        disconnect(m_meterManager, &IMeterService::signalRxMeters, this, &marshaller::slotRxMeters);
        disconnect(m_meterManager, &IMeterService::signalSetMeter, this, &marshaller::slotSetMeter);
    }
    deleteModule(m_meterManager);
    deleteModule(m_device);
}

bool marshaller::buildModules(
    const QMap<QString, QString> &startup, const Timing &timing, const moduleFactory &factory)
{
    // Each step returns false at the first module that could not be made, keeping the ones already
    // built; the destructor and the null checks in toModel and toDevice cope with such a partial
    // build.
    m_workingFolder = new workingFolder(
        startup.value(QStringLiteral("devUID")), startup.value(QStringLiteral("wkFolder")), this);
    if (!m_workingFolder->isMade())
        return false;

    // The native text is read as key-value text only for extFileDir, which is empty when native is
    // missing or lacks that key.
    const QString nativeText = startup.value(QStringLiteral("native"));
    const QString extFileDir
        = keyValueTextToStringMap(nativeText).value(QStringLiteral("extFileDir"));
    const QVariantMap deviceMap{
        {QStringLiteral("wkFolder"), m_workingFolder->baseFolder()},
        {QStringLiteral("devUID"), startup.value(QStringLiteral("devUID"))},
        {QStringLiteral("devModel"), startup.value(QStringLiteral("devModel"))},
        {QStringLiteral("extFileFolder"), extFileDir},
    };
    m_device = factory.createDevice(deviceMap, m_virtualMemory, this);
    if (!m_device || !m_device->isBuilt())
        return false;

    m_meterManager = factory.createMeterManager(this, timing);
    if (!m_meterManager)
        return false;
    connect(m_meterManager, &IMeterService::signalRxMeters, this, &marshaller::slotRxMeters);
    connect(m_meterManager, &IMeterService::signalSetMeter, this, &marshaller::slotSetMeter);

    m_comManager = factory.createComManager(this, timing);
    if (!m_comManager)
        return false;

    // Without port or native the hub runs with no host wrapper and still counts as built.
    if (!startup.contains(QStringLiteral("port")) || !startup.contains(QStringLiteral("native")))
        return true;
    // With both keys present, native must name an extFileDir or the build fails.
    if (extFileDir.isEmpty())
        return false;
    const quint32 port = startup.value(QStringLiteral("port")).toUInt(); // 0 when no number
    m_hostWrapper = factory.createHostWrapper(startup.value(QStringLiteral("devUID")),
        startup.value(QStringLiteral("devModel")), port, extFileDir, this, timing);
    return m_hostWrapper != nullptr;
}

int marshaller::state() const
{
    return m_state;
}

deviceStatus marshaller::devStatus() const
{
    // No communication manager, as after a build that stopped early, counts as deviceStatus::none.
    return m_comManager ? m_comManager->getDevStatus() : deviceStatus::none;
}

bool marshaller::isOnline() const
{
    return devStatus() == deviceStatus::online;
}

namespace {

using statuses = QList<deviceStatus>;
// Allowed-status lists for the route table: routed refuses a request whose current devStatus is
// not in its row's list, so `connected` means any status but none.
const statuses everyStatus{deviceStatus::none, deviceStatus::offline, deviceStatus::online};
const statuses connected{deviceStatus::offline, deviceStatus::online};
const statuses onlineOnly{deviceStatus::online};
// Network information is set only while no device is connected.
const statuses notOnline{deviceStatus::none, deviceStatus::offline};

// A device report of a failed or aborted exchange carries a negative result;
// its values were never confirmed by the device.
bool reportsFailure(const QVariantMap &map)
{
    // A map without "result" counts as no failure; only a present negative value does, e.g. -1 is
    // a failure, 0 is not.
    qint32 result = 0;
    return getMapInt(result, map, "result") && result < 0;
}

} // namespace

const QList<marshaller::route> &marshaller::routes()
{
    using E = entry;
    using D = destination;
    // Each row gives entry kind, command name, allowed statuses, destination, for hub rows the
    // member to run, and a last true for rows served in every hub state. One name may sit under
    // several entry kinds, as cmd_MeterInfo under add, remove and set, because the index keys on
    // both.
    static const QList<route> table{
        {E::add, "cmd_MeterInfo", everyStatus, D::meters},

        {E::remove, "cmd_NetInfo", everyStatus, D::device},
        {E::remove, "cmd_DelAlertLog", connected, D::device},
        {E::remove, "cmd_MeterInfo", everyStatus, D::meters},

        {E::get, "cmd_DevFileRead", onlineOnly, D::device},
        {E::get, "cmd_DevFileHash", onlineOnly, D::device},
        {E::get, "cmd_DevFileList", onlineOnly, D::device},
        {E::get, "cmd_GetIdentify", onlineOnly, D::device},
        {E::get, "cmd_ExistCheck", onlineOnly, D::device},
        {E::get, "cmd_NetSettingInfo", onlineOnly, D::device},
        {E::get, "cmd_GeneralGpiInVoltage", onlineOnly, D::device},
        {E::get, "cmd_NetDeviceInfo", connected, D::device},
        {E::get, "cmd_SecurityInfo", connected, D::device},
        {E::get, "cmd_RestoreInfo", connected, D::device},
        {E::get, "cmd_VenueConfig", connected, D::device},
        {E::get, "cmd_GetAlertLog", connected, D::device},
        {E::get, "cmd_ModifyProject", everyStatus, D::hub, &marshaller::projectModified},
        {E::get, "cmd_Status", everyStatus, D::hub, &marshaller::status},
        {E::get, "cmd_EditFlag", everyStatus, D::hub, &marshaller::editFlag},

        // Served before the model is built and after the editor left.
        {E::set, "cmd_CloseApp", everyStatus, D::hub, &marshaller::closeApp, true},
        {E::set, "cmd_NetInfo", notOnline, D::device, nullptr, true},
        {E::set, "cmd_Prm", everyStatus, D::hub, &marshaller::writeParameter},
        {E::set, "cmd_ScnRecall", everyStatus, D::hub, &marshaller::recallScene},
        {E::set, "cmd_ScnStore", everyStatus, D::deviceFirst},
        {E::set, "cmd_ScnClear", everyStatus, D::deviceFirst},
        {E::set, "cmd_ScnInfo", everyStatus, D::deviceFirst},
        {E::set, "cmd_ScnPanelPartial", everyStatus, D::deviceFirst},
        {E::set, "cmd_ScnGpiOut", everyStatus, D::deviceFirst},
        {E::set, "cmd_ScnWave", everyStatus, D::modelThenDevice},
        {E::set, "cmd_RftPaste", everyStatus, D::hub, &marshaller::pasteRecallFilter},
        {E::set, "cmd_CLibStore", everyStatus, D::hub, &marshaller::componentLibrary},
        {E::set, "cmd_CLibRecall", everyStatus, D::hub, &marshaller::componentLibrary},
        {E::set, "cmd_MeterInfo", everyStatus, D::meters},
        {E::set, "cmd_SyncOnline", connected, D::device},
        {E::set, "cmd_ResyncOnline", connected, D::device},
        {E::set, "cmd_SyncSetup", connected, D::device},
        {E::set, "cmd_SyncOffline", connected, D::device},
        {E::set, "cmd_SetIdentify", connected, D::device},
        {E::set, "cmd_SetPnlIdentify", connected, D::device},
        {E::set, "cmd_ClockCycle", connected, D::device},
        {E::set, "cmd_Firmupdate", connected, D::device},
        {E::set, "cmd_IpSetting", connected, D::device},
        {E::set, "cmd_Abort", connected, D::device},
        {E::set, "cmd_DebugPrmTimeCheck", connected, D::device},
        // Offline the device link may be down and refuse these: the refusal is
        // reported under the request's name, as a failed exchange is.
        {E::set, "cmd_DstInfo", connected, D::device},
        {E::set, "cmd_Reboot", connected, D::device},
        {E::set, "cmd_SecurityInfo", onlineOnly, D::device},
        {E::set, "cmd_DevFileWrite", onlineOnly, D::device},
        {E::set, "cmd_DevFileDel", onlineOnly, D::device},
        {E::set, "cmd_CptPreset", onlineOnly, D::device},
        {E::set, "cmd_ScnPartial", onlineOnly, D::device},
        {E::set, "cmd_SaveProject", everyStatus, D::hub, &marshaller::saveProject},
        {E::set, "cmd_LoadProject", everyStatus, D::hub, &marshaller::loadProject},
        {E::set, "cmd_DisconnectApp", everyStatus, D::hub, &marshaller::disconnectApp},

        {E::setList, "cmd_ScnPartial", everyStatus, D::hub, &marshaller::partialScene},

        // A long operation may still be writing what it read when the editor
        // disconnects: write-backs are served in every hub state.
        {E::writeBack, "cmd_EditFlag", everyStatus, D::hub, &marshaller::writeBackEditFlag, true},
        {E::writeBack, "cmd_Prm", everyStatus, D::hub, &marshaller::writeBackParameter, true},
        {E::writeBack, "cmd_ScnRecall", everyStatus, D::hub, &marshaller::writeBackRecall, true},
        {E::writeBack, "cmd_ScnClear", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScnEdit", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScnInfo", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScnGpiOut", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScnPanelPartial", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_CurScene", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScnPreset", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScnFilter", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScnPstName", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_Preset", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_CptPreset", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_GpiInConfigData", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_GpiOutConfigData", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScdData", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_PnlConfigData", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_PnlData", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_PnlListData", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScpData", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_ScpListData", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_Mp3LibDat", everyStatus, D::model, nullptr, true},
        {E::writeBack, "cmd_SpecifidPrms", everyStatus, D::model, nullptr, true},
    };
    return table;
}

const marshaller::route &marshaller::routeOf(entry from, const QString &cmd)
{
    // Built once on the first call from pointers into the static table, which lives until the
    // program ends, so the pointers stay valid.
    static const QHash<QPair<int, QString>, const route *> index = [] {
        QHash<QPair<int, QString>, const route *> built;
        for (const route &row : routes())
            built.insert({int(row.from), QLatin1String(row.name)}, &row);
        return built;
    }();
    // The fallback rows carry no command of their own; routed dispatches on the caller's entry
    // kind, not on the row's.
    static const route toTheModel{entry::set, "", everyStatus, destination::model};
    static const route unknownWriteBack{entry::writeBack, "", everyStatus, destination::refused};
    if (const route *row = index.value({int(from), cmd}, nullptr))
        return *row;
    // An unlisted name falls back: a write-back is refused, anything else goes to the model. E.g.
    // get("cmd_Foo") finds no row, takes toTheModel, and routed passes entry::get on to
    // m_device->get.
    return from == entry::writeBack ? unknownWriteBack : toTheModel;
}

bool marshaller::add(const QString &cmd, QVariantMap &map)
{
    // Single-map entries pass an empty list that only the list destinations of the model and
    // device would use.
    QList<QVariantMap> none;
    return routed(entry::add, cmd, map, none);
}

bool marshaller::remove(const QString &cmd, QVariantMap &map)
{
    QList<QVariantMap> none;
    return routed(entry::remove, cmd, map, none);
}

bool marshaller::get(const QString &cmd, QVariantMap &map)
{
    QList<QVariantMap> none;
    return routed(entry::get, cmd, map, none);
}

bool marshaller::set(const QString &cmd, QVariantMap &map)
{
    QList<QVariantMap> none;
    return routed(entry::set, cmd, map, none);
}

bool marshaller::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return routed(entry::getList, cmd, keys, list);
}

bool marshaller::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return routed(entry::setList, cmd, keys, list);
}

bool marshaller::rx(const QString &cmd, const QVariantMap &map)
{
    // The map is const here, so a copy is routed; whatever a handler adds, such as the
    // device-recall key of writeBackRecall, never reaches the caller.
    QVariantMap value = map;
    QList<QVariantMap> none;
    return routed(entry::writeBack, cmd, value, none);
}

bool marshaller::routed(entry from, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list)
{
    // The checks run in order: hub state unless the row is served in every state, then device
    // status, then dispatch. E.g. set cmd_SyncSetup while the status is none fails at the status
    // check before the communication manager sees it.
    const route &row = routeOf(from, cmd);
    if (!row.inEveryState && m_state != stateCreated)
        return false;
    if (!row.statuses.contains(devStatus()))
        return false;
    switch (row.to) {
    case destination::model:
        return toModel(from, cmd, map, list);
    case destination::device:
        return toDevice(from, cmd, map, list);
    case destination::deviceFirst:
        return deviceFirst(cmd, map);
    case destination::modelThenDevice:
        return modelThenDevice(cmd, map);
    case destination::meters:
        return toMeters(from, map);
    case destination::hub:
        // Every hub row in the table names the member to run, and the fallback rows never use this
        // destination.
        return (this->*row.run)(cmd, map, list);
    case destination::refused:
        return false;
    }
    return false;
}

// Write-backs are served in every hub state, when building may have stopped
// before the model existed.
bool marshaller::toModel(entry from, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list)
{
    if (!m_device)
        return false;
    switch (from) {
    case entry::add:
        return m_device->add(cmd, map);
    case entry::remove:
        return m_device->remove(cmd, map);
    case entry::get:
        return m_device->get(cmd, map);
    // A write-back reaches the model as an ordinary set.
    case entry::set:
    case entry::writeBack:
        return m_device->set(cmd, map);
    case entry::getList:
        return m_device->getList(cmd, map, list);
    case entry::setList:
        return m_device->setList(cmd, map, list);
    }
    return false;
}

// Network information is served in every hub state, when building may have
// stopped before the communication manager existed.
bool marshaller::toDevice(
    entry from, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list)
{
    if (!m_comManager)
        return false;
    switch (from) {
    case entry::add:
        return m_comManager->add(cmd, map);
    case entry::remove:
        return m_comManager->remove(cmd, map);
    case entry::get:
        return m_comManager->get(cmd, map);
    case entry::set:
        return m_comManager->set(cmd, map);
    case entry::getList:
        return m_comManager->getList(cmd, map, list);
    case entry::setList:
        return m_comManager->setList(cmd, map, list);
    // Write-backs never go to the device; no write-back row names it and unlisted ones are refused
    // before this.
    case entry::writeBack:
        return false;
    }
    return false;
}

bool marshaller::toMeters(entry from, QVariantMap &map)
{
    // Registers, unregisters or sets the meter cycle according to the entry kind; any other entry
    // returns false.
    switch (from) {
    case entry::add:
        return m_meterManager->registerMeter(map);
    case entry::remove:
        return m_meterManager->unregisterMeter(map);
    case entry::set:
        return m_meterManager->setCycle(map);
    default:
        return false;
    }
}

bool marshaller::deviceFirst(const QString &cmd, QVariantMap &map)
{
    // Offline the model takes the scene change alone. Online the device is asked first and the
    // model is set here only when the communication manager's set fails; when it succeeds, the
    // model is left to the device's report.
    if (!isOnline())
        return m_device->set(cmd, map);
    // Checked before anything is sent, so a change the project cannot take over leaves device and
    // model both untouched and returns false.
    if (!sceneFollows(cmd))
        return false;
    if (m_comManager->set(cmd, map))
        return true;
    return m_device->set(cmd, map);
}

// A scene store or edit the device carries out reaches the project only when
// the device reports it and the project takes it over. One that the project
// could not take over must not reach the device, or device and project would
// hold different presets; nothing changes on either side.
bool marshaller::sceneFollows(const QString &cmd)
{
    if (m_comManager->canTakeOverScene(cmd))
        return true;
    qCDebug(lcCore).noquote() << "marshaller::sceneFollows() the project cannot take over :"
                              << cmd;
    return false;
}

bool marshaller::modelThenDevice(const QString &cmd, QVariantMap &map)
{
    // The model goes first and a refusal there stops everything; the device's answer is ignored,
    // so an online send that fails still returns true.
    if (!m_device->set(cmd, map))
        return false;
    if (isOnline())
        m_comManager->set(cmd, map);
    return true;
}

bool marshaller::closeApp(const QString &, QVariantMap &, QList<QVariantMap> &)
{
    // quit asks the event loop to end; this returns true at once and the hub keeps serving until
    // then.
    QCoreApplication::quit();
    return true;
}

bool marshaller::disconnectApp(const QString &, QVariantMap &, QList<QVariantMap> &)
{
    // Leaving stateCreated makes routed refuse every row not marked for every state and stops
    // notifyReceivers, rxList and rxMeter from delivering.
    m_state = stateDisconnected;
    return true;
}

bool marshaller::projectModified(const QString &, QVariantMap &map, QList<QVariantMap> &)
{
    map.insert(QStringLiteral("modify"), m_projectModified);
    return true;
}

bool marshaller::status(const QString &, QVariantMap &map, QList<QVariantMap> &)
{
    // The status travels as its numeric code.
    map.insert(QStringLiteral("devStatus"), code(devStatus()));
    return true;
}

bool marshaller::editFlag(const QString &, QVariantMap &map, QList<QVariantMap> &)
{
    map.insert(QStringLiteral("modify"), m_editFlag);
    return true;
}

// The value the engine stored, read back with "flags" 16, is what goes to
// the device. Bit 31 of the request's flags stays so that the device
// acknowledges the editor's writes.
bool marshaller::writeParameter(const QString &cmd, QVariantMap &map, QList<QVariantMap> &)
{
    if (!m_device->set(cmd, map))
        return false;
    quint32 flags = 0;
    getMapUInt(flags, map, "flags");
    QVariantMap readBack = map;
    // Any other bits of the request's flags are dropped in the read-back.
    readBack.insert(QStringLiteral("flags"), prmFlags::readBack | (flags & prmFlags::acknowledged));
    // The model already took the value, so a failed read-back or an offline device still returns
    // true; the read-back only decides whether anything goes out.
    if (m_device->get(cmd, readBack) && isOnline())
        m_comManager->set(cmd, readBack);
    return true;
}

bool marshaller::recallScene(const QString &cmd, QVariantMap &map, QList<QVariantMap> &)
{
    // Offline the model recalls. Online only the device is asked, and only when "enabled" is
    // present and true; otherwise nothing happens and true is returned.
    if (!isOnline())
        return m_device->set(cmd, map);
    bool enabled = false;
    if (getMapBool(enabled, map, "enabled") && enabled)
        return m_comManager->set(cmd, map);
    return true;
}

// A paste the model refuses goes nowhere: neither the unchanged filter to
// the device nor an announcement that would answer another page's change.
// The announcement carries the request's keys, so that whoever asked finds
// its own.
bool marshaller::pasteRecallFilter(const QString &cmd, QVariantMap &map, QList<QVariantMap> &)
{
    // A copy of the request's keys taken before the model may change map, so the announcement
    // answers the request as it came.
    QVariantMap done = map;
    // The takeover check comes before the model changes, so a refused paste changes nothing on
    // either side.
    if (isOnline() && !sceneFollows(QStringLiteral("cmd_ScnPanelPartial")))
        return false;
    if (!m_device->set(cmd, map))
        return false;
    // Offline the paste is announced at once, with the scene number the model left in map, or 0
    // when it holds none.
    if (!isOnline()) {
        qint32 scnNo = 0;
        getMapInt(scnNo, map, "scnNo");
        done.insert(QStringLiteral("scnNo"), scnNo);
        notify(QStringLiteral("ntf_SetPartial"), {done});
        return true;
    }
    // Online, one copy gathers the scene info and the pasted filter, goes out as a panel partial,
    // then is refilled with the online paste form and goes out as a scene partial; the chain stops
    // at the first failure, and sends already made stay made.
    QVariantMap copy = map;
    return m_device->get(QStringLiteral("cmd_ScnInfo"), copy) && m_device->get(cmd, copy)
        && m_comManager->set(QStringLiteral("cmd_ScnPanelPartial"), copy)
        && m_device->get(QStringLiteral("cmd_RftOnlinePaste"), copy)
        && m_comManager->set(QStringLiteral("cmd_ScnPartial"), copy);
}

bool marshaller::componentLibrary(const QString &cmd, QVariantMap &map, QList<QVariantMap> &)
{
    QVariantMap preset;
    // The library fills preset from the request by store or recall according to the command name;
    // the preset then goes out as cmd_CptPreset through deviceFirst, with its takeover check when
    // online.
    const bool done = cmd == QLatin1String("cmd_CLibStore") ? m_cptLibPreset.store(preset, map)
                                                            : m_cptLibPreset.recall(preset, map);
    return done && deviceFirst(QStringLiteral("cmd_CptPreset"), preset);
}

bool marshaller::saveProject(const QString &, QVariantMap &, QList<QVariantMap> &)
{
    // The modified flag clears only after a successful save; a failed save leaves it and its
    // notice untouched.
    if (!projectFile(m_workingFolder->deviceFolder()).save(*m_device, m_editFlag))
        return false;
    setFlag(m_projectModified, false, QStringLiteral("ntf_ModifyFlag"));
    return true;
}

// The editor learns that the model is being rebuilt once there is a file to
// rebuild it from, and that it is over whatever the outcome. The flags the
// rebuild itself raises belong to no edit of the user's. A model rebuilt
// without the parts it left out holds the file's parameters, but a save would
// no longer write the file it came from.
bool marshaller::loadProject(const QString &cmd, QVariantMap &map, QList<QVariantMap> &)
{
    const projectFile file(m_workingFolder->deviceFolder());
    QByteArray bytes;
    if (!file.read(bytes))
        return false;
    // Both the start and the end notice carry the request map as it was before loading.
    const QList<QVariantMap> bracket{map};
    notify(QStringLiteral("ntf_ExPrmStart"), bracket);
    const QDomDocument document = domFromBytes(bytes);
    const QDomElement root = projectFile::frameRoot(document);
    bool replaced = false;
    // A document without a frame root fails before the model is touched, yet the end notice still
    // goes out.
    const bool loaded = !root.isNull() && m_device->loadProject(cmd, map, root, &replaced);
    notify(QStringLiteral("ntf_ExPrmEnd"), bracket);
    // The flags follow only a model that was replaced: a full load sets modified to false, a
    // partial one to true, and the edit flag is taken from the file.
    if (replaced) {
        setFlag(m_projectModified, !loaded, QStringLiteral("ntf_ModifyFlag"));
        setFlag(m_editFlag, projectFile::editFlagOf(root), QStringLiteral("ntf_EditFlag"));
    }
    return loaded;
}

bool marshaller::partialScene(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    // The model goes first. Online, a successful device send ends here; offline or after a failed
    // send, the same keys and list are set again in the model under cmd_WkPartial.
    if (!m_device->setList(cmd, keys, list))
        return false;
    if (isOnline() && m_comManager->set(cmd, keys))
        return true;
    return m_device->setList(QStringLiteral("cmd_WkPartial"), keys, list);
}

bool marshaller::writeBackEditFlag(const QString &, QVariantMap &map, QList<QVariantMap> &)
{
    bool modify = false;
    // A map without a boolean "modify" is refused and the flag stays as it was.
    if (!getMapBool(modify, map, "modify"))
        return false;
    setFlag(m_editFlag, modify, QStringLiteral("ntf_EditFlag"));
    return true;
}

// The device has recalled the scene, whatever preset files the project still
// holds for it.
bool marshaller::writeBackRecall(const QString &cmd, QVariantMap &map, QList<QVariantMap> &)
{
    if (!m_device)
        return false;
    map.insert(sceneKeys::keyDeviceRecall, true);
    return m_device->set(cmd, map);
}

bool marshaller::writeBackParameter(const QString &cmd, QVariantMap &map, QList<QVariantMap> &)
{
    // A report with a negative result is dropped, so the model keeps its value; a missing model
    // also refuses.
    return m_device && !reportsFailure(map) && m_device->set(cmd, map);
}

void marshaller::notify(const QString &name, const QList<QVariantMap> &list)
{
    // The outcome of notifyReceivers is dropped here.
    notifyReceivers(name, list);
}

bool marshaller::notifyReceivers(const QString &name, const QList<QVariantMap> &list)
{
    // Outside stateCreated nothing is delivered, flags included.
    if (m_state != stateCreated)
        return false;
    // These two are consumed: they only raise a flag, whose own notice, e.g. ntf_ModifyFlag with
    // modify true, then comes back through this function and is forwarded.
    if (name == QLatin1String("ntf_ProjectModify")) {
        setFlag(m_projectModified, true, QStringLiteral("ntf_ModifyFlag"));
        return true;
    }
    if (name == QLatin1String("ntf_EditPrms")) {
        setFlag(m_editFlag, true, QStringLiteral("ntf_EditFlag"));
        return true;
    }
    // A scene store or recall clears the edit flag and is still forwarded like any other notice.
    if (name == QLatin1String("ntf_ScnStore") || name == QLatin1String("ntf_ScnRecall"))
        setFlag(m_editFlag, false, QStringLiteral("ntf_EditFlag"));
    m_modules.notifyTcp(name, list);
    return true;
}

// The flag changes before its notification is delivered, so the nested
// delivery never waits on the receivers' lock.
void marshaller::setFlag(bool &flag, bool value, const QString &name)
{
    // An unchanged value sends nothing, so repeated ntf_EditPrms give one ntf_EditFlag until the
    // flag is cleared again.
    if (flag == value)
        return;
    flag = value;
    notify(name, {{{QStringLiteral("modify"), value}}});
}

bool marshaller::rxList(const QString &name, const QList<QVariantMap> &list)
{
    if (m_state != stateCreated)
        return false;
    // A cmd_Prm list is written into the model entry by entry, skipping failed reports, and is not
    // forwarded to the modules.
    if (name == QLatin1String("cmd_Prm")) {
        for (const QVariantMap &map : list) {
            if (reportsFailure(map))
                continue;
            QVariantMap value = map;
            m_device->set(name, value);
        }
        return true;
    }
    // Only the first entry is read; a missing or non-integer devStatus leaves the meters as they
    // are. The status notice is then forwarded like any other.
    if (name == QLatin1String("ntf_DevStatus") && !list.isEmpty()) {
        qint32 status = -1;
        if (getMapInt(status, list.first(), "devStatus")) {
            if (status == code(deviceStatus::none) || status == code(deviceStatus::offline))
                m_meterManager->stop();
            else if (status == code(deviceStatus::online))
                m_meterManager->start();
        }
    }
    return notifyReceivers(name, list);
}

bool marshaller::addModule(const QString &type, QObject *module)
{
    return m_modules.addModule(type, module);
}

bool marshaller::removeModule(const QString &type, QObject *module)
{
    return m_modules.removeModule(type, module);
}

QList<QVariantMap> marshaller::meterCancellations() const
{
    // Empty when the meter manager was never built.
    return m_meterManager ? m_meterManager->cancellations() : QList<QVariantMap>();
}

bool marshaller::rxMeter(const QString &name, const QList<QVariantMap> &list)
{
    if (m_state != stateCreated)
        return false;
    // ntf_Meter lists go to the meter manager instead of the modules; every other name is
    // forwarded to the UDP modules at once.
    if (name == QLatin1String("ntf_Meter"))
        m_meterManager->storeMeters(list);
    else
        notifyUdpModules(name, list);
    return true;
}

bool marshaller::notifyUdpModules(const QString &name, const QList<QVariantMap> &list)
{
    m_modules.notifyUdp(name, list);
    return true;
}

void marshaller::slotRxMeters(const QList<QVariantMap> &list)
{
    // Meter lists the manager emits reach the UDP modules only in stateCreated and are dropped
    // otherwise.
    if (m_state == stateCreated)
        notifyUdpModules(QStringLiteral("ntf_Meter"), list);
}

void marshaller::slotSetMeter(const QVariantMap &map)
{
    // A meter request the manager raises goes to the device only in stateCreated while online;
    // otherwise it is dropped.
    if (m_state != stateCreated || !isOnline())
        return;
    // Copied because set takes the map by non-const reference.
    QVariantMap request = map;
    m_comManager->set(QStringLiteral("cmd_MeterInfo"), request);
}
