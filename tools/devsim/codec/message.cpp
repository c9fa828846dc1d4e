/*
 * Encodes and strictly decodes a command message and the transport packet that carries one chunk
 * of it. A message is a 12-byte header with its own sum, then blocks of parameters each closed by
 * a block sum, then a closing sum over everything. framePackets cuts an encoded message into
 * packet bodies and SLIP-frames each one. Every sum is the low byte of a plain byte sum, and every
 * integer is big-endian.
 */
#include "codec/message.h"

#include "codec/wire.h"

namespace devsim {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

QByteArray encodeBlock(const ParamList &params)
{
    QByteArray block;
    appendU16(block, quint16(params.size()));
    for (const Param &param : params)
        param.appendRawTo(block);
    // The block sum covers the u16 count and every parameter byte, which is the range decode
    // checks from blockStart.
    block.append(char(byteSum(block)));
    return block;
}

QByteArray Message::encode() const
{
    QByteArray bytes;
    appendU16(bytes, seq);
    bytes.append(char(format));
    appendU16(bytes, addressCode);
    appendU16(bytes, category);
    appendU16(bytes, command);
    appendU16(bytes, quint16(blocks.size()));
    // The header sum covers bytes 0 to 10, and the closing sum below covers it too. A message with
    // no blocks is 13 bytes, the shortest decode accepts.
    bytes.append(char(byteSum(bytes)));
    for (const ParamList &block : blocks)
        bytes.append(encodeBlock(block));
    bytes.append(char(byteSum(bytes)));
    return bytes;
}

bool Message::decode(const QByteArray &bytes, Message &out, QString *error)
{
    if (bytes.size() < kHeaderSize + 1) {
        setError(error, QStringLiteral("message of %1 bytes is too short").arg(bytes.size()));
        return false;
    }
    if (byteSum(bytes, 0, 11) != quint8(bytes[11])) {
        setError(error, QStringLiteral("wrong header sum"));
        return false;
    }
    // end indexes the closing sum byte, so all blocks and their sums must lie before it.
    const int end = bytes.size() - 1;
    if (byteSum(bytes, 0, end) != quint8(bytes[end])) {
        setError(error, QStringLiteral("wrong message sum"));
        return false;
    }
    Message message;
    message.seq = readU16(bytes, 0);
    message.format = quint8(bytes[2]);
    message.addressCode = readU16(bytes, 3);
    message.category = readU16(bytes, 5);
    message.command = readU16(bytes, 7);
    const int blockCount = readU16(bytes, 9);
    int pos = kHeaderSize;
    for (int b = 0; b < blockCount; ++b) {
        const int blockStart = pos;
        if (pos + 2 > end) {
            setError(error, QStringLiteral("block %1 missing").arg(b));
            return false;
        }
        const int count = readU16(bytes, pos);
        pos += 2;
        ParamList params;
        for (int i = 0; i < count; ++i) {
            Param param;
            // parse is bounded by end, so no parameter can take the closing sum.
            if (!Param::parse(bytes, pos, end, param)) {
                setError(error,
                    QStringLiteral("parameter %1 of block %2 runs past the end").arg(i).arg(b));
                return false;
            }
            params.append(param);
        }
        if (pos >= end) {
            setError(error, QStringLiteral("block %1 has no sum").arg(b));
            return false;
        }
        if (byteSum(bytes, blockStart, pos) != quint8(bytes[pos])) {
            setError(error, QStringLiteral("wrong sum of block %1").arg(b));
            return false;
        }
        ++pos;
        message.blocks.append(params);
    }
    if (pos != end) {
        setError(error, QStringLiteral("%1 bytes after the last block").arg(end - pos));
        return false;
    }
    // out is written only on success, so a failed decode leaves it unchanged.
    out = message;
    return true;
}

QByteArray Packet::encode() const
{
    QByteArray body;
    // The length counts every byte after itself: 24 header bytes, the chunk and the sum. A
    // 100-byte chunk gives 125 in a 127-byte body.
    appendU16(body, quint16(chunk.size() + 25));
    appendU16(body, more);
    body.append(destination.leftJustified(6, '\0', true));
    body.append(source.leftJustified(6, '\0', true));
    appendU16(body, seq);
    appendU32(body, total);
    appendU32(body, offset);
    body.append(chunk);
    body.append(char(byteSum(body, 2)));
    return body;
}

bool Packet::decode(const QByteArray &body, Packet &out, QString *error)
{
    if (body.size() < kPacketOverhead) {
        setError(error, QStringLiteral("packet of %1 bytes is too short").arg(body.size()));
        return false;
    }
    const int length = readU16(body, 0);
    // A length below 25 cannot hold the header and sum; any bytes past length + 2 are ignored.
    if (length < 25 || length + 2 > body.size()) {
        setError(error,
            QStringLiteral("packet length field %1 does not fit %2 bytes")
                .arg(length)
                .arg(body.size()));
        return false;
    }
    if (byteSum(body, 2, length + 1) != quint8(body[length + 1])) {
        setError(error, QStringLiteral("wrong packet sum"));
        return false;
    }
    Packet packet;
    packet.more = readU16(body, 2);
    packet.destination = body.mid(4, 6);
    packet.source = body.mid(10, 6);
    packet.seq = readU16(body, 16);
    packet.total = readU32(body, 18);
    packet.offset = readU32(body, 22);
    // The chunk follows the length field and 24 header bytes and is length - 25 bytes long.
    packet.chunk = body.mid(26, length - 25);
    out = packet;
    return true;
}

QList<QByteArray> framePackets(const QByteArray &message, quint16 seq, int chunkSize)
{
    QList<QByteArray> frames;
    const int size = message.size();
    int offset = 0;
    // A do-while, so an empty message still yields one packet with an empty chunk and more 0.
    do {
        Packet packet;
        packet.seq = seq;
        packet.total = quint32(size);
        packet.offset = quint32(offset);
        // Example: 10000 bytes with chunks of 4096 give offsets 0, 4096 and 8192, the last chunk
        // 1808 bytes, with more set on the first two only.
        packet.chunk = message.mid(offset, chunkSize);
        offset += packet.chunk.size();
        packet.more = offset < size ? 1 : 0;
        frames.append(slipFrame(packet.encode()));
    } while (offset < size);
    return frames;
}

} // namespace devsim
