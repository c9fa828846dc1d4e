#include "translator.h"

#include "meters/udpAnalyzer.h"
#include "session/cmndContainer.h"
#include "session/sequenceManager.h"

#include <QDebug>
#include <QHash>
#include <QMutexLocker>

namespace {

// Request types of the TCP worker's exchange table.
constexpr int socketType = 1;
constexpr int setPrmListType = 4;

const QHash<QString, int> &getTable()
{
    static const QHash<QString, int> table{{"cmd_DevFileRead", 10}, {"cmd_DevFileHash", 13},
        {"cmd_DevFileList", 14}, {"cmd_GetIdentify", 7}, {"cmd_GetPnlIdentify", 9},
        {"cmd_ExistCheck", 28}, {"cmd_NetSettingInfo", 33}, {"cmd_Prm", 5},
        {"cmd_GeneralCurScnNo", 45}, {"cmd_GeneralEditFlg", 47}, {"cmd_GeneralGpiInVoltage", 48},
        {"cmd_GeneralSync", 50}};
    return table;
}

const QHash<QString, int> &setTable()
{
    static const QHash<QString, int> table{{"cmd_Connect", 2}, {"cmd_Disconnect", 2},
        {"cmd_Prm", 3}, {"cmd_CptPreset", 20}, {"cmd_ScnStore", 23}, {"cmd_ScnRecall", 24},
        {"cmd_ScnClear", 25}, {"cmd_ScnInfo", 26}, {"cmd_ScnGpiOut", 26},
        {"cmd_ScnPanelPartial", 26}, {"cmd_AmpScnStore", 40}, {"cmd_AmpScnRecall", 41},
        {"cmd_AmpScnClear", 42}, {"cmd_AmpScnCopy", 43}, {"cmd_SetIdentify", 6},
        {"cmd_SetPnlIdentify", 8}, {"cmd_DevFileWrite", 11}, {"cmd_DevFileDel", 12},
        {"cmd_DevMode", 15}, {"cmd_AmpMode", 16}, {"cmd_FileSync", 17}, {"cmd_UdpPortNo", 18},
        {"cmd_Reboot", 19}, {"cmd_MeterInfo", 21}, {"cmd_DstInfo", 29}, {"cmd_ClockCycle", 31},
        {"cmd_GeneralCurScnNo", 44}, {"cmd_GeneralEditFlg", 46}, {"cmd_GeneralSync", 49},
        {"cmd_DelAlertLog", 22}};
    return table;
}

bool isSocketName(const QString &name)
{
    return name == QLatin1String("cmd_OpenSocket") || name == QLatin1String("cmd_CloseSocket");
}

} // namespace

translator::translator(QObject *parent, const Timing &timing)
    : QObject(parent)
{
    m_notifyTarget = qobject_cast<IModuleNotify *>(parent);
    m_meterTarget = qobject_cast<IModuleNotify *>(parent);
    if (!m_notifyTarget || !m_meterTarget) {
        qDebug().noquote() << "translator::translator() IModuleNotify cast error";
        return;
    }
    if (!createInstance(timing))
        qDebug().noquote() << "translator::translator() call createInstance() error";
}

translator::~translator()
{
    // The workers' threads may still report through notify while they stop.
    m_tcpWorker.reset();
    m_udpWorker.reset();
}

bool translator::createInstance(const Timing &timing)
{
    m_tcpWorker = std::make_unique<sequenceManager>(this, timing);
    connect(m_tcpWorker.get(), &sequenceManager::signalTcpConnected, this,
        &translator::slotTcpConnected);
    connect(m_tcpWorker.get(), &sequenceManager::signalTcpDisconnected, this,
        &translator::slotTcpDisconnected);
    connect(m_tcpWorker.get(), &sequenceManager::signalTcpError, this, &translator::slotTcpError);
    m_udpWorker = std::make_unique<udpAnalyzer>(this, timing);
    return m_udpWorker->isRunning();
}

int translator::connectionState() const
{
    QMutexLocker locker(&m_stateMutex);
    return m_state;
}

void translator::setState(int state)
{
    QMutexLocker locker(&m_stateMutex);
    m_state = state;
}

bool translator::unsupported()
{
    QMutexLocker locker(&m_requestMutex);
    return false;
}

bool translator::add(const QString &, QVariantMap &)
{
    return unsupported();
}

bool translator::remove(const QString &, QVariantMap &)
{
    return unsupported();
}

bool translator::getList(const QString &, QVariantMap &, QList<QVariantMap> &)
{
    return unsupported();
}

bool translator::get(const QString &cmd, QVariantMap &map)
{
    QMutexLocker locker(&m_requestMutex);
    if (connectionState() != stateUp)
        return false;
    if (cmd == QLatin1String("cmd_UDPPort"))
        return m_udpWorker && m_udpWorker->getUdpPort(map);
    const auto found = getTable().constFind(cmd);
    if (found == getTable().constEnd())
        return false;
    return queueTcpRequest(found.value(), cmd, map);
}

bool translator::set(const QString &cmd, QVariantMap &map)
{
    QMutexLocker locker(&m_requestMutex);
    if (isSocketName(cmd))
        return socketRequest(cmd, map);
    if (connectionState() != stateUp)
        return false;
    const auto found = setTable().constFind(cmd);
    if (found == setTable().constEnd())
        return false;
    return queueTcpRequest(found.value(), cmd, map);
}

bool translator::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    QMutexLocker locker(&m_requestMutex);
    if (connectionState() != stateUp)
        return false;
    if (cmd != QLatin1String("cmd_Prm"))
        return true;
    return queueTcpRequest(setPrmListType, cmd, keys, list);
}

bool translator::socketRequest(const QString &name, const QVariantMap &map)
{
    {
        QMutexLocker locker(&m_stateMutex);
        if (name == QLatin1String("cmd_CloseSocket") && m_state == stateUp)
            m_state = stateClosing;
    }
    if (!queueTcpRequest(socketType, name, map))
        return false;
    return queueUdpRequest(name, map);
}

bool translator::queueTcpRequest(
    int type, const QString &name, const QVariantMap &map, const QList<QVariantMap> &list)
{
    if (!m_tcpWorker)
        return false;
    auto *request = new cmndContainer;
    request->name = name;
    request->parameters = map;
    request->list = list;
    request->requestType = type;
    return m_tcpWorker->queueRequest(request);
}

bool translator::queueUdpRequest(const QString &name, const QVariantMap &map)
{
    if (!m_udpWorker)
        return false;
    auto request = std::make_unique<cmndContainer>();
    request->name = name;
    request->parameters = map;
    request->requestType = socketType;
    if (!m_udpWorker->queueSocketRequest(request.get()))
        return false;
    request.release(); // the worker owns it now
    return true;
}

void translator::notify(const QString &name, const QList<QVariantMap> &list)
{
    if (m_notifyTarget)
        m_notifyTarget->notify(name, list);
}

void translator::notifyMeter(const QString &name, const QList<QVariantMap> &list)
{
    if (m_meterTarget)
        m_meterTarget->notifyMeter(name, list);
}

void translator::slotTcpConnected()
{
    setState(stateUp);
    notify(QStringLiteral("ntf_OpenSocket"), {});
}

void translator::slotTcpDisconnected()
{
    int previous = stateDown;
    {
        QMutexLocker locker(&m_stateMutex);
        previous = m_state;
        m_state = stateDown;
    }
    if (previous != stateClosing)
        queueUdpRequest(QStringLiteral("cmd_CloseSocket"), {});
    notify(QStringLiteral("ntf_CloseSocket"), {});
}

void translator::slotTcpError(QAbstractSocket::SocketError) { }
