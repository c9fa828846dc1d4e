#include "comManager.h"

#include "comSequencer.h"
#include "logging.h"
#include "parameterCodes.h"
#include "session/parameterWrite.h"
#include "translator.h"

#include <QHash>
#include <QMutexLocker>

#include <utility>

namespace {

// Scene and preset messages of the device that become local operations
// while online, when they carry a map.
const QHash<QString, QString> &onlineOperations()
{
    static const QHash<QString, QString> table{{"ntf_ScnStore", "ntf_OnlineStore"},
        {"ntf_ScnRecall", "ntf_OnlineRecall"}, {"ntf_ScnClear", "ntf_OnlineClear"},
        {"ntf_ScnEdit", "ntf_OnlineEdit"}, {"ntf_CptRecall", "ntf_OnlineCptRecall"}};
    return table;
}

// The operation that takes into the project what the device reports after a
// scene request: a store comes back as a stored scene, and a change of a
// stored scene's information, GPI outputs or panel flags as an edit.
const QHash<QString, QString> &sceneFollowers()
{
    static const QHash<QString, QString> table{{"cmd_ScnStore", "ntf_OnlineStore"},
        {"cmd_ScnInfo", "ntf_OnlineEdit"}, {"cmd_ScnGpiOut", "ntf_OnlineEdit"},
        {"cmd_ScnPanelPartial", "ntf_OnlineEdit"}};
    return table;
}

} // namespace

comManager::comManager(QObject *parent, const Timing &timing, IData *deviceLink)
    : QObject(parent)
    , m_timing(timing)
    , m_tick(wakeTimer::form::immediate, 0)
    , m_watchdog(timing.comManagerTickMs)
{
    m_hubData = qobject_cast<IData *>(parent);
    m_hubObserver = qobject_cast<IObserver *>(parent);
    m_hubRx = qobject_cast<IComManagerRx *>(parent);
    m_hubReports = qobject_cast<IComManagerHub *>(parent);
    if (!m_hubData || !m_hubObserver || !m_hubRx) {
        qCDebug(lcComm).noquote() << "comManager::comManager() marshaller pointer is NULL";
        m_hubData = nullptr;
        m_hubObserver = nullptr;
        m_hubRx = nullptr;
        m_hubReports = nullptr;
        return;
    }
    if (deviceLink) {
        m_deviceLink = deviceLink;
    } else {
        m_translator = new translator(this, timing);
        m_deviceLink = m_translator;
    }
    connect(&m_tick, &wakeTimer::timeout, this, &comManager::comMngTimer);
    connect(&m_watchdog, &wakeTimer::timeout, &m_tick, &wakeTimer::wake);
}

comManager::~comManager()
{
    m_tick.sleep();
    m_watchdog.sleep();
    handOverDirectRequests();
    // The device link's threads report into the received queue until they stop.
    m_deviceLink = nullptr;
    delete m_translator;
    m_translator = nullptr;
    {
        QMutexLocker locker(&m_requestMutex);
        m_requests.clear();
    }
    m_running.reset();
    QMutexLocker locker(&m_receivedMutex);
    m_received.clear();
}

// At close, requests that need no long operation (the editor's and the pages'
// writes) still go to the device link, which sends what it holds before the
// link closes; long operations that never started are dropped with the hub.
void comManager::handOverDirectRequests()
{
    QList<comContainer> requests;
    {
        QMutexLocker locker(&m_requestMutex);
        requests.swap(m_requests);
    }
    int dropped = 0;
    for (comContainer &request : requests) {
        if (m_factory.hasOperation(request.kind, request.name)
            || !sendToTranslator(request.kind, request.name, request.map, request.list))
            ++dropped;
    }
    if (dropped != 0)
        qCDebug(lcComm).noquote() << QStringLiteral(
            "comManager::~comManager() %1 requests dropped at close")
                                         .arg(dropped);
}

bool comManager::add(const QString &cmd, QVariantMap &map)
{
    return queueRequest(requestKind::add, cmd, map);
}

bool comManager::remove(const QString &cmd, QVariantMap &map)
{
    return queueRequest(requestKind::remove, cmd, map);
}

bool comManager::get(const QString &cmd, QVariantMap &map)
{
    return queueRequest(requestKind::get, cmd, map);
}

bool comManager::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == QLatin1String("cmd_Abort"))
        return abortRequest(map);
    QVariantMap request = map;
    if (cmd == QLatin1String("cmd_Prm"))
        prepareTextPrm(request);
    return queueRequest(requestKind::set, cmd, request);
}

bool comManager::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return queueRequest(requestKind::getList, cmd, keys, list);
}

bool comManager::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return queueRequest(requestKind::setList, cmd, keys, list);
}

// Past the cap the request is refused at once, so its caller answers its own
// waiter; a queued request always ends in a report.
bool comManager::queueRequest(
    requestKind kind, const QString &name, const QVariantMap &map, const QList<QVariantMap> &list)
{
    {
        QMutexLocker locker(&m_requestMutex);
        if (mergeQueuedWrite(kind, name, map))
            return true;
        if (m_requests.size() >= requestQueueCap) {
            qCDebug(lcComm).noquote() << "comManager::queueRequest() request queue full :" << name;
            return false;
        }
        m_requests.append(comContainer{kind, name, map, list});
    }
    wakeUp();
    return true;
}

// The editor's writes arrive in bursts (a fader dragged) faster than one
// pass of the main thread: a write still waiting takes the value of a later
// write of the same parameter, so a burst of one parameter neither grows the
// queue nor meets its cap, and the device ends at the value written last.
// Writes commute with writes of other parameters, not with anything else, so
// the search stops at the first request that is not a plain write. Called
// under the request lock.
bool comManager::mergeQueuedWrite(requestKind kind, const QString &name, const QVariantMap &map)
{
    auto isPlainWrite = [this](requestKind k, const QString &n, const QVariantMap &m) {
        return k == requestKind::set && n == QLatin1String("cmd_Prm") && parameterWrite::isPlain(m)
            && !m_factory.hasOperation(k, n);
    };
    if (!isPlainWrite(kind, name, map))
        return false;
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
        if (!isPlainWrite(it->kind, it->name, it->map))
            return false;
        if (parameterWrite::sameTarget(it->map, map)) {
            it->map = map;
            return true;
        }
    }
    return false;
}

void comManager::notify(const QString &name, const QList<QVariantMap> &list)
{
    if (name == QLatin1String("ntf_CloseSocket")) {
        bool dropped = false;
        {
            QMutexLocker locker(&m_statusMutex);
            if (m_devStatus == deviceStatus::online) {
                m_devStatus = deviceStatus::offline;
                dropped = true;
            }
        }
        if (dropped)
            reportDevStatus();
    }
    {
        QMutexLocker locker(&m_receivedMutex);
        m_received.append(comRxMessage{name, list});
    }
    wakeUp();
}

void comManager::notifyMeter(const QString &name, const QList<QVariantMap> &list)
{
    if (m_hubReports)
        m_hubReports->rxMeter(name, list);
}

void comManager::comMngTimer()
{
    QList<comRxMessage> received;
    {
        QMutexLocker locker(&m_receivedMutex);
        received.swap(m_received);
    }
    for (const comRxMessage &message : std::as_const(received)) {
        if (!isSequencerMessage(message.name, message.list)) {
            dispatchNotification(message.name, message.list);
            continue;
        }
        if (!m_running)
            continue;
        const int state = message.name == QLatin1String("ntf_CloseSocket")
            ? m_running->linkLost()
            : m_running->receive(message.name, message.list);
        if (state == 0)
            finishRunning();
    }
    if (m_running && m_running->expire() == 0)
        finishRunning();
    startQueued();
    // Only a long operation has a deadline of its own to watch.
    if (m_running)
        m_watchdog.wake();
    else
        m_watchdog.sleep();
}

// Without a hub nothing was ever worked off, and nothing is now.
void comManager::wakeUp()
{
    if (m_hubData)
        m_tick.wake();
}

void comManager::startQueued()
{
    while (!m_running) {
        comContainer request;
        {
            QMutexLocker locker(&m_requestMutex);
            if (m_requests.isEmpty())
                return;
            request = m_requests.takeFirst();
        }
        std::unique_ptr<comSequencer> operation
            = m_factory.createComSequencer(request.kind, request.name, this);
        if (!operation) {
            if (!sendToTranslator(request.kind, request.name, request.map, request.list))
                reportRefusal(request);
        } else if (operation->start(request) != 0) {
            m_running = std::move(operation);
            m_runningRequest = request;
        } else {
            reportUnended(*operation, request);
        }
    }
}

void comManager::finishRunning()
{
    reportUnended(*m_running, m_runningRequest);
    m_running.reset();
    m_runningRequest = comContainer();
}

// Whoever waits for an operation waits for its end; one that ended without
// saying how would leave it waiting for good, and the end still owed would
// answer the next request of the same name. The device's answer is unknown,
// so it counts as failed.
void comManager::reportUnended(const comSequencer &operation, const comContainer &request)
{
    if (operation.endReported())
        return;
    qCDebug(lcComm).noquote() << "comManager::reportUnended() operation ended without its report :"
                              << request.name;
    QVariantMap report = request.map;
    report.remove(QStringLiteral("password"));
    if (report.contains(QStringLiteral("data")))
        report.insert(QStringLiteral("data"), QByteArray());
    report.insert(QStringLiteral("progress"), 0);
    report.insert(QStringLiteral("message"), QString());
    reportFailure(report, devErrCode::none);
    sendReport(request.name, {report});
}

void comManager::reportFailure(QVariantMap &report, devErrCode reason)
{
    report.insert(QStringLiteral("result"), QVariant::fromValue<quint32>(code(resultCode::failed)));
    report.insert(QStringLiteral("devErrCode"), QVariant::fromValue<quint32>(code(reason)));
}

bool comManager::isSequencerMessage(const QString &name, const QList<QVariantMap> &list)
{
    if (!list.isEmpty() && list.first().contains(QStringLiteral("comMngSeq_Key")))
        return true;
    return name == QLatin1String("ntf_CloseSocket") || name == QLatin1String("ntf_OpenSocket")
        || name == QLatin1String("ntf_ErrorSocket");
}

// The device link refused what the hub had accepted: its waiter hears so under
// the request's own name, as from a failed exchange.
void comManager::reportRefusal(const comContainer &request)
{
    QVariantMap report = request.map;
    const devErrCode reason
        = tcpLinkState() == linkState::up ? devErrCode::none : devErrCode::replyTimeout;
    reportFailure(report, reason);
    qCDebug(lcComm).noquote() << "comManager::startQueued() device link refused :" << request.name;
    sendReport(request.name, {report});
}

// Once the device left online its own messages ("ntf_...") are stale, but the
// report of a request that was running still has a waiter.
void comManager::dispatchNotification(const QString &name, const QList<QVariantMap> &list)
{
    if (getDevStatus() != deviceStatus::online) {
        if (!name.startsWith(QLatin1String("ntf_")))
            sendReport(name, list);
        return;
    }
    const auto operation = onlineOperations().constFind(name);
    if (operation == onlineOperations().constEnd() || list.isEmpty()) {
        sendReport(name, list);
        return;
    }
    QVariantMap map = list.first();
    if (name == QLatin1String("ntf_ScnStore"))
        set(operation.value(), map);
    else
        runAtOnce(operation.value(), map);
}

bool comManager::abortRequest(const QVariantMap &map)
{
    if (m_running) {
        // An operation that took the abort has reported "aborted"; the device
        // link then lets go of what it had sent before, so whatever the abort
        // sent and whoever comes next is not held behind a reply that is no
        // longer awaited. An operation that refused keeps its exchanges.
        const QString key = m_running->abortKey();
        const quint64 queuedUpTo = m_translator ? m_translator->lastQueued() : 0;
        m_abortReported = false;
        m_aborting = true;
        const int state = m_running->abort();
        m_aborting = false;
        if (m_abortReported && m_translator)
            m_translator->abortOperation(key, queuedUpTo);
        if (state == 0) {
            finishRunning();
            // What waited behind the operation goes now.
            wakeUp();
        }
        return true;
    }
    QVariantMap answer = map;
    answer.insert(QStringLiteral("result"), qint32(code(resultCode::aborted)));
    answer.insert(QStringLiteral("progress"), 0);
    answer.insert(QStringLiteral("message"), QString());
    return sendReport(QStringLiteral("cmd_Abort"), {answer});
}

bool comManager::runAtOnce(const QString &name, const QVariantMap &map)
{
    std::unique_ptr<comSequencer> operation
        = m_factory.createComSequencer(requestKind::set, name, this);
    if (!operation)
        return false;
    const comContainer request{requestKind::set, name, map, {}};
    const bool finished = operation->start(request) == 0;
    reportUnended(*operation, request); // it goes now, finished or not
    return finished;
}

void comManager::prepareTextPrm(QVariantMap &map)
{
    if (map.value(QStringLiteral("type")).toUInt() != quint32(prmType::text))
        return;
    QVariantMap query = map;
    query.insert(QStringLiteral("flags"), prmRead::valueForWrite);
    QList<QVariantMap> records;
    if (!readModelList(requestKind::get, QStringLiteral("cmd_Prm"), query, records)
        || records.isEmpty())
        return;
    const QVariantMap &record = records.first();
    if (record.contains(QStringLiteral("maxLength")))
        map.insert(QStringLiteral("maxLength"), record.value(QStringLiteral("maxLength")).toUInt());
}

bool comManager::sendToDevice(
    requestKind kind, const QString &name, const QVariantMap &map, const QList<QVariantMap> &list)
{
    if (!map.contains(QStringLiteral("comMngSeq_Key")))
        return false;
    QVariantMap request = map;
    if (kind == requestKind::set && name == QLatin1String("cmd_Prm"))
        prepareTextPrm(request);
    QList<QVariantMap> requestList = list;
    return sendToTranslator(kind, name, request, requestList);
}

bool comManager::sendToTranslator(
    requestKind kind, const QString &name, QVariantMap &map, QList<QVariantMap> &list)
{
    IData *link = m_deviceLink;
    if (!link)
        return false;
    switch (kind) {
    case requestKind::add:
        return link->add(name, map);
    case requestKind::remove:
        return link->remove(name, map);
    case requestKind::get:
        return link->get(name, map);
    case requestKind::set:
        return link->set(name, map);
    case requestKind::getList:
        return link->getList(name, map, list);
    case requestKind::setList:
        return link->setList(name, map, list);
    }
    return false;
}

bool comManager::readModel(requestKind kind, const QString &name, QVariantMap &map)
{
    if (!m_hubData)
        return false;
    if (kind == requestKind::get)
        return m_hubData->get(name, map);
    if (kind != requestKind::getList)
        return false;
    QVariantMap keys;
    QList<QVariantMap> rows;
    // An empty answer has no first row to give.
    if (!m_hubData->getList(name, keys, rows) || rows.isEmpty())
        return false;
    map = rows.first();
    return true;
}

bool comManager::readModelList(
    requestKind kind, const QString &name, QVariantMap &map, QList<QVariantMap> &list)
{
    if (!m_hubData)
        return false;
    if (kind == requestKind::get) {
        QVariantMap record = map;
        if (!m_hubData->get(name, record))
            return false;
        list.append(record);
        return true;
    }
    return kind == requestKind::getList && m_hubData->getList(name, map, list);
}

bool comManager::writeModel(requestKind kind, const QString &name, QVariantMap &map)
{
    if (!m_hubData)
        return false;
    switch (kind) {
    case requestKind::add:
        return m_hubData->add(name, map);
    case requestKind::remove:
        return m_hubData->remove(name, map);
    case requestKind::set:
        return m_hubRx->rx(name, map);
    case requestKind::setList: {
        QVariantMap keys;
        QList<QVariantMap> rows{map};
        return m_hubData->setList(name, keys, rows);
    }
    default:
        return false;
    }
}

bool comManager::writeModelList(
    requestKind kind, const QString &name, QVariantMap &map, QList<QVariantMap> &list)
{
    if (!m_hubData || kind != requestKind::setList)
        return false;
    if (name == QLatin1String("ntf_DevLabel")) {
        m_hubObserver->notify(name, list);
        return true;
    }
    return m_hubData->setList(name, map, list);
}

bool comManager::sendReport(const QString &name, const QList<QVariantMap> &list)
{
    if (m_aborting && !list.isEmpty()
        && list.first().value(QStringLiteral("result")).toInt()
            == qint32(code(resultCode::aborted)))
        m_abortReported = true;
    return m_hubReports && m_hubReports->rxList(name, list);
}

bool comManager::canTakeOverScene(const QString &cmd)
{
    const auto follower = sceneFollowers().constFind(cmd);
    if (follower == sceneFollowers().constEnd())
        return true;
    const std::unique_ptr<comSequencer> operation
        = m_factory.createComSequencer(requestKind::set, follower.value(), this);
    return operation && operation->canTakeOver();
}

deviceStatus comManager::getDevStatus() const
{
    QMutexLocker locker(&m_statusMutex);
    return m_devStatus;
}

bool comManager::getConnectionInfo(QString &pcIpAddr, QString &pcMacAddr, QString &devIpAddr,
    QString &devMacAddr, int &devTcpTxPort) const
{
    QMutexLocker locker(&m_statusMutex);
    pcIpAddr = m_pcIpAddr;
    pcMacAddr = m_pcMacAddr;
    devIpAddr = m_devIpAddr;
    devMacAddr = m_devMacAddr;
    devTcpTxPort = m_devTcpTxPort;
    return true;
}

bool comManager::storeConnectionInfo(const QString &pcIpAddr, const QString &pcMacAddr,
    const QString &devIpAddr, const QString &devMacAddr, int devTcpTxPort)
{
    {
        QMutexLocker locker(&m_statusMutex);
        if (m_devStatus == deviceStatus::online)
            return false;
        m_pcIpAddr = pcIpAddr;
        m_pcMacAddr = pcMacAddr;
        m_devIpAddr = devIpAddr;
        m_devMacAddr = devMacAddr;
        m_devTcpTxPort = devTcpTxPort;
    }
    if (setDevStatus(deviceStatus::offline))
        reportDevStatus();
    return true;
}

bool comManager::clearConnectionInfo()
{
    {
        QMutexLocker locker(&m_statusMutex);
        m_pcIpAddr.clear();
        m_pcMacAddr.clear();
        m_devIpAddr.clear();
        m_devMacAddr.clear();
    }
    if (setDevStatus(deviceStatus::none))
        reportDevStatus();
    return true;
}

bool comManager::setOnline(bool online)
{
    if (setDevStatus(online ? deviceStatus::online : deviceStatus::offline))
        reportDevStatus();
    return true;
}

int comManager::getUdpPort()
{
    IData *link = m_deviceLink;
    QVariantMap answer;
    if (!link || !link->get(QStringLiteral("cmd_UDPPort"), answer)
        || !answer.contains(QStringLiteral("no")))
        return 0;
    return answer.value(QStringLiteral("no")).toInt();
}

QList<QVariantMap> comManager::meterCancellations() const
{
    return m_hubReports ? m_hubReports->meterCancellations() : QList<QVariantMap>();
}

linkState comManager::tcpLinkState() const
{
    return m_translator ? m_translator->connectionState() : linkState::down;
}

bool comManager::setDevStatus(deviceStatus status)
{
    QMutexLocker locker(&m_statusMutex);
    const bool changed = m_devStatus != status;
    m_devStatus = status;
    return changed;
}

void comManager::reportDevStatus()
{
    QVariantMap map;
    {
        QMutexLocker locker(&m_statusMutex);
        map.insert(QStringLiteral("devStatus"), code(m_devStatus));
        map.insert(QStringLiteral("pcIpAddr"), m_pcIpAddr);
        map.insert(QStringLiteral("pcMacAddr"), m_pcMacAddr);
        map.insert(QStringLiteral("devIpAddr"), m_devIpAddr);
        map.insert(QStringLiteral("devMacAddr"), m_devMacAddr);
        map.insert(QStringLiteral("devTcpTxPort"), m_devTcpTxPort);
    }
    sendReport(QStringLiteral("ntf_DevStatus"), {map});
}
