#include "meters/udpAnalyzer.h"

#include "interfaces.h"
#include "logging.h"
#include "mapGetters.h"
#include "meters/notify_meter.h"
#include "session/cmndContainer.h"
#include "session/udpReceiver.h"


namespace {

const QString kOpenSocket = QStringLiteral("cmd_OpenSocket");
const QString kCloseSocket = QStringLiteral("cmd_CloseSocket");
constexpr quint16 kMeterCategory = 0x03;
constexpr quint16 kMeterCommand = 0;

} // namespace

udpAnalyzer::udpAnalyzer(IModuleNotify *notify, const Timing &timing, QObject *parent)
    : QThread(parent)
    , m_notify(notify)
    , m_meterDecoder(std::make_unique<notify_meter>(notify))
    , m_tick(wakeTimer::form::immediate, 0)
    , m_portWaitMs(timing.udpPortWaitMs)
{
    // The passes belong to the worker; a wake before the thread runs waits
    // for its event loop.
    m_tick.moveToThread(this);
    connect(
        &m_tick, &wakeTimer::timeout, this, &udpAnalyzer::monitoringTimer, Qt::DirectConnection);
    if (!m_notify) {
        qCDebug(lcDeviceLink).noquote()
            << "udpAnalyzer::udpAnalyzer() IModuleNotify* pIRxNotify is NULL";
        return;
    }
    start(QThread::InheritPriority);
}

udpAnalyzer::~udpAnalyzer()
{
    quit();
    wait();
    // The thread checker does not see the wait as a join: the worker's last
    // step in run() releases this lock, so taking it here orders everything
    // the worker did before the memory goes (an analyzer on the stack is
    // followed by whatever the caller puts there next).
    std::unique_lock<std::mutex> lock(m_requestMutex);
}

bool udpAnalyzer::queueSocketRequest(cmndContainer *request)
{
    if (!request)
        return false;
    QString pcText, deviceText;
    {
        QMutexLocker lock(&m_addressMutex);
        pcText = m_pcAddress.toString();
        deviceText = m_deviceAddress.toString();
    }
    std::unique_lock<std::mutex> lock(m_requestMutex);
    if (!m_pendingRequest || m_pendingRequest->name == request->name) {
        m_pendingRequest.reset(request);
        m_tick.wake();
        return true;
    }
    if (request->name == kCloseSocket) {
        // An open not yet applied and its close cancel each other.
        m_pendingRequest.reset();
        m_openDone.notify_all();
        delete request;
        return true;
    }
    // An open after a pending close: the binding we already hold cancels the
    // close. With nothing bound the close has nothing to release, and refusing
    // the open would fail a connection for no reason (this happens when the
    // link drops after its open was cancelled).
    if (pcText.isEmpty()) {
        m_pendingRequest.reset(request);
        m_tick.wake();
        return true;
    }
    QString pc, device;
    if (getMapString(pc, request->parameters, "pcIpAddr")
        && getMapString(device, request->parameters, "devIpAddr") && pc == pcText
        && device == deviceText) {
        m_pendingRequest.reset();
        delete request;
        return true;
    }
    return false;
}

bool udpAnalyzer::getUdpPort(QVariantMap &map)
{
    {
        const auto deadline
            = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_portWaitMs);
        std::unique_lock<std::mutex> lock(m_requestMutex);
        while (opening()) {
            if (m_openDone.wait_until(lock, deadline) == std::cv_status::timeout)
                break;
        }
    }
    map.insert(QStringLiteral("no"), int(m_boundPort.load()));
    return true;
}

// Under the request lock.
bool udpAnalyzer::opening() const
{
    return m_openRunning || (m_pendingRequest && m_pendingRequest->name == kOpenSocket);
}

int udpAnalyzer::bindCount() const
{
    return m_bindCount.load();
}

void udpAnalyzer::run()
{
    qCDebug(lcDeviceLink).noquote()
        << QStringLiteral(">> udpAnalyzer::run() start monitoring thread[%1]")
               .arg(quintptr(QThread::currentThreadId()));
    UdpReceiver receiver;
    {
        QMutexLocker lock(&m_addressMutex);
        m_receiver = &receiver;
    }
    connect(&receiver, &UdpReceiver::signalRx, this, &udpAnalyzer::slotUdpMessage,
        Qt::DirectConnection);
    exec();
    m_tick.sleep();

    receiver.close();
    m_boundPort.store(0);
    {
        QMutexLocker lock(&m_addressMutex);
        m_receiver = nullptr;
        m_pcAddress.clear();
        m_deviceAddress.clear();
    }
    qCDebug(lcDeviceLink).noquote() << ">> udpAnalyzer::run() close monitoring thread";
    std::unique_lock<std::mutex> lock(m_requestMutex);
    m_pendingRequest.reset();
    m_openDone.notify_all();
}

// An open then a close queued before the pass took either have cancelled
// each other, so nothing was bound and nothing is closed.
void udpAnalyzer::monitoringTimer()
{
    std::unique_ptr<cmndContainer> request;
    {
        std::unique_lock<std::mutex> lock(m_requestMutex);
        request = std::move(m_pendingRequest);
        m_openRunning = request && request->name == kOpenSocket;
    }
    if (request && request->type == requestType::socketInitialize) {
        emit signalRequestTaken(request->name);
        if (request->name == kOpenSocket)
            openSocket(*request);
        else
            closeSocket();
    }
    if (request) {
        std::unique_lock<std::mutex> lock(m_requestMutex);
        m_openRunning = false;
        m_openDone.notify_all();
    }
}

void udpAnalyzer::openSocket(const cmndContainer &request)
{
    QString pcText, pcMac, deviceText, deviceMac;
    const QVariantMap &map = request.parameters;
    if (!getMapString(pcText, map, "pcIpAddr") || !getMapString(pcMac, map, "pcMacAddr")
        || !getMapString(deviceText, map, "devIpAddr")
        || !getMapString(deviceMac, map, "devMacAddr"))
        return;
    const QHostAddress pc(pcText);
    const QHostAddress device(deviceText);
    // A socket that is bound cannot take a second binding; the first stays.
    if (pc.isNull() || device.isNull() || !m_receiver || m_receiver->isBound())
        return;
    {
        QMutexLocker lock(&m_addressMutex);
        m_pcAddress = pc;
        m_deviceAddress = device;
    }
    // The search may try thousands of ports: no lock is held meanwhile, so
    // the front end's calls never wait for it.
    for (quint32 port = kFirstPort; port <= kLastPort; ++port) {
        emit signalTryingPort(quint16(port));
        if (m_receiver->bind(pc, quint16(port))) {
            m_boundPort.store(quint16(port));
            ++m_bindCount;
            return;
        }
    }
    QMutexLocker lock(&m_addressMutex);
    m_pcAddress.clear();
    m_deviceAddress.clear();
}

void udpAnalyzer::closeSocket()
{
    if (m_receiver)
        m_receiver->close();
    m_boundPort.store(0);
    {
        QMutexLocker lock(&m_addressMutex);
        m_pcAddress.clear();
        m_deviceAddress.clear();
    }
    // A partial frame or message of this binding must not spoil the next one.
    m_packetBuilder.clearAll();
    m_messageBuilder.clearAll();
}

// Read where it arrives: the receiver hands datagrams out in this thread,
// from the event loop and never inside a pass, and the device streams meters
// several times a second, each of which would otherwise cost a posted pass.
void udpAnalyzer::slotUdpMessage(const QHostAddress &sender, const QByteArray &datagram, int)
{
    QString peer;
    {
        QMutexLocker lock(&m_addressMutex);
        // Only the device's meters are taken: a sender that merely uses our
        // own port number may be anyone on the network.
        if (m_deviceAddress.isNull()
            || !sender.isEqual(m_deviceAddress, QHostAddress::ConvertV4MappedToIPv4))
            return;
        peer = m_deviceAddress.toString();
    }
    qCDebug(lcDeviceLinkWire).noquote() << "udp rx" << datagram.toHex(' ');
    PacketList packets;
    m_packetBuilder.deframe(peer, datagram, packets, nullptr);
    CommandList blocks;
    m_messageBuilder.build(packets, blocks, nullptr);
    QList<QVariantMap> meters;
    bool decoded = false;
    for (const std::unique_ptr<CommandData> &block : blocks) {
        if (block->category == kMeterCategory && block->command == kMeterCommand)
            decoded = m_meterDecoder->decode(block->parameters, meters) || decoded;
    }
    if (decoded)
        m_meterDecoder->report(meters);
}
