/*
 * Turns the communication manager's command calls into requests for the TCP worker, and for socket
 * open and close into requests for the UDP worker too, and passes both workers' results up to the
 * parent. Each call takes the request lock, checks the link state under the state lock and looks
 * the command up in the device catalogue before wrapping it in a cmndContainer. The TCP worker's
 * signals drive the state: up on connect, closing while a requested close is queued, down on
 * disconnect.
 */
#include "translator.h"

#include "deviceCatalogue.h"
#include "logging.h"
#include "meters/udpAnalyzer.h"
#include "session/cmndContainer.h"
#include "session/sequenceManager.h"

#include <QMutexLocker>

namespace {

bool isSocketName(const QString &name)
{
    return name == QLatin1String("cmd_OpenSocket") || name == QLatin1String("cmd_CloseSocket");
}

} // namespace

translator::translator(QObject *parent, const Timing &timing)
    : QObject(parent)
    , m_closeDrainMs(timing.closeDrainMs)
{
    // Both targets are the parent; when it does not implement IModuleNotify no worker is created,
    // the state never leaves down, and every request answers false.
    m_notifyTarget = qobject_cast<IModuleNotify *>(parent);
    m_meterTarget = qobject_cast<IModuleNotify *>(parent);
    if (!m_notifyTarget || !m_meterTarget) {
        qCDebug(lcDeviceLink).noquote() << "translator::translator() IModuleNotify cast error";
        return;
    }
    // Only the UDP worker's running state is reported; a failure is logged and both workers stay
    // in place.
    if (!createInstance(timing))
        qCDebug(lcDeviceLink).noquote() << "translator::translator() call createInstance() error";
}

translator::~translator()
{
    // Writes queued before the close still go out while the link is up.
    if (m_tcpWorker && connectionState() == linkState::up)
        m_tcpWorker->drain(m_closeDrainMs);
    // The workers' threads may still report through notify while they stop.
    m_tcpWorker.reset();
    // Resetting here rather than in member destruction keeps the state mutex and state, declared
    // after the workers and so destroyed before them, alive while the threads stop.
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

linkState translator::connectionState() const
{
    QMutexLocker locker(&m_stateMutex);
    return m_state;
}

void translator::setState(linkState state)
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
    // The state lock is taken inside the request lock; nothing here takes them the other way
    // round.
    if (connectionState() != linkState::up)
        return false;
    // Answered by the UDP worker without queuing a TCP request.
    if (cmd == QLatin1String("cmd_UDPPort"))
        return m_udpWorker && m_udpWorker->getUdpPort(map);
    return queueCatalogued(requestKind::get, cmd, map);
}

bool translator::set(const QString &cmd, QVariantMap &map)
{
    QMutexLocker locker(&m_requestMutex);
    // Socket requests skip the up check: an open must go out while the link is down.
    if (isSocketName(cmd))
        return socketRequest(cmd, map);
    if (connectionState() != linkState::up)
        return false;
    return queueCatalogued(requestKind::set, cmd, map);
}

bool translator::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    QMutexLocker locker(&m_requestMutex);
    if (connectionState() != linkState::up)
        return false;
    // A list the device has no command for is accepted and has no effect.
    if (!deviceCatalogue::findCommand(requestKind::setList, cmd))
        return true;
    return queueCatalogued(requestKind::setList, cmd, keys, list);
}

// A command the device link has no exchange for is refused here, so its
// caller learns at once instead of from a refusal report.
bool translator::queueCatalogued(
    requestKind kind, const QString &name, const QVariantMap &map, const QList<QVariantMap> &list)
{
    const deviceCatalogue::outgoing *row = deviceCatalogue::findCommand(kind, name);
    if (!row || !row->make)
        return false;
    return queueTcpRequest(row->type, name, map, list);
}

// Marking closing before queuing lets slotTcpDisconnected tell a requested close from a lost link:
// from up the close sets closing, and the disconnect then finds closing, sets down and skips its
// own UDP close, since this call queues one.
bool translator::socketRequest(const QString &name, const QVariantMap &map)
{
    bool closing = false;
    {
        QMutexLocker locker(&m_stateMutex);
        if (name == QLatin1String("cmd_CloseSocket") && m_state == linkState::up) {
            m_state = linkState::closing;
            closing = true;
        }
    }
    if (!queueCatalogued(requestKind::set, name, map)) {
        // A close the worker refused never runs: the link stays up.
        QMutexLocker locker(&m_stateMutex);
        // A disconnect in between has already set down, which stays.
        if (closing && m_state == linkState::closing)
            m_state = linkState::up;
        return false;
    }
    return queueUdpRequest(name, map);
}

// Whatever the link's state: a request still queued must not wait for the
// link to come back.
quint64 translator::lastQueued()
{
    return m_tcpWorker ? m_tcpWorker->lastQueued() : 0;
}

void translator::abortOperation(const QString &key, quint64 queuedUpTo)
{
    if (m_tcpWorker)
        m_tcpWorker->abortOperation(key, queuedUpTo);
}

// queueRequest owns the request whatever it answers, a refused one being dropped there, so nothing
// is freed here.
bool translator::queueTcpRequest(
    requestType type, const QString &name, const QVariantMap &map, const QList<QVariantMap> &list)
{
    if (!m_tcpWorker)
        return false;
    auto *request = new cmndContainer;
    request->name = name;
    request->parameters = map;
    request->list = list;
    request->type = type;
    return m_tcpWorker->queueRequest(request);
}

bool translator::queueUdpRequest(const QString &name, const QVariantMap &map)
{
    if (!m_udpWorker)
        return false;
    // Held here until the worker accepts it and freed on return when refused; the type is
    // socketInitialize for both open and close.
    auto request = std::make_unique<cmndContainer>();
    request->name = name;
    request->parameters = map;
    request->type = requestType::socketInitialize;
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
    setState(linkState::up);
    notify(QStringLiteral("ntf_OpenSocket"), {});
}

void translator::slotTcpDisconnected()
{
    // Reading the old state and setting down in one locked step keeps socketRequest from marking
    // closing unseen in between.
    linkState previous = linkState::down;
    {
        QMutexLocker locker(&m_stateMutex);
        previous = m_state;
        m_state = linkState::down;
    }
    // A link lost without a requested close still closes the UDP side.
    if (previous != linkState::closing)
        queueUdpRequest(QStringLiteral("cmd_CloseSocket"), {});
    notify(QStringLiteral("ntf_CloseSocket"), {});
}

// Errors change no state; the disconnect signal does that.
void translator::slotTcpError(QAbstractSocket::SocketError) { }
