#include "protocol/txPacketData.h"

using namespace protocol;

bool txPacketData::build(bool more, const PacketAddress &destination, const PacketAddress &source,
    quint16 seq, quint32 total, quint32 offset, const quint8 *chunk, quint16 chunkLength)
{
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
    return m_frame.length() > 2 ? byteSum(m_frame.data() + 2, m_frame.length() - 2) : 0;
}

bool buildPackets(const ProByteArray &message, quint16 seq, const PacketAddress &destination,
    const PacketAddress &source, TxPacketList &packets)
{
    TxPacketList built;
    const int total = message.length();
    for (int offset = 0; offset < total; offset += kMaxChunkLength) {
        const int length = qMin(kMaxChunkLength, total - offset);
        auto packet = std::make_unique<txPacketData>();
        if (!packet->build(offset + length < total, destination, source, seq, quint32(total),
                quint32(offset), message.data() + offset, quint16(length)))
            return false;
        built.push_back(std::move(packet));
    }
    for (auto &packet : built)
        packets.push_back(std::move(packet));
    return true;
}
