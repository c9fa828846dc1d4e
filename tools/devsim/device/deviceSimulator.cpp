#include "device/deviceSimulator.h"

#include "device/linkSession.h"
#include "device/notifications.h"

#include <QNetworkProxy>

#include <poll.h>

namespace devsim {

DeviceSimulator::DeviceSimulator(QObject *parent)
    : QObject(parent)
    , m_deviceMeters(m_state, m_log)
{
    m_state.parameters.loadText(ParameterStore::defaultSeed());
    m_state.notifyLinks = [this](quint16 category, quint16 command, const ParamList &params) {
        return sendNotification(category, command, params);
    };
    // It stands in for a device on the LAN, which no proxy ever sits in front of.
    m_server.setProxy(QNetworkProxy::NoProxy);
    connect(&m_server, &QTcpServer::newConnection, this, &DeviceSimulator::onNewConnection);
    connect(&m_server, &QTcpServer::acceptError, this, &DeviceSimulator::onAcceptError);
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(100);
    connect(&m_acceptRetry, &QTimer::timeout, this, [this] {
        if (m_server.isListening())
            m_server.resumeAccepting();
    });
    m_restartTimer.setSingleShot(true);
    connect(&m_restartTimer, &QTimer::timeout, this, &DeviceSimulator::finishRestart);
}

DeviceSimulator::~DeviceSimulator()
{
    for (LinkSession *session : std::as_const(m_sessions)) {
        session->disconnect(this);
        delete session;
    }
}

bool DeviceSimulator::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port)) {
        m_log.addNote(LogEntry::Error, QStringLiteral("cannot listen: ") + m_server.errorString());
        return false;
    }
    m_port = m_server.serverPort();
    m_log.addNote(LogEntry::Event, QStringLiteral("listening on 127.0.0.1:%1").arg(m_port));
    return true;
}

// A restarting device is gone from the network: the listening socket closes,
// so a connection attempt is refused rather than left waiting, and what the
// device held for its PC (modes, meter subscriptions) is forgotten and the
// images staged in update mode are installed. Replies already written still
// reach the PC before its link closes.
void DeviceSimulator::restart()
{
    if (isRestarting())
        return;
    const int restartMs = qMax(0, m_state.restartMs);
    m_log.addNote(LogEntry::Event,
        QStringLiteral("restarting: connections refused for %1 ms").arg(restartMs));
    m_restartTimer.start(restartMs);
    m_acceptRetry.stop();
    m_server.close();
    for (const QString &image : std::as_const(m_state.stagedImages))
        m_log.addNote(LogEntry::Event, QStringLiteral("image installed: ") + image);
    m_state.stagedImages.clear();
    m_state.deviceMode = 0;
    m_state.ampModes.clear();
    m_state.fileSyncModes.clear();
    m_deviceMeters.stop();
    dropLinks();
}

void DeviceSimulator::finishRestart()
{
    if (listen(m_port))
        m_log.addNote(LogEntry::Event, QStringLiteral("restarted"));
    emit restarted();
}

namespace {

bool connectionWaiting(qintptr listening)
{
    pollfd waiting = {int(listening), POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN);
}

} // namespace

// QTcpServer pauses accepting after every accept error that is not merely
// "try again" and never resumes by itself, so one moment without a free
// descriptor would end the simulator's service for good. Resuming at once
// would spin while the cause lasts: the waiting connection keeps the
// listening socket readable. Qt's socket engine also keeps its first error
// for good, so after one real failure every batch of accepts ends in an
// acceptError that only means "nothing more waiting"; a real one leaves a
// connection waiting.
void DeviceSimulator::onAcceptError()
{
    if (!connectionWaiting(m_server.socketDescriptor())) {
        m_server.resumeAccepting();
        return;
    }
    if (!m_acceptFailing) {
        m_acceptFailing = true;
        m_log.addNote(LogEntry::Error, QStringLiteral("accept error: ") + m_server.errorString());
    }
    m_acceptRetry.start();
}

void DeviceSimulator::onNewConnection()
{
    m_acceptFailing = false;
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        auto *session = new LinkSession(
            socket, SimulatorParts{m_state, m_handlers, m_faults, m_log, m_deviceMeters});
        connect(session, &LinkSession::finished, this, &DeviceSimulator::onSessionFinished);
        connect(session, &LinkSession::restartRequested, this, &DeviceSimulator::restart,
            Qt::QueuedConnection);
        m_sessions.append(session);
        emit linkOpened();
    }
}

void DeviceSimulator::onSessionFinished(LinkSession *session)
{
    m_sessions.removeAll(session);
    session->deleteLater();
    emit linkClosed();
}

bool DeviceSimulator::sendNotification(quint16 category, quint16 command, const ParamList &params)
{
    bool sent = false;
    for (LinkSession *session : std::as_const(m_sessions))
        sent = session->sendNotification(category, command, params) || sent;
    if (!sent)
        m_log.addNote(LogEntry::Error, QStringLiteral("notification not sent: no link open"),
            category, command);
    return sent;
}

bool DeviceSimulator::changeParameter(
    const ParamAddress &address, int typeNumber, const QString &value)
{
    if (!m_state.parameters.setValueText(address, typeNumber, value))
        return false;
    const StoredValue *stored = m_state.parameters.find(address);
    return sendNotification(
        0x01, 0, notifications::parameterChange(address, stored->typeCode, stored->bytes));
}

void DeviceSimulator::releaseHeld()
{
    for (LinkSession *session : std::as_const(m_sessions))
        session->releaseHeld();
}

void DeviceSimulator::dropLinks()
{
    for (LinkSession *session : std::as_const(m_sessions))
        session->drop();
}

} // namespace devsim
