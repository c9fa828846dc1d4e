/*
 * A bare client for the device link over a TCP socket. send encodes a Message, splits it into
 * packets with framePackets, writes the first and queues the rest; each acknowledgement seen in
 * onReadyRead writes the next queued packet. onReadyRead also deframes every read, decodes and
 * reassembles packets into messages queued for next, and answers chunked messages with one
 * acknowledgement per read. Anything that fails to decode goes into problems and the read carries
 * on. The readyRead connection is made in connectTo, so that must come before any send or wait.
 */
#include "rawClient.h"

#include "codec/wire.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QSignalSpy>

using namespace devsim;

bool RawClient::connectTo(quint16 port)
{
    // UniqueConnection keeps a repeated connectTo from connecting the slot a second time.
    connect(&m_socket, &QTcpSocket::readyRead, this, &RawClient::onReadyRead, Qt::UniqueConnection);
    // The PC reaches a device on the LAN directly, never through a proxy.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    m_socket.connectToHost(QHostAddress::LocalHost, port);
    return m_socket.waitForConnected(3000);
}

quint16 RawClient::send(
    quint16 addressCode, quint16 category, quint16 command, const QList<ParamList> &blocks)
{
    Message message;
    message.seq = m_seq++;
    message.addressCode = addressCode;
    message.category = category;
    message.command = command;
    message.blocks = blocks;
    // Only the first packet is written now; onReadyRead writes each next one as an acknowledgement
    // arrives, and this assignment replaces whatever was still queued.
    m_unsent = framePackets(message.encode(), message.seq);
    sendRaw(m_unsent.takeFirst());
    return message.seq;
}

void RawClient::sendRaw(const QByteArray &bytes)
{
    m_socket.write(bytes);
    m_socket.flush();
}

bool RawClient::next(Message &message, int timeoutMs)
{
    if (m_messages.isEmpty()) {
        QSignalSpy spy(this, &RawClient::messageArrived);
        // A timed-out wait can still have left a message queued, so the queue is checked again
        // before failing.
        if (!spy.wait(timeoutMs) && m_messages.isEmpty())
            return false;
    }
    message = m_messages.takeFirst();
    return true;
}

Message RawClient::request(
    quint16 addressCode, quint16 category, quint16 command, const ParamList &params)
{
    send(addressCode, category, command, params);
    Message reply;
    next(reply);
    return reply;
}

bool RawClient::waitForAcks(int count, int timeoutMs)
{
    QSignalSpy spy(this, &RawClient::ackArrived);
    // Each wait is for one more ackArrived; the count, not the signal, decides the result.
    while (acksReceived < count)
        if (!spy.wait(timeoutMs))
            return acksReceived >= count;
    return true;
}

bool RawClient::waitClosed(int timeoutMs)
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        return true;
    QSignalSpy spy(&m_socket, &QTcpSocket::disconnected);
    return spy.wait(timeoutMs) || m_socket.state() == QAbstractSocket::UnconnectedState;
}

void RawClient::onReadyRead()
{
    const QByteArray bytes = m_socket.readAll();
    reads.append(bytes);
    bool ackDue = false;
    int arrived = 0;
    for (const Deframer::Item &item : m_deframer.feed(bytes)) {
        if (item.kind == Deframer::Item::Ack) {
            ++acksReceived;
            if (!m_unsent.isEmpty())
                sendRaw(m_unsent.takeFirst());
            emit ackArrived();
            continue;
        }
        Packet packet;
        QString error;
        if (item.kind == Deframer::Item::BadFrame || !Packet::decode(item.body, packet, &error)) {
            problems << (item.error.isEmpty() ? error : item.error);
            continue;
        }
        const Reassembler::Result result = m_reassembler.add(packet);
        problems << result.problems;
        ackDue = ackDue || (result.accepted && result.multiChunk);
        Message message;
        if (result.complete) {
            if (Message::decode(result.message, message, &error)) {
                m_messages.append(message);
                ++arrived;
            } else {
                problems << error;
            }
        }
    }
    // At most one acknowledgement per read, however many chunks it held, and only for accepted
    // chunks of multi-chunk messages.
    if (ackDue && acknowledgeChunks) {
        ++acksSent;
        sendRaw(QByteArray(2, kFrameEnd));
    }
    if (m_deframer.takeSkipped())
        problems << QStringLiteral("bytes outside frames");
    // Signals go out after the whole read is processed, once per message, so a waiting spy finds
    // the messages already queued.
    for (int i = 0; i < arrived; ++i)
        emit messageArrived();
}
