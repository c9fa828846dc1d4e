#include "marshaller.h"

#include "device.h"
#include "hostWrapper.h"
#include "keyValueText.h"
#include "logging.h"
#include "mapGetters.h"
#include "projectFile.h"
#include "workingFolder.h"
#include "xmlHelpers.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QSet>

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
    if (!buildModules(startup, timing, factory)) {
        qCDebug(lcCore).noquote() << "marshaller::marshaller() create module error";
        if (success)
            *success = false;
        return;
    }
    m_state = stateCreated;
    if (m_hostWrapper) {
        const bool started = m_hostWrapper->start();
        if (success)
            *success = started;
    }
}

marshaller::~marshaller()
{
    m_modules.clear();
    deleteModule(m_workingFolder);
    deleteModule(m_hostWrapper);
    deleteModule(m_comManager);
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
    m_workingFolder = new workingFolder(
        startup.value(QStringLiteral("devUID")), startup.value(QStringLiteral("wkFolder")), this);
    if (!m_workingFolder->isMade())
        return false;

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

    if (!startup.contains(QStringLiteral("port")) || !startup.contains(QStringLiteral("native")))
        return true;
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
    return m_comManager->getDevStatus();
}

bool marshaller::isOnline() const
{
    return devStatus() == deviceStatus::online;
}

namespace {

using statuses = QList<deviceStatus>;
const statuses connected{deviceStatus::offline, deviceStatus::online};
const statuses onlineOnly{deviceStatus::online};

// The device requests the hub hands to the communication manager, each in the
// device statuses it needs; in any other the hub refuses it.
const QHash<QString, statuses> &deviceGets()
{
    static const QHash<QString, statuses> gates{{"cmd_DevFileRead", onlineOnly},
        {"cmd_DevFileHash", onlineOnly}, {"cmd_DevFileList", onlineOnly},
        {"cmd_GetIdentify", onlineOnly}, {"cmd_ExistCheck", onlineOnly},
        {"cmd_NetSettingInfo", onlineOnly}, {"cmd_GeneralGpiInVoltage", onlineOnly},
        {"cmd_NetDeviceInfo", connected}, {"cmd_SecurityInfo", connected},
        {"cmd_RestoreInfo", connected}, {"cmd_VenueConfig", connected},
        {"cmd_GetAlertLog", connected}};
    return gates;
}

const QHash<QString, statuses> &deviceSets()
{
    static const QHash<QString, statuses> gates{{"cmd_SyncOnline", connected},
        {"cmd_ResyncOnline", connected}, {"cmd_SyncSetup", connected},
        {"cmd_SyncOffline", connected}, {"cmd_SetIdentify", connected},
        {"cmd_SetPnlIdentify", connected}, {"cmd_DstInfo", connected},
        {"cmd_ClockCycle", connected}, {"cmd_Reboot", connected}, {"cmd_Firmupdate", connected},
        {"cmd_IpSetting", connected}, {"cmd_Abort", connected},
        {"cmd_DebugPrmTimeCheck", connected}, {"cmd_SecurityInfo", onlineOnly},
        {"cmd_DevFileWrite", onlineOnly}, {"cmd_DevFileDel", onlineOnly},
        {"cmd_CptPreset", onlineOnly}, {"cmd_ScnPartial", onlineOnly},
        // Network information is set only while no device is connected.
        {"cmd_NetInfo", {deviceStatus::none, deviceStatus::offline}}};
    return gates;
}

// Scene requests that go to the device while it is online, and into the
// model when the device does not take them.
const QSet<QString> setDeviceFirst{
    "cmd_ScnStore", "cmd_ScnClear", "cmd_ScnInfo", "cmd_ScnPanelPartial", "cmd_ScnGpiOut"};

// What the communication manager may write into the model.
const QSet<QString> rxAccepted{"cmd_ScnRecall", "cmd_ScnClear", "cmd_ScnEdit", "cmd_ScnInfo",
    "cmd_ScnGpiOut", "cmd_ScnPanelPartial", "cmd_CurScene", "cmd_ScnPreset", "cmd_ScnFilter",
    "cmd_ScnPstName", "cmd_Prm", "cmd_Preset", "cmd_CptPreset", "cmd_GpiInConfigData",
    "cmd_GpiOutConfigData", "cmd_ScdData", "cmd_PnlConfigData", "cmd_PnlData", "cmd_PnlListData",
    "cmd_ScpData", "cmd_ScpListData", "cmd_Mp3LibDat", "cmd_SpecifidPrms"};

// A device report of a failed or aborted exchange carries a negative result;
// its values were never confirmed by the device.
bool reportsFailure(const QVariantMap &map)
{
    qint32 result = 0;
    return getMapInt(result, map, "result") && result < 0;
}

} // namespace

bool marshaller::add(const QString &cmd, QVariantMap &map)
{
    if (m_state != stateCreated)
        return false;
    if (cmd == QLatin1String("cmd_MeterInfo"))
        return m_meterManager->registerMeter(map);
    return m_device->add(cmd, map);
}

bool marshaller::remove(const QString &cmd, QVariantMap &map)
{
    if (m_state != stateCreated)
        return false;
    if (cmd == QLatin1String("cmd_NetInfo"))
        return m_comManager->remove(cmd, map);
    if (cmd == QLatin1String("cmd_DelAlertLog"))
        return connected.contains(devStatus()) && m_comManager->remove(cmd, map);
    if (cmd == QLatin1String("cmd_MeterInfo"))
        return m_meterManager->unregisterMeter(map);
    return m_device->remove(cmd, map);
}

bool marshaller::get(const QString &cmd, QVariantMap &map)
{
    if (m_state != stateCreated)
        return false;
    if (cmd == QLatin1String("cmd_Prm"))
        return m_device->get(cmd, map);
    const auto gate = deviceGets().constFind(cmd);
    if (gate != deviceGets().constEnd())
        return gate->contains(devStatus()) && m_comManager->get(cmd, map);
    if (cmd == QLatin1String("cmd_ModifyProject")) {
        map.insert(QStringLiteral("modify"), m_projectModified);
        return true;
    }
    if (cmd == QLatin1String("cmd_Status")) {
        map.insert(QStringLiteral("devStatus"), code(devStatus()));
        return true;
    }
    if (cmd == QLatin1String("cmd_EditFlag")) {
        map.insert(QStringLiteral("modify"), m_editFlag);
        return true;
    }
    return m_device->get(cmd, map);
}

bool marshaller::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == QLatin1String("cmd_CloseApp")) {
        QCoreApplication::quit();
        return true;
    }
    if (cmd == QLatin1String("cmd_NetInfo"))
        return setNetInfo(map);
    if (m_state != stateCreated)
        return false;
    if (cmd == QLatin1String("cmd_Prm"))
        return writeParameter(map);
    if (cmd == QLatin1String("cmd_ScnRecall"))
        return recallScene(map);
    if (setDeviceFirst.contains(cmd))
        return deviceFirst(cmd, map);
    if (cmd == QLatin1String("cmd_ScnWave"))
        return modelThenDevice(cmd, map);
    if (cmd == QLatin1String("cmd_RftPaste"))
        return pasteRecallFilter(map);
    if (cmd == QLatin1String("cmd_CLibStore") || cmd == QLatin1String("cmd_CLibRecall"))
        return componentLibrary(cmd, map);
    if (cmd == QLatin1String("cmd_MeterInfo"))
        return m_meterManager->setCycle(map);
    if (const auto gate = deviceSets().constFind(cmd); gate != deviceSets().constEnd())
        return gate->contains(devStatus()) && m_comManager->set(cmd, map);
    if (cmd == QLatin1String("cmd_SaveProject"))
        return saveProject();
    if (cmd == QLatin1String("cmd_LoadProject"))
        return loadProject(map);
    if (cmd == QLatin1String("cmd_DisconnectApp")) {
        m_state = stateDisconnected;
        return true;
    }
    return m_device->set(cmd, map);
}

// Served in every hub state; building may have stopped before the
// communication manager existed.
bool marshaller::setNetInfo(QVariantMap &map)
{
    if (!m_comManager)
        return false;
    const QString cmd = QStringLiteral("cmd_NetInfo");
    return deviceSets().value(cmd).contains(devStatus()) && m_comManager->set(cmd, map);
}

// The value the engine stored, read back with "flags" 16, is what goes to
// the device. Bit 31 of the request's flags stays so that the device
// acknowledges the editor's writes.
bool marshaller::writeParameter(QVariantMap &map)
{
    const QString cmd = QStringLiteral("cmd_Prm");
    if (!m_device->set(cmd, map))
        return false;
    quint32 flags = 0;
    getMapUInt(flags, map, "flags");
    QVariantMap readBack = map;
    readBack.insert(QStringLiteral("flags"), prmFlags::readBack | (flags & prmFlags::acknowledged));
    if (m_device->get(cmd, readBack) && isOnline())
        m_comManager->set(cmd, readBack);
    return true;
}

bool marshaller::recallScene(QVariantMap &map)
{
    const QString cmd = QStringLiteral("cmd_ScnRecall");
    if (!isOnline())
        return m_device->set(cmd, map);
    bool enabled = false;
    if (getMapBool(enabled, map, "enabled") && enabled)
        return m_comManager->set(cmd, map);
    return true;
}

bool marshaller::deviceFirst(const QString &cmd, QVariantMap &map)
{
    if (isOnline() && m_comManager->set(cmd, map))
        return true;
    return m_device->set(cmd, map);
}

bool marshaller::modelThenDevice(const QString &cmd, QVariantMap &map)
{
    if (!m_device->set(cmd, map))
        return false;
    if (isOnline())
        m_comManager->set(cmd, map);
    return true;
}

bool marshaller::pasteRecallFilter(QVariantMap &map)
{
    const bool pasted = m_device->set(QStringLiteral("cmd_RftPaste"), map);
    if (!isOnline()) {
        qint32 scnNo = 0;
        getMapInt(scnNo, map, "scnNo");
        notify(QStringLiteral("ntf_SetPartial"), {{{QStringLiteral("scnNo"), scnNo}}});
        return pasted;
    }
    QVariantMap copy = map;
    return m_device->get(QStringLiteral("cmd_ScnInfo"), copy)
        && m_device->get(QStringLiteral("cmd_RftPaste"), copy)
        && m_comManager->set(QStringLiteral("cmd_ScnPanelPartial"), copy)
        && m_device->get(QStringLiteral("cmd_RftOnlinePaste"), copy)
        && m_comManager->set(QStringLiteral("cmd_ScnPartial"), copy);
}

bool marshaller::componentLibrary(const QString &cmd, QVariantMap &map)
{
    QVariantMap preset;
    const bool done = cmd == QLatin1String("cmd_CLibStore") ? m_cptLibPreset.store(preset, map)
                                                            : m_cptLibPreset.recall(preset, map);
    if (!done)
        return false;
    const QString cptPreset = QStringLiteral("cmd_CptPreset");
    if (isOnline() && m_comManager->set(cptPreset, preset))
        return true;
    return m_device->set(cptPreset, preset);
}

bool marshaller::saveProject()
{
    if (!projectFile(m_workingFolder->deviceFolder()).save(*m_device, m_editFlag))
        return false;
    setFlag(m_projectModified, false, QStringLiteral("ntf_ModifyFlag"));
    return true;
}

// The editor learns that the model is being rebuilt once there is a file to
// rebuild it from, and that it is over whatever the outcome. The flags the
// rebuild itself raises belong to no edit of the user's.
bool marshaller::loadProject(const QVariantMap &map)
{
    const projectFile file(m_workingFolder->deviceFolder());
    QByteArray bytes;
    if (!file.read(bytes))
        return false;
    const QList<QVariantMap> bracket{map};
    notify(QStringLiteral("ntf_ExPrmStart"), bracket);
    const QDomDocument document = domFromBytes(bytes);
    const QDomElement root = projectFile::frameRoot(document);
    const bool loaded
        = !root.isNull() && m_device->loadProject(QStringLiteral("cmd_LoadProject"), map, root);
    notify(QStringLiteral("ntf_ExPrmEnd"), bracket);
    if (loaded) {
        setFlag(m_projectModified, false, QStringLiteral("ntf_ModifyFlag"));
        setFlag(m_editFlag, projectFile::editFlagOf(root), QStringLiteral("ntf_EditFlag"));
    }
    return loaded;
}

bool marshaller::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (m_state != stateCreated)
        return false;
    return m_device->getList(cmd, keys, list);
}

bool marshaller::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (m_state != stateCreated)
        return false;
    if (cmd == QLatin1String("cmd_ScnPartial"))
        return partialScene(cmd, keys, list);
    return m_device->setList(cmd, keys, list);
}

bool marshaller::partialScene(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (!m_device->setList(cmd, keys, list))
        return false;
    if (isOnline() && m_comManager->set(cmd, keys))
        return true;
    return m_device->setList(QStringLiteral("cmd_WkPartial"), keys, list);
}

void marshaller::notify(const QString &name, const QList<QVariantMap> &list)
{
    notifyReceivers(name, list);
}

bool marshaller::notifyReceivers(const QString &name, const QList<QVariantMap> &list)
{
    if (m_state != stateCreated)
        return false;
    if (name == QLatin1String("ntf_ProjectModify")) {
        setFlag(m_projectModified, true, QStringLiteral("ntf_ModifyFlag"));
        return true;
    }
    if (name == QLatin1String("ntf_EditPrms")) {
        setFlag(m_editFlag, true, QStringLiteral("ntf_EditFlag"));
        return true;
    }
    if (name == QLatin1String("ntf_ScnStore") || name == QLatin1String("ntf_ScnRecall"))
        setFlag(m_editFlag, false, QStringLiteral("ntf_EditFlag"));
    m_modules.notifyTcp(name, list);
    return true;
}

// The flag changes before its notification is delivered, so the nested
// delivery never waits on the receivers' lock.
void marshaller::setFlag(bool &flag, bool value, const QString &name)
{
    if (flag == value)
        return;
    flag = value;
    notify(name, {{{QStringLiteral("modify"), value}}});
}

bool marshaller::rxList(const QString &name, const QList<QVariantMap> &list)
{
    if (m_state != stateCreated)
        return false;
    if (name == QLatin1String("cmd_Prm")) {
        for (const QVariantMap &map : list) {
            if (reportsFailure(map))
                continue;
            QVariantMap value = map;
            m_device->set(name, value);
        }
        return true;
    }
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

// Served in every hub state: a long operation may still be writing what it
// read when the editor disconnects.
bool marshaller::rx(const QString &cmd, const QVariantMap &map)
{
    if (cmd == QLatin1String("cmd_EditFlag")) {
        bool modify = false;
        if (!getMapBool(modify, map, "modify"))
            return false;
        setFlag(m_editFlag, modify, QStringLiteral("ntf_EditFlag"));
        return true;
    }
    if (!rxAccepted.contains(cmd) || !m_device)
        return false;
    if (cmd == QLatin1String("cmd_Prm") && reportsFailure(map))
        return false;
    QVariantMap value = map;
    return m_device->set(cmd, value);
}

QList<QVariantMap> marshaller::meterCancellations() const
{
    return m_meterManager ? m_meterManager->cancellations() : QList<QVariantMap>();
}

bool marshaller::rxMeter(const QString &name, const QList<QVariantMap> &list)
{
    if (m_state != stateCreated)
        return false;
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
    if (m_state == stateCreated)
        notifyUdpModules(QStringLiteral("ntf_Meter"), list);
}

void marshaller::slotSetMeter(const QVariantMap &map)
{
    if (m_state != stateCreated || !isOnline())
        return;
    QVariantMap request = map;
    m_comManager->set(QStringLiteral("cmd_MeterInfo"), request);
}
