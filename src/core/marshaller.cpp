#include "marshaller.h"

#include "comManager.h"
#include "device.h"
#include "hostWrapper.h"
#include "keyValueText.h"
#include "MeterManager.h"
#include "workingFolder.h"

#include <QCoreApplication>
#include <QDebug>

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
        qDebug().noquote() << "marshaller::marshaller() create module error";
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
        disconnect(m_meterManager, &MeterManager::signalRxMeters, this, &marshaller::slotRxMeters);
        disconnect(m_meterManager, &MeterManager::signalSetMeter, this, &marshaller::slotSetMeter);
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
    m_device = new device(deviceMap, m_virtualMemory, this);
    if (!m_device->isBuilt())
        return false;

    m_meterManager = factory.createMeterManager(this, timing);
    if (!m_meterManager)
        return false;
    connect(m_meterManager, &MeterManager::signalRxMeters, this, &marshaller::slotRxMeters);
    connect(m_meterManager, &MeterManager::signalSetMeter, this, &marshaller::slotSetMeter);

    m_comManager = factory.createComManager(this, timing);
    if (!m_comManager)
        return false;

    if (!startup.contains(QStringLiteral("port")) || !startup.contains(QStringLiteral("native")))
        return true;
    if (extFileDir.isEmpty())
        return false;
    const quint32 port = startup.value(QStringLiteral("port")).toUInt(); // 0 when no number
    m_hostWrapper = factory.createHostWrapper(startup.value(QStringLiteral("devUID")),
        startup.value(QStringLiteral("devModel")), port, extFileDir, this);
    return m_hostWrapper != nullptr;
}

int marshaller::state() const
{
    return m_state;
}

bool marshaller::notBuilt(const char *method, const QString &cmd) const
{
    qDebug().noquote() << QStringLiteral("marshaller::%1() routing not built : %2")
                              .arg(QLatin1String(method), cmd);
    return false;
}

bool marshaller::add(const QString &cmd, QVariantMap &map)
{
    if (m_state != stateCreated)
        return false;
    if (cmd == QLatin1String("cmd_MeterInfo"))
        return m_meterManager->registerMeter(map);
    return notBuilt("add", cmd);
}

bool marshaller::remove(const QString &cmd, QVariantMap &map)
{
    if (m_state != stateCreated)
        return false;
    if (cmd == QLatin1String("cmd_MeterInfo"))
        return m_meterManager->unregisterMeter(map);
    return notBuilt("remove", cmd);
}

bool marshaller::get(const QString &cmd, QVariantMap &)
{
    if (m_state != stateCreated)
        return false;
    return notBuilt("get", cmd);
}

bool marshaller::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == QLatin1String("cmd_CloseApp")) {
        QCoreApplication::quit();
        return true;
    }
    if (cmd == QLatin1String("cmd_NetInfo"))
        return notBuilt("set", cmd);
    if (m_state != stateCreated)
        return false;
    if (cmd == QLatin1String("cmd_DisconnectApp")) {
        m_state = stateDisconnected;
        return true;
    }
    if (cmd == QLatin1String("cmd_MeterInfo"))
        return m_meterManager->setCycle(map);
    return notBuilt("set", cmd);
}

bool marshaller::getList(const QString &cmd, QVariantMap &, QList<QVariantMap> &)
{
    if (m_state != stateCreated)
        return false;
    return notBuilt("getList", cmd);
}

bool marshaller::setList(const QString &cmd, QVariantMap &, QList<QVariantMap> &)
{
    if (m_state != stateCreated)
        return false;
    return notBuilt("setList", cmd);
}

void marshaller::notify(const QString &name, const QList<QVariantMap> &)
{
    if (m_state == stateCreated)
        notBuilt("notify", name);
}

bool marshaller::addModule(const QString &type, QObject *module)
{
    return m_modules.addModule(type, module);
}

bool marshaller::removeModule(const QString &type, QObject *module)
{
    return m_modules.removeModule(type, module);
}

bool marshaller::rx(const QString &cmd, const QVariantMap &)
{
    return notBuilt("rx", cmd);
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
    if (m_state != stateCreated || !m_comManager || m_comManager->getDevStatus() != 2)
        return;
    QVariantMap request = map;
    m_comManager->set(QStringLiteral("cmd_MeterInfo"), request);
}
