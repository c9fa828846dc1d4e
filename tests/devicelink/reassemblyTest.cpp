#include "codecHelpers.h"

#include <gtest/gtest.h>

namespace {

QByteArray block(const QByteArray &params, quint16 count)
{
    QByteArray bytes;
    bytes += char(count >> 8);
    bytes += char(count);
    bytes += params;
    bytes += char(0x55); // the block sum is not verified on receipt
    return bytes;
}

QByteArray bytesParam(const QByteArray &value)
{
    QByteArray raw = QByteArray::fromHex("80");
    const quint32 n = quint32(value.size());
    raw += char(n >> 24);
    raw += char(n >> 16);
    raw += char(n >> 8);
    raw += char(n);
    return raw + value;
}

// A message of exactly `length` bytes with one block holding one byte string.
QByteArray messageOfLength(int length, quint16 seq)
{
    const int valueLength = length - 12 - 2 - 5 - 1 - 1;
    QByteArray value(valueLength, '\0');
    for (int i = 0; i < valueLength; ++i)
        value[i] = char(i * 13);
    const QByteArray message = commandMessage(seq, 2, 0, 1, block(bytesParam(value), 1));
    EXPECT_EQ(message.size(), length);
    return message;
}

QByteArray framedChunk(quint16 seq, const QByteArray &message, int offset, int length,
    quint32 total = 0, const protocol::PacketAddress &source = protocol::kBroadcastAddress)
{
    return slipFrame(transportPacket(seq, total ? total : quint32(message.size()), quint32(offset),
        message.mid(offset, length), source));
}

} // namespace

TEST(Reassembly, MessageOf5000BytesCompletesAfterItsSecondChunkAndCountsBoth)
{
    const QByteArray message = messageOfLength(5000, 21);
    const QByteArray wire = wireBytes(message, 21);
    Receiver receiver;
    const QByteArray first = wire.left(wire.indexOf(char(0xC0), 1) + 1);
    EXPECT_EQ(receiver.feed(first), 0);
    EXPECT_EQ(receiver.chunksToAck, 1);
    EXPECT_EQ(receiver.feed(wire.mid(first.size())), 1);
    EXPECT_EQ(receiver.chunksToAck, 2);
    ASSERT_EQ(receiver.commands.size(), 1u);
    ProByteArray value;
    receiver.commands[0]->parameters[0]->toBytes(value);
    EXPECT_EQ(value.length(), 5000 - 21);
    EXPECT_EQ(value.toByteArray(), message.mid(19, 5000 - 21));
}

TEST(Chunking, MessageIsCutIntoChunksOf4096Bytes)
{
    struct Case
    {
        int length;
        QList<int> chunks;
    };
    for (const Case &c :
        {Case{9000, {4096, 4096, 808}}, Case{8192, {4096, 4096}}, Case{100, {100}}}) {
        SCOPED_TRACE(c.length);
        const QByteArray message = messageOfLength(c.length, 77);
        Receiver receiver;
        PacketList packets;
        receiver.packets.deframe(QStringLiteral("p"), wireBytes(message, 77), packets, nullptr);
        ASSERT_EQ(packets.size(), size_t(c.chunks.size()));
        int offset = 0;
        for (size_t i = 0; i < packets.size(); ++i) {
            EXPECT_EQ(packets[i]->chunk.length(), c.chunks[int(i)]);
            EXPECT_EQ(packets[i]->offset, quint32(offset));
            EXPECT_EQ(packets[i]->total, quint32(c.length));
            EXPECT_EQ(packets[i]->seq, 77);
            EXPECT_EQ(packets[i]->more, i + 1 < packets.size() ? 1 : 0);
            offset += c.chunks[int(i)];
        }
    }
}

TEST(Reassembly, SingleChunkMessageIsNotAcknowledged)
{
    Receiver receiver;
    EXPECT_EQ(receiver.feed(wireBytes(messageOfLength(100, 3), 3)), 1);
    EXPECT_EQ(receiver.chunksToAck, 0);
}

TEST(Reassembly, ChunkBeforeAnyFirstChunkIsDroppedUncounted)
{
    const QByteArray message = messageOfLength(5000, 8);
    Receiver receiver;
    EXPECT_EQ(receiver.feed(framedChunk(8, message, 4096, 904)), 0);
    EXPECT_EQ(receiver.chunksToAck, 0);
}

TEST(Reassembly, FirstChunkRestartsTheMessage)
{
    const QByteArray message = messageOfLength(5000, 8);
    Receiver receiver;
    receiver.feed(framedChunk(8, message, 0, 4096));
    receiver.feed(framedChunk(8, message, 0, 4096));
    EXPECT_EQ(receiver.feed(framedChunk(8, message, 4096, 904)), 1);
    EXPECT_EQ(receiver.chunksToAck, 3);
}

TEST(Reassembly, MessagesOfDifferentSeqsInterleave)
{
    const QByteArray a = messageOfLength(5000, 1);
    const QByteArray b = messageOfLength(6000, 2);
    Receiver receiver;
    receiver.feed(framedChunk(1, a, 0, 4096) + framedChunk(2, b, 0, 4096));
    EXPECT_EQ(receiver.feed(framedChunk(2, b, 4096, 4096) + framedChunk(1, a, 4096, 4096)), 2);
    ASSERT_EQ(receiver.commands.size(), 2u);
    EXPECT_EQ(receiver.commands[0]->seq, 2);
    EXPECT_EQ(receiver.commands[1]->seq, 1);
}

TEST(Reassembly, EachBlockBecomesItsOwnCommand)
{
    const QByteArray blocks = block(QByteArray::fromHex("0105"), 1)
        + block(QByteArray::fromHex("7F0207D0"), 2) + block(QByteArray(), 0);
    Receiver receiver;
    EXPECT_EQ(receiver.feed(wireBytes(commandMessage(40, 0xF0, 5, 3, blocks), 40)), 3);
    ASSERT_EQ(receiver.commands.size(), 3u);
    for (const auto &part : receiver.commands) {
        EXPECT_EQ(part->seq, 40);
        EXPECT_EQ(part->addressCode, 0x8011);
        EXPECT_EQ(part->category, 0xF0);
        EXPECT_EQ(part->command, 5);
        EXPECT_EQ(part->blockCount, 1);
        EXPECT_EQ(part->sourceKey, QStringLiteral("FFFFFFFFFFFF"));
        EXPECT_TRUE(part->payload.isEmpty());
    }
    ASSERT_EQ(receiver.commands[0]->parameters.size(), 1);
    EXPECT_EQ(receiver.commands[0]->parameters[0]->toU8(), 5);
    ASSERT_EQ(receiver.commands[1]->parameters.size(), 2);
    EXPECT_EQ(receiver.commands[1]->parameters[0]->type(), 0x7F); // one byte, no value
    EXPECT_EQ(receiver.commands[1]->parameters[1]->toU16(), 2000);
    EXPECT_TRUE(receiver.commands[2]->parameters.isEmpty());
}

TEST(Reassembly, MessageWithoutBlocksGivesNothing)
{
    Receiver receiver;
    EXPECT_EQ(receiver.feed(wireBytes(commandMessage(1, 0, 1, 0, QByteArray()), 1)), 0);
}

TEST(Reassembly, WrongHeaderSumDropsTheMessageAfterItsChunksWereCounted)
{
    QByteArray message = messageOfLength(5000, 6);
    message[11] = char(message[11] + 1);
    Receiver receiver;
    EXPECT_EQ(receiver.feed(wireBytes(message, 6)), 0);
    EXPECT_EQ(receiver.chunksToAck, 2);
}

TEST(Reassembly, WrongMessageSumIsNotDetected)
{
    QByteArray message = messageOfLength(100, 6);
    message[99] = char(message[99] + 1);
    Receiver receiver;
    EXPECT_EQ(receiver.feed(wireBytes(message, 6)), 1);
}

TEST(Reassembly, ShortBlockGivesItsSurplusParametersAsEmpty)
{
    // Three announced, one present: the block sum reads as a one-byte
    // parameter of an unknown type, the rest lie past the end.
    const QByteArray blocks = block(QByteArray::fromHex("0105"), 3);
    Receiver receiver;
    ASSERT_EQ(receiver.feed(wireBytes(commandMessage(2, 1, 0, 1, blocks), 2)), 1);
    const ParameterDatas &params = receiver.commands[0]->parameters;
    ASSERT_EQ(params.size(), 3);
    EXPECT_EQ(params[0]->toU8(), 5);
    EXPECT_EQ(params[1]->type(), 0x55);
    EXPECT_EQ(params[1]->rawLength(), 1);
    EXPECT_EQ(params[2]->type(), 0x00);
    EXPECT_EQ(params[2]->rawLength(), 1);
}

// Values and lengths that run past the payload drop the whole message
// without reading outside it.
TEST(Reassembly, OverrunningParameterDropsTheMessage)
{
    struct Case
    {
        const char *name;
        QByteArray blocks;
        quint16 blockCount;
    };
    const QList<Case> cases = {
        {"u32 cut short", QByteArray::fromHex("00010400"), 1},
        {"double cut short", QByteArray::fromHex("0001480102030405"), 1},
        {"byte string length past the end", QByteArray::fromHex("000180000000100102"), 1},
        {"byte string length wraps in 32 bits", QByteArray::fromHex("000180FFFFFFFF0102"), 1},
        {"byte string length field cut short", QByteArray::fromHex("0001800000"), 1},
        {"second block missing its count", block(QByteArray::fromHex("0105"), 1), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver;
        EXPECT_EQ(receiver.feed(wireBytes(commandMessage(5, 1, 0, c.blockCount, c.blocks), 5)), 0);
        EXPECT_TRUE(receiver.commands.empty());
    }
}

TEST(Reassembly, ChunkPastTheTotalDropsTheMessageButIsCounted)
{
    const QByteArray message = messageOfLength(5000, 9);
    Receiver receiver;
    receiver.feed(framedChunk(9, message, 0, 4096));
    // 4096 + 1000 > 5000
    EXPECT_EQ(receiver.feed(slipFrame(transportPacket(9, 5000, 4096, QByteArray(1000, 'x')))), 0);
    EXPECT_EQ(receiver.chunksToAck, 2);
    // The message is gone: its true last chunk finds nothing and is not counted.
    EXPECT_EQ(receiver.feed(framedChunk(9, message, 4096, 904)), 0);
    EXPECT_EQ(receiver.chunksToAck, 2);
}

TEST(Reassembly, ChunkWithAnotherTotalDropsTheMessageButIsCounted)
{
    const QByteArray message = messageOfLength(5000, 9);
    Receiver receiver;
    receiver.feed(framedChunk(9, message, 0, 4096));
    EXPECT_EQ(receiver.feed(framedChunk(9, message, 4096, 904, 6000)), 0);
    EXPECT_EQ(receiver.chunksToAck, 2);
    EXPECT_EQ(receiver.feed(framedChunk(9, message, 4096, 904)), 0);
}

TEST(Reassembly, TotalAboveTheLimitIsRefused)
{
    Receiver receiver;
    const quint32 tooBig = protocol::kMaxMessageTotal + 1;
    EXPECT_EQ(receiver.feed(slipFrame(transportPacket(3, tooBig, 0, QByteArray(4096, 'a')))), 0);
    EXPECT_EQ(receiver.chunksToAck, 1);
    EXPECT_EQ(receiver.feed(slipFrame(transportPacket(3, tooBig, 4096, QByteArray(4096, 'a')))), 0);
    EXPECT_EQ(receiver.chunksToAck, 1);
}

TEST(Reassembly, SourceKeepsOnlyItsMostRecentPartialMessages)
{
    PrmBuilder::Limits limits;
    limits.maxMessagesPerSource = 2;
    Receiver receiver(limits);
    const QByteArray a = messageOfLength(5000, 1);
    const QByteArray b = messageOfLength(5000, 2);
    const QByteArray c = messageOfLength(5000, 3);
    receiver.feed(
        framedChunk(1, a, 0, 4096) + framedChunk(2, b, 0, 4096) + framedChunk(3, c, 0, 4096));
    EXPECT_EQ(receiver.feed(framedChunk(1, a, 4096, 904)), 0); // the oldest gave way
    EXPECT_EQ(receiver.feed(framedChunk(2, b, 4096, 904) + framedChunk(3, c, 4096, 904)), 2);
}

TEST(Reassembly, OnlyTheMostRecentSourcesAreKept)
{
    PrmBuilder::Limits limits;
    limits.maxSources = 2;
    Receiver receiver(limits);
    const QByteArray message = messageOfLength(5000, 1);
    const protocol::PacketAddress one = {1, 1, 1, 1, 1, 1};
    const protocol::PacketAddress two = {2, 2, 2, 2, 2, 2};
    const protocol::PacketAddress three = {3, 3, 3, 3, 3, 3};
    receiver.feed(
        framedChunk(1, message, 0, 4096, 0, one) + framedChunk(1, message, 0, 4096, 0, two));
    // A stray later chunk from a new source pushes nobody out.
    receiver.feed(framedChunk(1, message, 4096, 904, 0, three));
    EXPECT_EQ(receiver.feed(framedChunk(1, message, 4096, 904, 0, one)), 1);
    receiver.feed(
        framedChunk(1, message, 0, 4096, 0, one) + framedChunk(1, message, 0, 4096, 0, three));
    EXPECT_EQ(receiver.feed(framedChunk(1, message, 4096, 904, 0, two)), 0); // gave way
    EXPECT_EQ(receiver.feed(framedChunk(1, message, 4096, 904, 0, one)
                  + framedChunk(1, message, 4096, 904, 0, three)),
        2);
    EXPECT_EQ(receiver.commands[1]->sourceKey, QStringLiteral("010101010101"));
    EXPECT_EQ(receiver.commands[2]->sourceKey, QStringLiteral("030303030303"));
}

TEST(Reassembly, ClearPeerForgetsItsPartialMessages)
{
    const QByteArray message = messageOfLength(5000, 1);
    Receiver receiver;
    receiver.feed(framedChunk(1, message, 0, 4096));
    receiver.messages.clearPeer(QStringLiteral("FFFFFFFFFFFF"));
    EXPECT_EQ(receiver.feed(framedChunk(1, message, 4096, 904)), 0);
}
