/*
 * Builds test inputs with the codec's own encoders: a command message around raw block bytes, one
 * transport packet without framing, a SLIP-framed body, and a whole message cut into framed
 * packets. Receiver::feed runs one read through the packet de-framer and then the message builder,
 * adding to the acknowledgement and chunk counters held in its fields.
 */
#include "codecHelpers.h"

#include "protocol/txCommandData.h"
#include "protocol/txPacketData.h"

QByteArray commandMessage(quint16 seq, quint16 category, quint16 command, quint16 blockCount,
    const QByteArray &blocks, quint16 addressCode)
{
    TxCommandData message;
    message.build(
        seq, 1, addressCode, category, command, blockCount, ProByteArray::fromByteArray(blocks));
    return message.message().toByteArray();
}

QByteArray transportPacket(quint16 seq, quint32 total, quint32 offset, const QByteArray &chunk,
    const protocol::PacketAddress &source)
{
    txPacketData packet;
    packet.build(false, protocol::kBroadcastAddress, source, seq, total, offset,
        reinterpret_cast<const quint8 *>(chunk.constData()), quint16(chunk.size()));
    // The built packet comes back already framed; decoding it here strips delimiters and escapes,
    // so callers get the bare packet and can wrap it again with slipFrame or append bytes to it.
    ProByteArray body = ProByteArray::fromByteArray(packet.frame().toByteArray());
    body.slipDecode();
    return body.toByteArray();
}

QByteArray slipFrame(const QByteArray &body)
{
    ProByteArray frame = ProByteArray::fromByteArray(body);
    frame.slipEncode();
    return frame.toByteArray();
}

QByteArray wireBytes(const QByteArray &message, quint16 seq)
{
    TxPacketList packets;
    buildPackets(ProByteArray::fromByteArray(message), seq, protocol::kBroadcastAddress,
        protocol::kBroadcastAddress, packets);
    QByteArray wire;
    for (const auto &packet : packets)
        wire += packet->frame().toByteArray();
    return wire;
}

int Receiver::feed(const QByteArray &bytes)
{
    PacketList received;
    // Every read is filed under one fixed peer name, so partial frames carry over between feeds;
    // emptyFrames counts acknowledgements across all feeds, not per call.
    packets.deframe(QStringLiteral("127.0.0.1"), bytes, received, &emptyFrames);
    return messages.build(received, commands, &chunksToAck);
}
