/*
 * Lays out a transport packet, sums it and SLIP-frames it in m_frame. A message is split into such
 * packets either all at once with buildPackets or one per call with txMessageChunks::next, both
 * through buildPacketAt.
 */
#include "protocol/txPacketData.h"

using namespace protocol;

bool txPacketData::build(bool more, const PacketAddress &destination, const PacketAddress &source,
    quint16 seq, quint32 total, quint32 offset, const quint8 *chunk, quint16 chunkLength)
{
    // The seq is stored even when the build then fails.
    m_seq = seq;
    m_frame.truncate(0);
    if (chunkLength > kMaxChunkLength)
        return false;
    // Room for the frame with every byte escaped, so encoding never reallocates.
    const bool built = m_frame.reserve(2 * (kTransportHeaderLength + chunkLength + 1) + 2)
        && m_frame.appendU16(quint16(chunkLength + kPacketLengthOverhead))
        && m_frame.appendU16(more ? 1 : 0)
        && m_frame.append(destination.data(), int(destination.size()))
        && m_frame.append(source.data(), int(source.size())) && m_frame.appendU16(seq)
        && m_frame.appendU32(total) && m_frame.appendU32(offset)
        && m_frame.append(chunk, chunkLength) && m_frame.appendU8(checksum())
        && m_frame.slipEncode();
    if (!built)
        m_frame.truncate(0);
    return built;
}

quint8 txPacketData::checksum() const
{
    // It is called before slipEncode, so it sums from the more flag through the chunk and leaves
    // out the length field.
    return m_frame.length() > 2 ? byteSum(m_frame.data() + 2, m_frame.length() - 2) : 0;
}

namespace {

// The packet of the chunk at `offset` of the message.
bool buildPacketAt(txPacketData &packet, const ProByteArray &message, int offset, quint16 seq,
    const PacketAddress &destination, const PacketAddress &source)
{
    const int total = message.length();
    // A 10000-byte message gives chunks at offsets 0, 4096 and 8192. The last chunk is 1808 bytes
    // long and has more cleared.
    const int length = qMin(kMaxChunkLength, total - offset);
    return offset >= 0 && length > 0
        && packet.build(offset + length < total, destination, source, seq, quint32(total),
            quint32(offset), message.data() + offset, quint16(length));
}

} // namespace

bool buildPackets(const ProByteArray &message, quint16 seq, const PacketAddress &destination,
    const PacketAddress &source, TxPacketList &packets)
{
    // The packets collect in a local list until all are built. An empty message adds nothing and
    // returns true.
    TxPacketList built;
    for (int offset = 0; offset < message.length(); offset += kMaxChunkLength) {
        auto packet = std::make_unique<txPacketData>();
        if (!buildPacketAt(*packet, message, offset, seq, destination, source))
            return false;
        built.push_back(std::move(packet));
    }
    for (auto &packet : built)
        packets.push_back(std::move(packet));
    return true;
}

void txMessageChunks::reset(ProByteArray message, quint16 seq)
{
    m_message = std::move(message);
    m_seq = seq;
    m_offset = 0;
}

void txMessageChunks::clear()
{
    reset(ProByteArray(), 0);
}

int txMessageChunks::remaining() const
{
    // This rounds up: 10000 bytes read from offset 4096 leave (5904 + 4095) / 4096 = 2 packets.
    return int((qint64(m_message.length()) - m_offset + kMaxChunkLength - 1) / kMaxChunkLength);
}

bool txMessageChunks::next(
    txPacketData &packet, const PacketAddress &destination, const PacketAddress &source)
{
    if (m_offset >= m_message.length())
        return false;
    const int offset = m_offset;
    // The offset moves on before the packet is built, so a chunk whose packet fails to frame is
    // not offered again.
    m_offset = m_message.length() - offset > kMaxChunkLength ? offset + kMaxChunkLength
                                                             : m_message.length();
    return buildPacketAt(packet, m_message, offset, m_seq, destination, source);
}
