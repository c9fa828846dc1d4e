#include "session/sequenceManager.h"

#include "deviceCatalogue.h"
#include "interfaces.h"
#include "session/cmndContainer.h"
#include "session/cmndSequencer.h"
#include "session/deviceInterface.h"
#include "session/parameterWrite.h"
#include "session/tcpClient.h"

#include "logging.h"


namespace {

constexpr int kWarnAbove = 5;

const QString kOperationKey = QStringLiteral("comMngSeq_Key");

QString operationKey(const QVariantMap &parameters)
{
    return parameters.value(kOperationKey).toString();
}

// A parameter write of the editor or a page: no long operation awaits it.
bool isPlainWrite(const cmndContainer &request)
{
    return request.type == requestType::setPrm && !request.cancelled
        && parameterWrite::isPlain(request.parameters);
}

} // namespace

sequenceManager::sequenceManager(IModuleNotify *notify, const Timing &timing, QObject *parent)
    : QThread(parent)
    , m_notify(notify)
    , m_timing(timing)
    , m_tick(wakeTimer::form::immediate, 0)
{
    qRegisterMetaType<QAbstractSocket::SocketError>();
    // The passes belong to the worker; a wake before the thread runs waits
    // for its event loop.
    m_tick.moveToThread(this);
    connect(&m_tick, &wakeTimer::timeout, this, &sequenceManager::monitoringTimer,
        Qt::DirectConnection);
    if (!m_notify)
        qCDebug(lcDeviceLink).noquote()
            << "sequenceManager::sequenceManager() IModuleNotify* pIRxNotify is NULL";
    start();
}

sequenceManager::~sequenceManager()
{
    quit();
    wait();
    // The thread checker does not see the wait as a join: the worker's last
    // step in run() releases this lock, so taking it here orders everything
    // the worker did before the memory goes.
    QMutexLocker lock(&m_receivedMutex);
}

bool sequenceManager::queueRequest(cmndContainer *request)
{
    if (!request)
        return true;
    std::unique_ptr<cmndContainer> taken(request);
    {
        std::unique_lock<std::mutex> lock(m_requestMutex);
        if (mergeQueuedWrite(*taken))
            return true;
        taken->serial = ++m_queueSerial;
        if (m_requests.size() >= maxQueued) {
            qCDebug(lcDeviceLink).noquote()
                << "sequenceManager::queueRequest() queue full:" << taken->name;
            return false;
        }
        m_requests.append(taken.release());
        const int waiting = int(m_requests.size());
        if (waiting > kWarnAbove)
            qCDebug(lcDeviceLink).noquote() << QStringLiteral(
                "[debug] translator_warning:: commands more than five are added!! [%1]")
                                                   .arg(waiting);
    }
    m_tick.wake();
    return true;
}

// A write still waiting for its turn takes the value of a later write of the
// same parameter: the device ends at the value written last, and a burst of
// one parameter does not grow the queue. Writes commute with writes of other
// parameters, not with anything else, so the search stops at the first
// request that is not a plain write. Called under the request lock.
bool sequenceManager::mergeQueuedWrite(const cmndContainer &request)
{
    if (!isPlainWrite(request))
        return false;
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
        cmndContainer *queued = *it;
        if (!isPlainWrite(*queued))
            return false;
        if (parameterWrite::sameTarget(queued->parameters, request.parameters)) {
            queued->parameters = request.parameters;
            return true;
        }
    }
    return false;
}

bool sequenceManager::drain(int waitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    m_tick.wake();
    std::unique_lock<std::mutex> lock(m_requestMutex);
    while (m_busy || !m_requests.isEmpty()) {
        if (m_idle.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    const qsizetype left = m_requests.size() + (m_busy ? 1 : 0);
    if (left == 0)
        return true;
    qCDebug(lcDeviceLink).noquote()
        << QStringLiteral("sequenceManager::drain() %1 requests left unsent at close").arg(left);
    return false;
}

bool sequenceManager::rx(rcvMessageContainer *message)
{
    {
        QMutexLocker lock(&m_receivedMutex);
        m_received.append(message);
    }
    m_tick.wake();
    return true;
}

quint64 sequenceManager::lastQueued()
{
    std::unique_lock<std::mutex> lock(m_requestMutex);
    return m_queueSerial;
}

void sequenceManager::abortOperation(const QString &key, quint64 queuedUpTo)
{
    if (key.isEmpty())
        return;
    {
        std::unique_lock<std::mutex> lock(m_requestMutex);
        for (cmndContainer *request : std::as_const(m_requests)) {
            if (request->serial <= queuedUpTo && operationKey(request->parameters) == key)
                request->cancelled = 1;
        }
        if (m_runningKey == key && m_runningSerial <= queuedUpTo)
            m_abortedSerial = m_runningSerial;
    }
    m_tick.wake();
}

void sequenceManager::slotTcpConnected()
{
    {
        QMutexLocker lock(&m_sessionMutex);
        if (m_session)
            m_session->setConnected();
    }
    emit signalTcpConnected();
}

void sequenceManager::slotTcpDisconnected()
{
    {
        QMutexLocker lock(&m_sessionMutex);
        if (m_session)
            m_session->setDisconnected();
    }
    emit signalTcpDisconnected();
}

void sequenceManager::slotTcpError(QAbstractSocket::SocketError error)
{
    emit signalTcpError(error);
}

void sequenceManager::run()
{
    qCDebug(lcDeviceLink).noquote()
        << QStringLiteral(">> sequenceManager::run() start monitoring thread[%1]")
               .arg(quintptr(QThread::currentThreadId()));
    TcpClient client(m_timing);
    auto session = std::make_unique<deviceInterface>(&client, this, m_timing);
    {
        QMutexLocker lock(&m_sessionMutex);
        m_session = session.get();
    }
    connect(&client, &TcpClient::signalConnected, this, &sequenceManager::slotTcpConnected);
    connect(&client, &TcpClient::signalDisconnected, this, &sequenceManager::slotTcpDisconnected);
    connect(&client, &TcpClient::signalError, this, &sequenceManager::slotTcpError);

    exec();
    m_tick.sleep();

    m_running.reset();
    {
        QMutexLocker lock(&m_sessionMutex);
        m_session = nullptr;
    }
    session.reset();
    {
        std::unique_lock<std::mutex> lock(m_requestMutex);
        qDeleteAll(m_requests);
        m_requests.clear();
    }
    {
        QMutexLocker lock(&m_receivedMutex);
        qDeleteAll(m_received);
        m_received.clear();
    }
    qCDebug(lcDeviceLink).noquote() << ">> sequenceManager::run() close monitoring thread";
}

void sequenceManager::monitoringTimer()
{
    deviceInterface *session = nullptr;
    {
        QMutexLocker lock(&m_sessionMutex);
        session = m_session;
    }
    endAbortedExchange();
    startRequests(session);
    deliverMessages();
    signalIdle();
}

// Requests start before messages are delivered; a request that waited behind
// an exchange which ended during delivery starts in a pass of its own.
void sequenceManager::signalIdle()
{
    std::unique_lock<std::mutex> lock(m_requestMutex);
    m_busy = m_running != nullptr;
    if (m_busy)
        return;
    if (m_requests.isEmpty())
        m_idle.notify_all();
    else
        m_tick.wake();
}

void sequenceManager::startRequests(deviceInterface *session)
{
    while (!m_running) {
        // The request leaves the queue under the lock and starts after it: a
        // start that connects may take the whole connect wait, and the front
        // end must be able to queue meanwhile.
        std::unique_ptr<cmndContainer> request;
        {
            std::unique_lock<std::mutex> lock(m_requestMutex);
            if (m_requests.isEmpty())
                return;
            request.reset(m_requests.takeFirst());
            m_busy = true;
        }
        startRequest(session, *request);
    }
}

void sequenceManager::startRequest(deviceInterface *session, cmndContainer &request)
{
    std::unique_ptr<cmndSequencer> exchange;
    if (!request.cancelled)
        exchange = deviceCatalogue::createExchange(request.type, m_notify, session, request.name);
    if (!exchange) {
        if (m_notify) {
            QVariantMap map = request.parameters;
            map.insert(
                QStringLiteral("result"), QVariant::fromValue<quint32>(code(resultCode::failed)));
            m_notify->notify(request.name, {map});
        }
        return;
    }
    {
        // Numbered before it starts, so that an abort meanwhile finds it.
        std::unique_lock<std::mutex> lock(m_requestMutex);
        m_runningKey = operationKey(request.parameters);
        m_runningSerial = request.serial;
    }
    if (exchange->start(request.cancelled, request.type, &request))
        m_running = std::move(exchange);
}

// The serial tells the exchange the abort meant from one started after it.
void sequenceManager::endAbortedExchange()
{
    {
        std::unique_lock<std::mutex> lock(m_requestMutex);
        if (m_abortedSerial == 0 || m_abortedSerial != m_runningSerial)
            return;
        m_abortedSerial = 0;
    }
    if (!m_running)
        return;
    m_running->abandon();
    m_running.reset();
}

void sequenceManager::deliverMessages()
{
    QList<rcvMessageContainer *> received;
    {
        QMutexLocker lock(&m_receivedMutex);
        received.swap(m_received);
    }
    for (rcvMessageContainer *message : received) {
        deliver(*message);
        delete message;
    }
}

void sequenceManager::deliver(rcvMessageContainer &message)
{
    if (isReply(message.id)) {
        // A reply reaches only the exchange whose latest send it answers: a
        // late reply of an earlier exchange, or the keep-alive's, is dropped.
        if (m_running && m_running->awaitsReply(message.seq)
            && !m_running->onReceive(message.kind, message.id, &message))
            m_running.reset();
        return;
    }
    std::unique_ptr<cmndSequencer> handler
        = deviceCatalogue::createNotification(message.id, m_notify);
    if (handler)
        handler->onReceive(message.kind, message.id, &message);
}
