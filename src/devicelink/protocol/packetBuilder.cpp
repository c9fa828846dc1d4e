/*
 * Cuts each peer's bytes into frames with a per-peer SlipDeframer and turns every frame body that
 * passes the length and byte-sum checks into a PacketData. The deframers stay in m_peers between
 * calls, so a frame split across two reads completes on a later deframe for that peer, until
 * clearAll drops them.
 */
#include "protocol/packetBuilder.h"

#include <new>

using namespace protocol;

namespace {
// Two upper-case hex digits per byte, high nibble first: 0x3A gives "3A".
QString addressKey(const PacketAddress &address)
{
    static const char digits[] = "0123456789ABCDEF";
    QString key(int(address.size()) * 2, Qt::Uninitialized);
    QChar *out = key.data();
    for (const quint8 byte : address) {
        *out++ = QLatin1Char(digits[byte >> 4]);
        *out++ = QLatin1Char(digits[byte & 0x0F]);
    }
    return key;
}

PacketAddress readAddress(const ProByteArray &body, int position)
{
    PacketAddress address{};
    body.readBytes(address.data(), int(address.size()), position);
    return address;
}
} // namespace

PacketBuilder::PacketBuilder(int maxFrameLength)
    : m_maxFrameLength(maxFrameLength)
{ }

int PacketBuilder::deframe(
    const QString &peer, const QByteArray &bytes, PacketList &packets, int *acks)
{
    // Only an unseen peer gets a new deframer; a known one keeps its half-read frame.
    auto found = m_peers.try_emplace(peer, m_maxFrameLength).first;
    int appended = 0;
    found->second.feed(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size(), acks,
        [&](const ProByteArray &body) {
            // Bodies that fail parse are dropped uncounted.
            if (auto packet = parse(body)) {
                packets.push_back(std::move(packet));
                ++appended;
            }
        });
    return appended;
}

std::unique_ptr<PacketData> PacketBuilder::parse(const ProByteArray &body)
{
    if (body.length() < kMinPacketLength)
        return nullptr;
    const int length = body.readU16(0);
    // With length 30 the sum sits at byte 31, covering bytes 2 to 30; any bytes past 31 are
    // ignored.
    if (length < kPacketLengthOverhead || length + 2 > body.length())
        return nullptr;
    const quint8 sum = body.readU8(length + 1);
    if (byteSum(body.data() + 2, length - 1) != sum)
        return nullptr;

    std::unique_ptr<PacketData> packet(new (std::nothrow) PacketData);
    if (!packet)
        return nullptr;
    packet->length = quint16(length);
    packet->more = body.readU16(2);
    packet->destination = readAddress(body, 4);
    packet->source = readAddress(body, 10);
    packet->seq = body.readU16(16);
    packet->total = body.readU32(18);
    packet->offset = body.readU32(22);
    if (!body.copyRange(packet->chunk, length - kPacketLengthOverhead, kTransportHeaderLength))
        return nullptr;
    packet->sum = sum;
    packet->sourceKey = addressKey(packet->source);
    return packet;
}

void PacketBuilder::clearAll()
{
    m_peers.clear();
}
