/*
 * Runs one TCP link with the PC. Raw bytes become frames, frames become packets, and packets are
 * reassembled into messages. The handler table answers each message block, applying any planned
 * fault. Replies and notifications are encoded into frames and queued; pump sends one frame at a
 * time and waits for the PC's acknowledgement before each further chunk of the same message.
 * Handlers reach the link through note, notifyAfterReply and the restart flag, which answer
 * gathers afresh for every block, and m_finished makes the close path run once however the link
 * ends.
 */
#include "device/linkSession.h"

#include "codec/wire.h"
#include "device/deviceState.h"
#include "device/resultCodes.h"
#include "device/trafficLog.h"

#include <QNetworkProxy>
#include <QTimer>

#include <utility>

#include <sys/socket.h>

namespace devsim {

namespace {

constexpr quint16 kSilentWrite = 0x0000;
// As large a request as the PC sends: a program image of the largest size
// with its path and headers.
constexpr quint32 kMaxRequestBytes = 64u * 1024 * 1024 + 64 * 1024;
// Address code of messages the device sends unasked; replies instead set bit 0 of the request's
// code.
constexpr quint16 kNotificationAddress = 0x8000;
// Bytes put before a reply's first frame by the Garbage fault.
const QByteArray kGarbage = QByteArrayLiteral("\x41\x42\x43");

QString faultNote(const Fault &fault)
{
    return QStringLiteral("fault ") + Fault::kindName(fault.kind);
}

} // namespace

// The session takes the socket as a child, so the socket goes with it.
LinkSession::LinkSession(QTcpSocket *socket, const SimulatorParts &parts, QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_parts(parts)
    , m_reassembler(kMaxRequestBytes)
    , m_meters(parts.device, parts.log, this)
{
    socket->setParent(this);
    // Like the server it came from: the simulated device is never behind a proxy.
    socket->setProxy(QNetworkProxy::NoProxy);
    connect(socket, &QTcpSocket::readyRead, this, &LinkSession::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &LinkSession::onDisconnected);
    m_parts.log.addNote(LogEntry::Event,
        QStringLiteral("link opened from %1:%2")
            .arg(socket->peerAddress().toString())
            .arg(socket->peerPort()));
}

// Cuts the socket's signals to this session so that the socket, deleted afterwards as a child,
// cannot call onDisconnected on a half-destroyed object.
LinkSession::~LinkSession()
{
    if (m_socket)
        m_socket->disconnect(this);
}

// Every send path checks this, so nothing is written after a close.
bool LinkSession::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// Both streamers learn the port, so that lingering streams follow the PC to
// its latest link whichever way the flag stands.
void LinkSession::announceMeterPort(quint16 port)
{
    // Without a socket the target address is a null QHostAddress.
    const QHostAddress peer = m_socket ? m_socket->peerAddress() : QHostAddress();
    m_meters.setTarget(peer, port);
    m_parts.deviceMeters.setTarget(peer, port);
}

void LinkSession::subscribeMeters(quint16 mem, quint32 cpt, quint32 timeMs, quint32 cycleMs)
{
    // With lingering meters on, subscriptions go to the device-wide streamer; otherwise they go to
    // this link's own, which onDisconnected stops.
    MeterStreamer &meters = m_parts.device.lingeringMeters ? m_parts.deviceMeters : m_meters;
    meters.subscribe(mem, cpt, timeMs, cycleMs);
}

bool LinkSession::sendNotification(quint16 category, quint16 command, const ParamList &params)
{
    // On a closed link the notification is dropped, not queued.
    if (!isOpen())
        return false;
    Message message;
    // Notifications use their own sequence counter; replies copy the request's number instead.
    message.seq = m_notificationSeq++;
    message.addressCode = kNotificationAddress;
    message.category = category;
    message.command = command;
    message.blocks.append(params);
    enqueue(outgoing(message));
    return true;
}

void LinkSession::releaseHeld()
{
    // std::exchange empties m_held before the loop, so each held reply is queued once, in the
    // order it was held.
    for (const Outgoing &held : std::exchange(m_held, {}))
        enqueue(held);
}

void LinkSession::drop()
{
    // A graceful close: onDisconnected follows from the socket's disconnected signal.
    if (m_socket)
        m_socket->disconnectFromHost();
}

void LinkSession::onDisconnected()
{
    // closeAbruptly calls this directly and the socket may still emit disconnected afterwards, so
    // only the first call counts.
    if (m_finished)
        return;
    m_finished = true;
    m_meters.stop();
    m_parts.log.addNote(LogEntry::Event, QStringLiteral("link closed"));
    emit finished(this);
}

void LinkSession::onReadyRead()
{
    const QByteArray bytes = m_socket->readAll();
    const QList<Deframer::Item> items = m_deframer.feed(bytes);
    if (const int skipped = m_deframer.takeSkipped())
        m_parts.log.addNote(
            LogEntry::Error, QStringLiteral("%1 byte(s) outside any frame skipped").arg(skipped));
    QList<QByteArray> completed;
    bool ackDue = false;
    int ackDelayMs = 0;
    // Acknowledgements are handled at once so a waiting send can go on; completed messages are
    // answered only after the whole read is taken.
    for (const Deframer::Item &item : items) {
        switch (item.kind) {
        case Deframer::Item::Ack:
            onAck();
            break;
        case Deframer::Item::Body:
            takePacket(item.body, completed, ackDue, ackDelayMs);
            // A first-chunk fault closed the link, so the rest of this read is ignored.
            if (m_finished)
                return;
            break;
        case Deframer::Item::BadFrame:
            m_parts.log.addNote(LogEntry::Error, QStringLiteral("frame dropped: ") + item.error);
            break;
        }
    }
    // At most one acknowledgement goes out per read, however many chunks arrived, delayed by the
    // longest planned delay among them; sent undelayed, it precedes the replies to messages
    // completed in this read.
    if (ackDue) {
        if (ackDelayMs > 0)
            QTimer::singleShot(ackDelayMs, this, &LinkSession::sendAck);
        else
            sendAck();
    }
    for (const QByteArray &message : completed)
        takeMessage(message);
}

void LinkSession::takePacket(
    const QByteArray &body, QList<QByteArray> &completed, bool &ackDue, int &ackDelayMs)
{
    Packet packet;
    QString error;
    // An undecodable packet is logged and dropped without an acknowledgement.
    if (!Packet::decode(body, packet, &error)) {
        m_parts.log.addNote(LogEntry::Error, QStringLiteral("packet dropped: ") + error);
        return;
    }
    const Reassembler::Result result = m_reassembler.add(packet);
    for (const QString &problem : result.problems)
        m_parts.log.addNote(LogEntry::Error, problem);
    if (!result.accepted)
        return;
    const QByteArray head = result.complete ? result.message : m_reassembler.head(packet.seq);
    // Category and command are 16-bit values at byte offsets 5 and 7 of the message head, so at
    // least 9 bytes must be in hand before faults can be looked up.
    const bool known = head.size() >= 9;
    const quint16 category = known ? readU16(head, 5) : 0;
    const quint16 command = known ? readU16(head, 7) : 0;
    // Only the chunk at offset 0 can trigger the first-chunk close.
    if (known && packet.offset == 0 && closesAtFirstChunk(category, command))
        return;
    // Only messages that came in more than one chunk are acknowledged.
    if (result.multiChunk) {
        ackDue = true;
        if (known)
            ackDelayMs = qMax(ackDelayMs, m_parts.faults.ackDelayMs(category, command));
    }
    if (result.complete)
        completed.append(result.message);
}

bool LinkSession::closesAtFirstChunk(quint16 category, quint16 command)
{
    // When a fault is planned for this command's first chunk, the link closes with no reply.
    const std::optional<Fault> fault = m_parts.faults.takeAtFirstChunk(category, command);
    if (!fault)
        return false;
    m_parts.log.addNote(LogEntry::Fault, faultNote(*fault) + QStringLiteral(" at the first chunk"),
        category, command);
    closeAbruptly();
    return true;
}

void LinkSession::closeAbruptly()
{
    // abort discards unsent data; calling onDisconnected here finishes the session before control
    // returns.
    m_socket->abort();
    onDisconnected();
}

void LinkSession::takeMessage(const QByteArray &bytes)
{
    Message message;
    QString error;
    if (!Message::decode(bytes, message, &error)) {
        m_parts.log.addNote(LogEntry::Error, QStringLiteral("message dropped: ") + error);
        return;
    }
    m_parts.log.addMessage(LogEntry::MessageIn, message);
    // A reply from the PC is logged as an error and not answered.
    if (message.isReply()) {
        m_parts.log.addNote(LogEntry::Error, QStringLiteral("the PC sent a reply"),
            message.category, message.command);
        return;
    }
    // Replies kept back by the Late fault go out now, ahead of any reply to this request.
    for (const Outgoing &late : std::exchange(m_late, {}))
        enqueue(late);
    // A write that awaits no reply is taken whole or not at all: one refused
    // block leaves every parameter as it was.
    const bool silent = message.addressCode == kSilentWrite;
    // This copy of the parameters is the undo point for a silent write.
    const ParameterStore before = m_parts.device.parameters;
    m_silentRefused = false;
    for (const ParamList &block : message.blocks) {
        answer(message, block);
        // If a block closed the link, the remaining blocks go unanswered.
        if (!isOpen())
            return;
    }
    if (silent && m_silentRefused) {
        m_parts.device.parameters = before;
        m_parts.log.addNote(LogEntry::Error, QStringLiteral("refused write undone"),
            message.category, message.command);
    }
}

// Gathered while a handler runs; answer sends them once the reply is queued.
void LinkSession::notifyAfterReply(quint16 category, quint16 command, const ParamList &params)
{
    m_afterReply.append({category, command, params});
}

void LinkSession::note(const QString &text)
{
    // Outside answer, the category and command are -1.
    m_parts.log.addNote(LogEntry::Event, text, m_answering ? m_answering->category : -1,
        m_answering ? m_answering->command : -1);
}

void LinkSession::answer(const Message &request, const ParamList &block)
{
    // Clearing per-block state keeps a notification or restart from an earlier block out of this
    // one.
    m_afterReply.clear();
    m_restartAfterReply = false;
    m_answering = &request;
    reply(request, block);
    m_answering = nullptr;
    // The notifications queue behind the reply, so the PC sees the reply first unless a fault kept
    // the reply back.
    const QList<Notification> notifications = std::exchange(m_afterReply, {});
    for (const Notification &n : notifications)
        sendNotification(n.category, n.command, n.params);
}

void LinkSession::reply(const Message &request, const ParamList &block)
{
    // A planned fault is looked up once per block; CloseLink ends the link with no reply.
    const std::optional<Fault> fault = m_parts.faults.take(request.category, request.command);
    if (fault && fault->kind == Fault::CloseLink) {
        m_parts.log.addNote(LogEntry::Fault, faultNote(*fault), request.category, request.command);
        closeAbruptly();
        return;
    }
    ExchangeHandler *handler = m_parts.handlers.find(request.category, request.command);
    ParamList params;
    if (!handler) {
        m_parts.log.addNote(
            LogEntry::Event, QStringLiteral("no such command"), request.category, request.command);
        // An unknown command is answered with kResultUnsupported alone.
        params = {Param::s32(qint32(kResultUnsupported))};
    } else if (fault && fault->kind == Fault::NegativeResult) {
        params = handler->refuse(block, fault->code);
    } else {
        params = handler->handle(block, request.addressCode, *this);
    }
    // A silent write sends nothing back. Its result, the first parameter or 0 when there is none,
    // marks the message refused when negative and is logged in hex. Any requested restart is
    // signalled here, since no reply will carry it.
    if (request.addressCode == kSilentWrite) {
        const qint32 result = params.isEmpty() ? 0 : params.first().toS32();
        m_silentRefused = m_silentRefused || result < 0;
        m_parts.log.addNote(result < 0 ? LogEntry::Error : LogEntry::Event,
            QStringLiteral("taken without a reply, result %1").arg(result, 0, 16), request.category,
            request.command);
        if (std::exchange(m_restartAfterReply, false))
            emit restartRequested();
        return;
    }
    // The faults not handled above change the reply's content or how it is sent.
    if (fault)
        spoil(params, *fault);
    Message reply;
    reply.seq = request.seq;
    // Bit 0 marks the reply, so a read sent as 0x8010 is answered as 0x8011.
    reply.addressCode = request.addressCode | 1;
    reply.category = request.category;
    reply.command = request.command;
    reply.blocks.append(params);
    transmit(reply, fault);
}

void LinkSession::spoil(ParamList &params, const Fault &fault)
{
    // Keeps the type for u8, u16 and s32 and turns any other type into u32, truncating the value
    // to fit.
    auto bumped = [](const Param &param, qint64 value) {
        switch (param.type()) {
        case TypeU8:
            return Param::u8(quint8(value));
        case TypeU16:
            return Param::u16(quint16(value));
        case TypeS32:
            return Param::s32(qint32(value));
        default:
            return Param::u32(quint32(value));
        }
    };
    switch (fault.kind) {
    case Fault::WrongAddress:
        // Bumps the first parameter after the result by one: 5 comes back as 6, and a u8 of 255
        // wraps to 0.
        if (params.size() > 1)
            params[1] = bumped(params[1], params[1].number() + 1);
        break;
    case Fault::ModeValue:
        // An index outside the reply leaves it unchanged.
        if (fault.index >= 0 && fault.index < params.size())
            params[fault.index] = bumped(params[fault.index], fault.value);
        break;
    case Fault::FewParams:
        // Keeps the first count parameters; a negative count leaves none, and a count past the end
        // keeps all.
        params = params.mid(0, qMax(fault.count, 0));
        break;
    case Fault::EmptyParams:
        params.clear();
        break;
    default:
        break;
    }
}

void LinkSession::transmit(const Message &reply, const std::optional<Fault> &fault)
{
    // Any restart the handler asked for rides on this reply.
    Outgoing out = outgoing(reply, fault && fault->kind == Fault::WrongHeaderSum);
    out.restarts = std::exchange(m_restartAfterReply, false);
    if (!fault) {
        enqueue(out);
        return;
    }
    out.note = faultNote(*fault);
    switch (fault->kind) {
    case Fault::Withhold:
        // No frame will carry a withheld reply, so its restart is signalled now.
        m_parts.log.addMessage(LogEntry::Fault, reply, QStringLiteral("reply withheld"));
        if (out.restarts)
            emit restartRequested();
        return;
    case Fault::Delay:
        // After the delay the reply is queued only if the link is still open; otherwise its
        // restart is still signalled.
        QTimer::singleShot(fault->delayMs, this, [this, out] {
            if (isOpen())
                enqueue(out);
            else if (out.restarts)
                emit restartRequested();
        });
        return;
    case Fault::Late:
        // Late replies wait for the next request from the PC.
        m_late.append(out);
        return;
    case Fault::Hold:
        // Held replies wait for releaseHeld.
        m_held.append(out);
        return;
    case Fault::Duplicate:
        // Queued here and again below, so the PC gets the same reply twice.
        enqueue(out);
        break;
    case Fault::Garbage:
        out.prefix = kGarbage;
        break;
    case Fault::SplitFrame:
        out.splitFirst = true;
        break;
    case Fault::DropAfterReply:
        // Closed as the device closes it: what was written goes out first.
        enqueue(out);
        drop();
        return;
    default:
        break;
    }
    enqueue(out);
}

LinkSession::Outgoing LinkSession::outgoing(const Message &message, bool wrongHeaderSum) const
{
    QByteArray bytes = message.encode();
    if (wrongHeaderSum) {
        // Byte 11 is XORed with 0x5A, then the final byte is recomputed as the sum of all bytes
        // before it, so only the altered byte is wrong and the trailing sum still checks.
        bytes[11] = char(bytes[11] ^ 0x5A);
        bytes[bytes.size() - 1] = char(byteSum(bytes, 0, bytes.size() - 1));
    }
    Outgoing out;
    out.frames = framePackets(bytes, message.seq);
    out.message = message;
    return out;
}

void LinkSession::enqueue(const Outgoing &out)
{
    m_queue.append(out);
    pump();
}

void LinkSession::pump()
{
    // Sends until a frame awaits acknowledgement, a split frame's second half is pending, the
    // queue is empty or the link has closed.
    while (!m_awaitingAck && !m_splitPending && !m_queue.isEmpty() && isOpen()) {
        Outgoing &out = m_queue.first();
        // frame and prefix are copies, so they outlive the queue entry removed below.
        const QByteArray frame = out.frames[out.next];
        const bool first = out.next == 0;
        const bool split = first && out.splitFirst;
        QByteArray prefix;
        // The message is logged once, at its first frame, with the chunk count when it has more
        // than one.
        if (first) {
            prefix = out.prefix;
            m_parts.log.addMessage(LogEntry::MessageOut, out.message,
                out.frames.size() > 1
                    ? QStringLiteral("%1 chunks; ").arg(out.frames.size()) + out.note
                    : out.note);
        }
        ++out.next;
        // After a message's last frame the next message may follow at once; after any other frame
        // the loop waits for the PC's acknowledgement.
        if (out.next == out.frames.size()) {
            if (out.restarts)
                emit restartRequested();
            m_queue.removeFirst();
        } else {
            m_awaitingAck = true;
        }
        if (!split) {
            write(prefix + frame);
            continue;
        }
        // A split frame goes out in two writes, the prefix with the first half and the rest after
        // splitFrameGapMs. m_splitPending holds the loop until the timer restarts pump. A 9-byte
        // frame splits into 4 and 5 bytes.
        const int half = frame.size() / 2;
        write(prefix + frame.left(half));
        m_splitPending = true;
        QTimer::singleShot(m_parts.device.splitFrameGapMs, this, [this, rest = frame.mid(half)] {
            write(rest);
            m_splitPending = false;
            pump();
        });
    }
}

void LinkSession::onAck()
{
    // An acknowledgement while none is awaited is logged as surplus and has no effect.
    m_parts.log.addNote(
        LogEntry::AckIn, m_awaitingAck ? QString() : QStringLiteral("surplus, ignored"));
    if (!m_awaitingAck)
        return;
    m_awaitingAck = false;
    pump();
}

void LinkSession::sendAck()
{
    if (!isOpen())
        return;
    m_parts.log.addNote(LogEntry::AckOut, {});
    // An acknowledgement is two frame-end bytes.
    write(QByteArray(2, kFrameEnd));
}

void LinkSession::write(const QByteArray &bytes)
{
    if (!isOpen())
        return;
    // Straight to the socket while nothing waits in Qt's buffer: each chunk of
    // a long message is acknowledged on its own, and the buffered way costs
    // every acknowledgement a pass of the event loop. The rest goes Qt's way.
    qint64 sent = 0;
    if (m_socket->bytesToWrite() == 0) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE and MSG_DONTWAIT keeps the call
        // from blocking; a failed send counts as 0 bytes sent.
        const ssize_t written = ::send(int(m_socket->socketDescriptor()), bytes.constData(),
            size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        sent = written > 0 ? written : 0;
    }
    // QTcpSocket takes whatever the direct send left, or all of it when its buffer was not empty,
    // so bytes keep their order.
    if (sent < bytes.size()) {
        m_socket->write(bytes.constData() + sent, bytes.size() - sent);
        m_socket->flush();
    }
}

} // namespace devsim
