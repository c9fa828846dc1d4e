/*
 * Tests de-framing at two levels: SlipDeframer alone, fed streams cut at every position, with
 * stray bytes, frames at and over the length limit, and an endless frame; and PacketBuilder, which
 * keeps a partial frame per peer and parses packet bodies. The deframe helper feeds each read in
 * turn to one deframer, so state left by one read carries into the next. It collects bodies
 * through the callback and counts acknowledgements in a single counter across reads, which lets a
 * cut stream be compared with the same stream read whole.
 */
#include "codecHelpers.h"

#include "protocol/slipDeframer.h"

#include <gtest/gtest.h>

namespace {

struct Deframed
{
    QList<QByteArray> bodies;
    int acks = 0;
};

Deframed deframe(SlipDeframer &deframer, const QList<QByteArray> &reads)
{
    Deframed out;
    for (const QByteArray &read : reads)
        deframer.feed(reinterpret_cast<const quint8 *>(read.constData()), read.size(), &out.acks,
            [&](const ProByteArray &body) { out.bodies.append(body.toByteArray()); });
    return out;
}

} // namespace

// A stream cut anywhere gives the same frames and acknowledgements as in one read.
TEST(SlipDeframer, EveryCutOfAStreamGivesTheSameFrames)
{
    const QByteArray a = slipFrame(QByteArray::fromHex("01C0DB02"));
    const QByteArray b = slipFrame(QByteArray(40, char(0xDB)));
    // Two frames, an acknowledgement, frame b, two stray bytes, frame a again and an
    // acknowledgement: 3 bodies and 2 acknowledgements. Frame b is 40 escape bytes, each sent as
    // two, so many cuts fall inside an escape pair.
    const QByteArray stream = a + "\xC0\xC0" + b + "\x41\x42" + a + "\xC0\xC0";
    SlipDeframer whole;
    const Deframed expected = deframe(whole, {stream});
    ASSERT_EQ(expected.bodies.size(), 3);
    ASSERT_EQ(expected.acks, 2);
    // Cuts run from 1 to size - 1, so both reads hold at least one byte.
    for (int cut = 1; cut < stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        SlipDeframer deframer;
        const Deframed got = deframe(deframer, {stream.left(cut), stream.mid(cut)});
        EXPECT_EQ(got.bodies, expected.bodies);
        EXPECT_EQ(got.acks, expected.acks);
    }
}

// Stray bytes between frames are skipped and framing starts again at the next
// C0: the acknowledgements and frames sent behind them are read as sent,
// wherever the reads are cut.
TEST(SlipDeframer, StrayBytesBetweenFramesHideNoAcknowledgementOrFrame)
{
    const QByteArray frame = slipFrame("after");
    const QByteArray ack("\xC0\xC0");
    // Each row gives a stream and how many acknowledgements and frames it holds; every frame
    // carries "after". The cut starts at 0 here, so an empty first read is tried too.
    const struct
    {
        const char *name;
        QByteArray stream;
        int acks;
        int bodies;
    } rows[] = {
        {"stray byte, ack", "\x41" + ack, 1, 0},
        {"stray byte, ack, frame", "\x41" + ack + frame, 1, 1},
        {"stray escape byte, two acks, frame", "\xDB" + ack + ack + frame, 2, 1},
        {"frame, stray bytes, ack, frame", frame + QByteArray("\xFF\x00", 2) + ack + frame, 1, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (int cut = 0; cut < row.stream.size(); ++cut) {
            SCOPED_TRACE(cut);
            SlipDeframer deframer;
            const Deframed got = deframe(deframer, {row.stream.left(cut), row.stream.mid(cut)});
            EXPECT_EQ(got.acks, row.acks);
            EXPECT_EQ(got.bodies, QList<QByteArray>(row.bodies, QByteArray("after")));
        }
    }
}

TEST(SlipDeframer, FrameAtTheLimitPassesOneByteLongerIsDroppedToItsEnd)
{
    const int limit = 64;
    // The limit counts both delimiters: fits is 1 + 62 + 1 = 64 bytes, tooLong is 65.
    const QByteArray fits = '\xC0' + QByteArray(limit - 2, 'x') + '\xC0';
    const QByteArray tooLong = '\xC0' + QByteArray(limit - 1, 'y') + '\xC0';
    const QByteArray next = slipFrame("next");

    SlipDeframer deframer(limit);
    // The long frame is split after 10 bytes, so it overflows in the second read. Its closing C0
    // followed by the opening C0 of next must not read as an acknowledgement, hence 0
    // acknowledgements.
    const Deframed got = deframe(deframer, {fits, tooLong.left(10), tooLong.mid(10) + next});
    EXPECT_EQ(got.bodies, QList<QByteArray>({QByteArray(limit - 2, 'x'), QByteArray("next")}));
    EXPECT_EQ(got.acks, 0);
}

TEST(SlipDeframer, EndlessFrameNeverGrowsPastTheLimit)
{
    SlipDeframer deframer(1000);
    QByteArray chunk(4096, 'z');
    chunk[0] = char(0xC0);
    Deframed got = deframe(deframer, {chunk});
    // Only the first chunk opens a frame; the later 256 chunks of 4096 bytes carry no delimiter.
    chunk[0] = 'z';
    for (int i = 0; i < 256; ++i) // a megabyte without a closing delimiter
        got = deframe(deframer, {chunk});
    EXPECT_FALSE(deframer.isBetweenFrames());
    // The next delimiter only ends the dropped frame; the one after opens.
    got = deframe(deframer, {"\xC0" + slipFrame("ok")});
    EXPECT_EQ(got.bodies, QList<QByteArray>({QByteArray("ok")}));
}

TEST(SlipDeframer, DefaultLimitHoldsTwoFullyEscapedMaximumPackets)
{
    // Worked through: 26 + 4096 + 1 = 4123; escaped that is 8246, plus 2 delimiters 8248, twice
    // over 16496.
    EXPECT_EQ(protocol::kMaxFrameLength, 2 * (2 + 2 * (26 + 4096 + 1)));
    SlipDeframer deframer;
    // 8247 bytes of C0 escape to 16494, plus two delimiters: exactly 16496, the limit.
    const QByteArray body(protocol::kMaxFrameLength / 2 - 1, char(0xC0)); // escapes to the limit
    const Deframed got = deframe(deframer, {slipFrame(body)});
    ASSERT_EQ(got.bodies.size(), 1);
    EXPECT_EQ(got.bodies[0], body);
}

TEST(PacketBuilder, PeersKeepTheirOwnPartialFrames)
{
    // Each deframe call returns the number of packets it completed; the first part of each frame
    // is cut mid-frame and the two peers are interleaved.
    const QByteArray a = slipFrame(transportPacket(1, 3, 0, "abc"));
    const QByteArray b = slipFrame(transportPacket(2, 3, 0, "xyz"));
    PacketBuilder builder;
    PacketList packets;
    EXPECT_EQ(builder.deframe(QStringLiteral("A"), a.left(20), packets, nullptr), 0);
    EXPECT_EQ(builder.deframe(QStringLiteral("B"), b.left(7), packets, nullptr), 0);
    EXPECT_EQ(builder.deframe(QStringLiteral("A"), a.mid(20), packets, nullptr), 1);
    EXPECT_EQ(builder.deframe(QStringLiteral("B"), b.mid(7), packets, nullptr), 1);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0]->seq, 1);
    EXPECT_EQ(packets[1]->seq, 2);

    // clearAll drops the held partial frames, so A's tail alone no longer completes a packet.
    builder.clearAll();
    EXPECT_EQ(builder.deframe(QStringLiteral("A"), a.mid(20), packets, nullptr), 0);
}

TEST(PacketBuilder, StrayBytesNoLongerHideTheFrameThatFollows)
{
    // Mends the old rule under which a read starting outside a frame was
    // discarded whole, frames included.
    Receiver receiver;
    const QByteArray frame = slipFrame(transportPacket(4, 3, 0, "abc"));
    PacketList packets;
    // A stray byte precedes the frame in the same read; the frame still yields one packet.
    EXPECT_EQ(receiver.packets.deframe(QStringLiteral("p"), "\x41" + frame, packets, nullptr), 1);
}

TEST(PacketBuilder, BytesAfterThePacketSumAreIgnored)
{
    // Bytes after the packet's sum are appended; the parser stops at the sum and still returns the
    // chunk.
    const QByteArray body = transportPacket(4, 3, 0, "abc") + "trailing";
    const auto packet = PacketBuilder::parse(ProByteArray::fromByteArray(body));
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->chunk.toByteArray(), QByteArray("abc"));
}
