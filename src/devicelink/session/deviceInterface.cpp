/*
 * Runs the one TCP session with the device. `send` builds a message under the next seq, queues it
 * as chunks, sends the first chunk and, for a watched message, registers a reply watch under that
 * seq. Each acknowledgement that `slotTcpRx` deframes releases one more chunk. Decoded commands
 * with an odd address code are replies that release their watch; all other commands are
 * notifications. The tick timer counts the watches down, hands on a substitute reply for each one
 * that expires, and sends the keep-alive. The receive lock is taken before the watch and send
 * locks.
 */
#include "session/deviceInterface.h"

#include "deviceCatalogue.h"
#include "protocol/packetData.h"
#include "protocol/parameterData.h"
#include "protocol/txCommandData.h"
#include "session/rcvMessageContainer.h"
#include "session/tcpClient.h"

#include "logging.h"
#include "wakeTimer.h"

#include <array>

namespace {

// Indexed by `AddressIndex`; entry 3 is `kSilentAddressCode`, the one code whose messages never
// get a watch.
constexpr std::array<quint16, 6> kAddressCodes = {0x8010, 0x8012, 0x8000, 0x0000, 0x8002, 0x8020};
constexpr quint16 kSilentAddressCode = 0x0000;
constexpr quint8 kMessageFormat = 1;
constexpr quint16 kFileCategory = 0x02;
constexpr quint16 kSessionCategory = 0x00;
constexpr quint16 kFileSyncCommand = 5;
constexpr deviceMessage kKeepAlive{0xF0, 5};
// With nothing sent in between, the keep-alive goes out on every second tick, because every chunk
// sent resets the count to 0.
constexpr int kKeepAliveIdleTicks = 2;
const QByteArray kAck = QByteArrayLiteral("\xC0\xC0");

} // namespace

deviceInterface::deviceInterface(
    TcpClient *client, IDeviceRx *receiver, const Timing &timing, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_receiver(receiver)
    , m_tickTimer(new wakeTimer(timing.sessionTickMs, this))
    , m_replyWatchTicks(timing.replyWatchTicks)
    , m_fileReplyWatchTicks(timing.fileReplyWatchTicks)
{
    // Without a client or receiver the link signals stay unwired, but the tick still runs whenever
    // something wakes it.
    if (!m_client || !m_receiver)
        qCDebug(lcDeviceLink).noquote()
            << "deviceInterface::deviceInterface() create TcpClient or sequenceManager error";
    else {
        connect(m_client, &TcpClient::signalDisconnected, this, &deviceInterface::slotLinkLost);
        connect(m_client, &TcpClient::signalConnected, m_tickTimer, &wakeTimer::wake);
    }
    connect(m_tickTimer, &wakeTimer::timeout, this, &deviceInterface::evtTimeout);
}

deviceInterface::~deviceInterface()
{
    // The tick stops before `close`, so no expiry runs while the session is torn down.
    m_tickTimer->sleep();
    close();
}

bool deviceInterface::open(const QHostAddress &pcAddress, const QString &,
    const QHostAddress &deviceAddress, const QString &, quint16 port)
{
    if (!m_client || pcAddress.isNull() || deviceAddress.isNull())
        return false;
    if (!m_client->connectTo(deviceAddress, port))
        return false;
    {
        QMutexLocker lock(&m_receiveMutex);
        m_pcAddress = pcAddress;
        m_deviceAddress = deviceAddress;
        m_peerKey = deviceAddress.toString();
        // Packet addresses restart at the broadcast address on every open; `close` zeroes them
        // instead.
        m_sourceAddress = protocol::kBroadcastAddress;
        m_destinationAddress = protocol::kBroadcastAddress;
        // A partial frame or message of an earlier connection would swallow
        // the first reply of this one.
        clearBuilders();
    }
    // Re-opening after the device dropped the link must not process every
    // read twice.
    connect(
        m_client, &TcpClient::signalRx, this, &deviceInterface::slotTcpRx, Qt::UniqueConnection);
    return true;
}

bool deviceInterface::close()
{
    if (!m_client)
        return false;
    // The flag is set only for the duration of `disconnectFrom`, so `slotLinkLost` skips the
    // substitute replies only for a disconnect signal delivered during that call.
    m_closing = true;
    const bool closed = m_client->disconnectFrom();
    m_closing = false;
    // On failure the queue, the watches, the addresses and the received-data connection all stay
    // as they were.
    if (!closed)
        return false;
    disconnect(m_client, &TcpClient::signalRx, this, &deviceInterface::slotTcpRx);
    clearQueue();
    {
        QMutexLocker lock(&m_watchMutex);
        m_watches.clear();
    }
    QMutexLocker lock(&m_receiveMutex);
    m_pcAddress.clear();
    m_deviceAddress.clear();
    m_peerKey.clear();
    m_sourceAddress.fill(0);
    m_destinationAddress.fill(0);
    return true;
}

void deviceInterface::setConnected()
{
    // Both fields are atomic because these two calls come from another thread.
    m_connected = 1;
    m_idleTicks = 0;
    m_tickTimer->wake();
}

void deviceInterface::setDisconnected()
{
    m_connected = 0;
    m_idleTicks = 0;
}

// Nothing sent meanwhile can be answered any more: a file write would
// otherwise hold the worker for its whole watch, and every exchange queued
// behind it would start on a dead link. Our own close forgets the watches
// silently.
void deviceInterface::slotLinkLost()
{
    {
        QMutexLocker lock(&m_receiveMutex);
        clearBuilders();
    }
    if (m_closing)
        return;
    clearQueue();
    endAllWatches();
}

void deviceInterface::clearBuilders()
{
    m_packetBuilder.clearAll();
    m_messageBuilder.clearAll();
}

int deviceInterface::watchCount() const
{
    QMutexLocker lock(&m_watchMutex);
    return int(m_watches.size());
}

int deviceInterface::queuedPackets() const
{
    QMutexLocker lock(&m_sendMutex);
    return m_sendQueue.remaining();
}

bool deviceInterface::send(deviceMessage message, int index, const ParameterDatas *blocks,
    int count, bool watched, quint16 *usedSeq)
{
    const quint16 seq = m_seqCounter;
    if (usedSeq)
        *usedSeq = seq;
    // A list write of an empty list goes out as a message without blocks.
    const bool known
        = index >= 0 && index < int(kAddressCodes.size()) && count >= 0 && count <= 0xFFFF;
    const quint16 addressCode = known ? kAddressCodes[size_t(index)] : kSilentAddressCode;
    TxCommandData bytes;
    const bool built = known
        && bytes.build(
            seq, kMessageFormat, addressCode, message.category, message.command, blocks, count);
    // The watch depends on `built`, not on `sent`, so a message whose first chunk did not go out
    // still gets a watch and later its substitute replies. The watch is added after the first
    // chunk, so that chunk's `restartWatch` finds nothing, and the watch begins at its full length
    // anyway.
    const bool sent = built && queueMessage(bytes.takeMessage(), seq) && sendNextChunk();
    // A message that awaits no reply gets no watch: it would never be released.
    if (built && watched && addressCode != kSilentAddressCode)
        watchReply(seq, message.category, message.command, count);
    m_seqCounter = quint16(seq + 1);
    return sent;
}

bool deviceInterface::sendKeepAlive()
{
    const ParameterDatas empty;
    return send(kKeepAlive, AddressRead, empty, false);
}

bool deviceInterface::queueMessage(ProByteArray message, quint16 seq)
{
    QMutexLocker lock(&m_sendMutex);
    // A new message discards the unsent chunks of the previous one.
    m_sendQueue.reset(std::move(message), seq);
    return true;
}

bool deviceInterface::sendNextChunk()
{
    txPacketData packet;
    {
        QMutexLocker lock(&m_sendMutex);
        // False once every chunk is out, so an acknowledgement after the last chunk sends nothing.
        if (!m_sendQueue.next(packet, m_destinationAddress, m_sourceAddress))
            return false;
    }
    m_idleTicks = 0;
    // A multi-chunk message's watch measures the time since its latest chunk, not since the
    // message began.
    restartWatch(packet.seq());
    const QByteArray frame = packet.frame().toByteArray();
    qCDebug(lcDeviceLinkWire).noquote() << "tcp tx" << frame.toHex(' ');
    // The chunk has already left the queue even when the client is missing or its send fails.
    return m_client && m_client->send(frame);
}

bool deviceInterface::sendAck()
{
    return m_client && m_client->send(kAck);
}

void deviceInterface::clearQueue()
{
    QMutexLocker lock(&m_sendMutex);
    m_sendQueue.clear();
}

void deviceInterface::watchReply(quint16 seq, quint16 category, quint16 command, int expected)
{
    auto watch = std::make_unique<timeOutCheckInfo>();
    const bool file = category == kFileCategory
        || (category == kSessionCategory && command == kFileSyncCommand);
    watch->initial = file ? m_fileReplyWatchTicks : m_replyWatchTicks;
    watch->remaining = watch->initial;
    // With `count` 0 (an empty list write) `expected` is 0: one expiry or one reply still ends the
    // watch, but `endAllWatches` hands on nothing for it.
    watch->expected = expected;
    watch->category = category;
    watch->command = command;
    {
        QMutexLocker lock(&m_watchMutex);
        // Only after the counter wrapped can a watch still sit under this seq.
        m_watches[seq] = std::move(watch);
    }
    // Woken even when the link is down, so that the watch is still counted down.
    m_tickTimer->wake();
}

void deviceInterface::forgetWatch(quint16 seq)
{
    QMutexLocker lock(&m_watchMutex);
    m_watches.erase(seq);
}

void deviceInterface::restartWatch(quint16 seq)
{
    QMutexLocker lock(&m_watchMutex);
    const auto it = m_watches.find(seq);
    if (it != m_watches.end())
        it->second->remaining = it->second->initial;
}

void deviceInterface::evtTimeout()
{
    {
        QMutexLocker lock(&m_watchMutex);
        if (!m_watches.empty())
            checkTimeouts();
    }
    keepAlive();
    // Reply watches and the keep-alive are all the tick is for.
    if (m_connected != 1 && watchCount() == 0)
        m_tickTimer->sleep();
}

bool deviceInterface::isTicking() const
{
    return m_tickTimer->isActive();
}

void deviceInterface::checkTimeouts()
{
    for (auto it = m_watches.begin(); it != m_watches.end();) {
        // The count drops before the test, so a watch with `initial` 3 expires on the third tick
        // after its last restart.
        if (--it->second->remaining <= 0)
            it = expireWatch(it);
        else
            ++it;
    }
}

deviceInterface::Watches::iterator deviceInterface::expireWatch(Watches::iterator watch)
{
    timeOutCheckInfo &info = *watch->second;
    dispatchTimeout(watch->first, info);
    // Each expiry stands for one missing reply: a watch awaiting 3 replies hands on three
    // substitutes, one watch period apart, before it is erased.
    if (--info.expected > 0) {
        info.remaining = info.initial;
        return std::next(watch);
    }
    // `erase` returns the next element, which keeps the loop in `checkTimeouts` valid.
    return m_watches.erase(watch);
}

void deviceInterface::dispatchTimeout(quint16 seq, const timeOutCheckInfo &info)
{
    CommandData reply;
    reply.timedOut = 1;
    // Odd like a real reply's address code. The single parameter carries the failed result code.
    reply.addressCode = 1;
    reply.category = info.category;
    reply.command = info.command;
    reply.seq = seq;
    auto parameter = std::make_unique<ParameterData>();
    // If the parameter cannot be set, no substitute goes out, yet the watch still counts this
    // reply as gone.
    if (parameter->setU32(code(resultCode::failed))) {
        reply.parameters.append(parameter.release());
        dispatchReply(reply);
    }
}

// One substitute for every reply a watch still awaits, as if each had expired.
void deviceInterface::endAllWatches()
{
    QMutexLocker lock(&m_watchMutex);
    // The receiver is called while the watch lock is held.
    for (const auto &[seq, info] : m_watches) {
        for (int i = 0; i < info->expected; ++i)
            dispatchTimeout(seq, *info);
    }
    m_watches.clear();
}

void deviceInterface::onReplyReceived(quint16 seq)
{
    QMutexLocker lock(&m_watchMutex);
    const auto it = m_watches.find(seq);
    if (it == m_watches.end())
        return;
    // A reply counts for one block, like an expiry, and restarts the wait for the rest.
    if (--it->second->expected > 0)
        it->second->remaining = it->second->initial;
    else
        m_watches.erase(it);
}

void deviceInterface::keepAlive()
{
    if (m_connected != 1)
        return;
    // Counted before the test, so the first idle tick only raises the count to 1.
    if (++m_idleTicks < kKeepAliveIdleTicks)
        return;
    // While a chunked message waits for acknowledgements the link is not idle,
    // and a new message would discard its chunks.
    if (queuedPackets() > 0)
        return;
    sendKeepAlive();
}

void deviceInterface::slotTcpRx(const QByteArray &bytes)
{
    QMutexLocker lock(&m_receiveMutex);
    qCDebug(lcDeviceLinkWire).noquote() << "tcp rx" << bytes.toHex(' ');
    PacketList packets;
    int acks = 0;
    m_packetBuilder.deframe(m_peerKey, bytes, packets, &acks);
    // Each acknowledgement releases exactly one further chunk.
    for (int i = 0; i < acks; ++i)
        sendNextChunk();
    CommandList commands;
    int chunksToAck = 0;
    m_messageBuilder.build(packets, commands, &chunksToAck);
    // Any number of received chunks that need acknowledging gets one acknowledgement per read.
    if (chunksToAck != 0)
        sendAck();
    for (const auto &command : commands) {
        // The low bit of the address code tells a reply from a notification.
        if (command->addressCode & 1) {
            onReplyReceived(command->seq);
            dispatchReply(*command);
        } else {
            dispatchNotification(*command);
        }
    }
}

void deviceInterface::dispatchReply(const CommandData &command)
{
    deliver(command, deviceCatalogue::replyId(command.category, command.command), command.timedOut);
}

void deviceInterface::dispatchNotification(const CommandData &command)
{
    deliver(command, deviceCatalogue::notificationId(command.category, command.command), 0);
}

void deviceInterface::deliver(const CommandData &command, receivedId id, quint8 timedOut)
{
    // A message whose (category, command) has no received id is dropped, as is everything when
    // there is no receiver.
    if (id == receivedId::none || !m_receiver)
        return;
    auto message = std::make_unique<rcvMessageContainer>();
    // If copying the parameters fails, the message is dropped and the container is freed here.
    if (!command.parameters.copyTo(message->parameters))
        return;
    message->timedOut = timedOut;
    message->kind = 1;
    message->id = id;
    message->seq = command.seq;
    m_receiver->rx(message.release());
}
