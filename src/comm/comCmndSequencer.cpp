#include "comCmndSequencer.h"

#include "comManager.h"

#include "logging.h"

namespace {

constexpr char connectError[] = "Sync:ConnectError";
constexpr char otherPcOnlineError[] = "Sync:OtherPCOnlineError";

bool isSyncShortcut(const QString &name, deviceStatus devStatus)
{
    if (devStatus == deviceStatus::online)
        return name == QLatin1String("cmd_SyncOnline") || name == QLatin1String("cmd_ResyncOnline");
    return devStatus == deviceStatus::offline && name == QLatin1String("cmd_SyncOffline");
}

} // namespace

comCmndSequencer::comCmndSequencer(comManager *manager)
    : comSequencer(manager)
{ }

int comCmndSequencer::start(const comContainer &request)
{
    begin(request);
    return m_state;
}

void comCmndSequencer::begin(const comContainer &request)
{
    m_request = request;
    m_commandName = request.name;
    m_linkUp = false;
    const deviceStatus devStatus = m_manager->getDevStatus();
    if (isSyncShortcut(request.name, devStatus)) {
        report(resultCode::ok, reportMap(), 100, QStringLiteral("Complete"));
        m_state = stateFinished;
    } else if (devStatus == deviceStatus::offline) {
        openSocket();
    } else if (devStatus == deviceStatus::online) {
        startRun();
    } else {
        fail(connectError);
    }
}

int comCmndSequencer::receive(const QString &name, const QList<QVariantMap> &list)
{
    dispatchReply(name, list);
    return m_state;
}

void comCmndSequencer::dispatchReply(const QString &name, const QList<QVariantMap> &list)
{
    trackLink(name, list);
    switch (m_state) {
    case stateOpening:
        onOpenSocketReply(name, list);
        break;
    case stateConnecting:
        onConnectReply(name, list);
        break;
    case stateRunning:
        afterRun(onRunReply(name, list));
        break;
    case stateDisconnecting:
        onDisconnectReply(name, list);
        break;
    case stateClosing:
        onCloseSocketReply(name, list);
        break;
    default:
        break;
    }
}

// What runs inside the frame would otherwise wait for replies that cannot
// come; the frame's own steps answer the notification themselves.
int comCmndSequencer::linkLost()
{
    if (m_state != stateRunning)
        return receive(QStringLiteral("ntf_CloseSocket"), {});
    m_linkUp = false;
    afterRun(linkLostRun());
    return m_state;
}

int comCmndSequencer::abort()
{
    switch (m_state) {
    // The page that started the request waits for one answer.
    case stateOpening:
        report(resultCode::aborted, reportMap(), 0, QStringLiteral("Aborted"));
        closeSocket();
        break;
    case stateConnecting:
        report(resultCode::aborted, reportMap(), 0, QStringLiteral("Aborted"));
        disconnectDevice();
        break;
    case stateRunning:
        afterRun(abortRun());
        break;
    // What ran has reported already; the log-off goes on, so that the
    // socket is closed within its deadline.
    case stateDisconnecting:
        break;
    default:
        m_state = stateFinished;
        break;
    }
    return m_state;
}

int comCmndSequencer::expire()
{
    if (!m_watchdog.hasExpired())
        return m_state;
    if (m_state == stateOpening || m_state == stateConnecting) {
        failAndClose(connectError);
    } else if (m_state == stateDisconnecting) {
        qCDebug(lcComm).noquote() << "comCmndSequencer::expire() log-off not answered";
        closeSocket();
    } else if (m_state == stateClosing) {
        // What ran has reported already; a close that never completes must
        // not hold every later operation.
        qCDebug(lcComm).noquote() << "comCmndSequencer::expire() socket close not confirmed";
        m_state = stateFinished;
    }
    return m_state;
}

// The socket replies come straight from the link's worker, its link-up and
// link-down notifications through the front end's thread, so they can arrive
// in either order; an ok open reply is what guarantees a later
// "ntf_CloseSocket", whatever state the frame is in by then.
void comCmndSequencer::trackLink(const QString &name, const QList<QVariantMap> &list)
{
    if (name == QLatin1String("ntf_CloseSocket"))
        m_linkUp = false;
    else if (isReply(name, list, "cmd_OpenSocket") && isOk(list.first()))
        m_linkUp = true;
}

void comCmndSequencer::onRefused(bool hasResult, quint32 error)
{
    if (!hasResult) {
        qCDebug(lcComm).noquote() << "comCmndSequencer::isOk() ERROR : No result key";
        return;
    }
    qCDebug(lcComm).noquote() << QStringLiteral("comCmndSequencer::isOk() ERROR : %1")
                                     .arg(error, 8, 16, QLatin1Char('0'));
}

// A synchronisation's "data" is the venue document, which holds the
// device's password: reports keep the key but never the bytes.
QVariantMap comCmndSequencer::reportMap() const
{
    QVariantMap map = m_request.map;
    if (map.contains(QStringLiteral("data")))
        map.insert(QStringLiteral("data"), QByteArray());
    return map;
}

bool comCmndSequencer::send(const QString &name, const QVariantMap &extra)
{
    return sendToDevice(requestKind::set, name, extra);
}

bool comCmndSequencer::isReply(
    const QString &name, const QList<QVariantMap> &list, const char *expected) const
{
    return !list.isEmpty() && isReplyTo(name, list.first(), expected);
}

void comCmndSequencer::fail(const char *key)
{
    report(resultCode::failed, reportMap(), 0, translate(key));
    m_state = stateFinished;
}

void comCmndSequencer::failAndClose(const char *key)
{
    report(resultCode::failed, reportMap(), 0, translate(key));
    // A socket left half open would signal its closing to the next operation.
    if (m_manager->getDevStatus() == deviceStatus::offline)
        closeSocket();
    else
        m_state = stateFinished;
}

void comCmndSequencer::armWatchdog()
{
    const Timing &timing = m_manager->timing();
    const int logOnWatchMs = timing.replyWatchTicks * timing.sessionTickMs;
    m_watchdog.setRemainingTime(timing.connectWaitMs + 2 * logOnWatchMs + timing.sessionTickMs);
}

void comCmndSequencer::openSocket()
{
    QString pcIpAddr;
    QString pcMacAddr;
    QString devIpAddr;
    QString devMacAddr;
    int devTcpTxPort = 0;
    m_manager->getConnectionInfo(pcIpAddr, pcMacAddr, devIpAddr, devMacAddr, devTcpTxPort);
    const QVariantMap info{{QStringLiteral("pcIpAddr"), pcIpAddr},
        {QStringLiteral("pcMacAddr"), pcMacAddr}, {QStringLiteral("devIpAddr"), devIpAddr},
        {QStringLiteral("devMacAddr"), devMacAddr}, {QStringLiteral("devTcpTxPort"), devTcpTxPort}};
    if (!send(QStringLiteral("cmd_OpenSocket"), info)) {
        fail(connectError);
        return;
    }
    m_state = stateOpening;
    armWatchdog();
}

void comCmndSequencer::onOpenSocketReply(const QString &name, const QList<QVariantMap> &list)
{
    if (name == QLatin1String("ntf_CloseSocket")) {
        failAndClose(connectError);
    } else if (isReply(name, list, "cmd_OpenSocket")) {
        if (!isOk(list.first()))
            failAndClose(connectError);
        else if (m_manager->tcpLinkState() == linkState::up)
            connectDevice(); // the link came up before its reply arrived
    } else if (name == QLatin1String("ntf_OpenSocket")) {
        connectDevice();
    }
}

void comCmndSequencer::connectDevice()
{
    if (!send(QStringLiteral("cmd_Connect"))) {
        failAndClose(connectError);
        return;
    }
    m_state = stateConnecting;
    armWatchdog();
}

void comCmndSequencer::onConnectReply(const QString &name, const QList<QVariantMap> &list)
{
    if (name == QLatin1String("ntf_CloseSocket")) {
        failAndClose(connectError);
        return;
    }
    if (!isReply(name, list, "cmd_Connect"))
        return;
    const QVariantMap &reply = list.first();
    if (isOk(reply)) {
        startRun();
        return;
    }
    closeSocket();
    if (!reply.contains(QStringLiteral("result")))
        return;
    const bool otherPc
        = reply.value(QStringLiteral("devErrCode")).toUInt() == code(devErrCode::otherPcOnline);
    report(
        resultCode::failed, reportMap(), 0, translate(otherPc ? otherPcOnlineError : connectError));
}

void comCmndSequencer::startRun()
{
    m_state = stateRunning;
    afterRun(run());
}

void comCmndSequencer::afterRun(int innerState)
{
    if (innerState != stateFinished)
        m_state = stateRunning;
    else if (skipsDisconnect())
        m_state = stateFinished; // the device restarts and drops the link itself
    else
        disconnectDevice();
}

void comCmndSequencer::disconnectDevice()
{
    m_state = stateFinished;
    if (m_manager->getDevStatus() == deviceStatus::offline
        && send(QStringLiteral("cmd_Disconnect"))) {
        m_state = stateDisconnecting;
        armWatchdog();
    }
}

// The socket this frame opened is closed whatever the device says to the
// log-off: a refusal (a log-on that an abort cut short) would otherwise
// leave it open for the next operation.
void comCmndSequencer::onDisconnectReply(const QString &name, const QList<QVariantMap> &list)
{
    if (name == QLatin1String("ntf_CloseSocket"))
        m_state = stateFinished;
    else if (isReply(name, list, "cmd_Disconnect")) {
        isOk(list.first()); // a refusal only goes to the debug output
        closeSocket();
    }
}

void comCmndSequencer::closeSocket()
{
    m_state = send(QStringLiteral("cmd_CloseSocket")) ? stateClosing : stateFinished;
    if (m_state == stateClosing)
        armWatchdog();
}

void comCmndSequencer::onCloseSocketReply(const QString &name, const QList<QVariantMap> &list)
{
    if (name == QLatin1String("ntf_CloseSocket")) {
        m_state = stateFinished;
    } else if (isReply(name, list, "cmd_CloseSocket")) {
        // Ending before the link's "ntf_CloseSocket" would hand it to the
        // next operation.
        if (!isOk(list.first()) || !m_linkUp)
            m_state = stateFinished;
    }
}
