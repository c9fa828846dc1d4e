/*
 * Tests how received wire bytes are reassembled into commands and how outgoing messages are cut
 * into 4096-byte chunks. Helpers build a message of exact length around one byte-string parameter
 * and SLIP-frame single transport chunks of it. A Receiver is fed wire bytes and exposes the
 * commands built, the chunks counted for acknowledgement and the bytes held in partial messages.
 * The reassembly cases follow each way a partial message completes, restarts, is dropped or gives
 * way under the PrmBuilder limits, checking that held bytes return to zero. The chunking cases
 * compare framing done on demand and messages built from lists with their whole-message forms.
 */
#include "codecHelpers.h"
#include "protocol/parameterData.h"
#include "protocol/txCommandData.h"
#include "protocol/txPacketData.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A block is a big-endian 16-bit parameter count, the parameters' raw bytes, then one trailing
// byte.
QByteArray block(const QByteArray &params, quint16 count)
{
    QByteArray bytes;
    bytes += char(count >> 8);
    bytes += char(count);
    bytes += params;
    bytes += char(0x55); // the block sum is not verified on receipt
    return bytes;
}

// A byte-string parameter: type 0x80, a big-endian 32-bit length, then the value; three bytes give
// 80 00000003 and the value.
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
    // The bytes around the value add up to 12 + 2 + 5 + 1 + 1 = 21, so a length of 5000 leaves
    // 4979 for the value.
    const int valueLength = length - 12 - 2 - 5 - 1 - 1;
    QByteArray value(valueLength, '\0');
    // 13 is odd, so any 256 consecutive i give every byte value, escape bytes included.
    for (int i = 0; i < valueLength; ++i)
        value[i] = char(i * 13);
    const QByteArray message = commandMessage(seq, 2, 0, 1, block(bytesParam(value), 1));
    // Fails the calling test if commandMessage wraps the block in a different number of bytes.
    EXPECT_EQ(message.size(), length);
    return message;
}

QByteArray framedChunk(quint16 seq, const QByteArray &message, int offset, int length,
    quint32 total = 0, const protocol::PacketAddress &source = protocol::kBroadcastAddress)
{
    // A total of 0 stands for the message's own size; other totals let a case claim a different
    // one.
    return slipFrame(transportPacket(seq, total ? total : quint32(message.size()), quint32(offset),
        message.mid(offset, length), source));
}

} // namespace

TEST(Reassembly, MessageOf5000BytesCompletesAfterItsSecondChunkAndCountsBoth)
{
    // 5000 bytes exceed one 4096-byte chunk, so the message goes out in two.
    const QByteArray message = messageOfLength(5000, 21);
    const QByteArray wire = wireBytes(message, 21);
    Receiver receiver;
    // Escaping leaves no C0 inside a frame, so the first C0 after the opening one ends the first
    // frame.
    const QByteArray first = wire.left(wire.indexOf(char(0xC0), 1) + 1);
    // The first chunk alone builds nothing but is counted for acknowledgement.
    EXPECT_EQ(receiver.feed(first), 0);
    EXPECT_EQ(receiver.chunksToAck, 1);
    EXPECT_EQ(receiver.feed(wire.mid(first.size())), 1);
    EXPECT_EQ(receiver.chunksToAck, 2);
    ASSERT_EQ(receiver.commands.size(), 1u);
    ProByteArray value;
    receiver.commands[0]->parameters[0]->toBytes(value);
    EXPECT_EQ(value.length(), 5000 - 21);
    // The value starts at offset 19: 12 bytes, then the 2-byte count, then the 5-byte type and
    // length.
    EXPECT_EQ(value.toByteArray(), message.mid(19, 5000 - 21));
}

TEST(Chunking, MessageIsCutIntoChunksOf4096Bytes)
{
    struct Case
    {
        int length;
        QList<int> chunks;
    };
    // 9000 is 4096 + 4096 + 808; 8192 gives exactly two chunks and no empty third.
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
            // Every chunk but the last has its more flag set.
            EXPECT_EQ(packets[i]->more, i + 1 < packets.size() ? 1 : 0);
            offset += c.chunks[int(i)];
        }
    }
}

// A message waiting to leave is framed one packet at a time; the packets are
// those of the whole message cut at once, and a new message drops the rest.
TEST(Chunking, PacketsFramedOnDemandAreThoseOfTheWholeMessage)
{
    for (const int length : {0, 1, 4096, 4097, 3 * 4096 + 5}) {
        SCOPED_TRACE(length);
        QByteArray message(length, '\0');
        for (int i = 0; i < length; ++i)
            message[i] = char(i * 7); // escape bytes among them
        txMessageChunks chunks;
        chunks.reset(ProByteArray::fromByteArray(message), 9);
        QByteArray wire;
        txPacketData packet;
        // Rounds up: 0 gives 0 chunks, 4097 gives 2 and 3 * 4096 + 5 gives 4.
        int expected = (length + 4095) / 4096;
        EXPECT_EQ(chunks.remaining(), expected);
        // next frames one packet per call until the message is used up.
        while (chunks.next(packet, protocol::kBroadcastAddress, protocol::kBroadcastAddress)) {
            EXPECT_EQ(packet.seq(), 9);
            wire += packet.frame().toByteArray();
            EXPECT_EQ(chunks.remaining(), --expected);
        }
        EXPECT_EQ(expected, 0);
        // Concatenated, the packets must equal the whole message framed in one go.
        EXPECT_EQ(wire, wireBytes(message, 9));
    }
    txMessageChunks chunks;
    chunks.reset(ProByteArray::fromByteArray(QByteArray(9000, 'a')), 1);
    // The second reset replaces the 9000-byte message, which needed three chunks, with one that
    // needs one.
    chunks.reset(ProByteArray::fromByteArray(QByteArray(10, 'b')), 2);
    EXPECT_EQ(chunks.remaining(), 1);
    // After clear, next has nothing left to frame.
    chunks.clear();
    txPacketData packet;
    EXPECT_FALSE(chunks.next(packet, protocol::kBroadcastAddress, protocol::kBroadcastAddress));
}

// The message written from the parameter lists is the one built around their
// blocks' bytes.
TEST(Chunking, MessageFromParameterListsIsTheMessageAroundTheirBlocks)
{
    // One list with a 32-bit number and one with a 10000-byte string, enough for several chunks.
    ParameterDatas lists[2];
    auto *number = new ParameterData;
    ASSERT_TRUE(number->setU32(0x01020304));
    lists[0].append(number);
    auto *bytes = new ParameterData;
    const QByteArray image(10000, 'z');
    ASSERT_TRUE(bytes->setBytes(image.constData(), int(image.size())));
    lists[1].append(bytes);
    // Builds from none, the first, or both lists.
    for (int count : {0, 1, 2}) {
        SCOPED_TRACE(count);
        ProByteArray blocks;
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(lists[i].appendBlockTo(blocks));
        TxCommandData fromBytes;
        TxCommandData fromLists;
        // The same header values and blocks given as ready-made bytes on one side and as lists on
        // the other.
        ASSERT_TRUE(fromBytes.build(5, 1, 0x8011, 3, 4, quint16(count), blocks));
        ASSERT_TRUE(fromLists.build(5, 1, 0x8011, 3, 4, lists, count));
        EXPECT_EQ(fromLists.message().toByteArray(), fromBytes.message().toByteArray());
        // takeMessage hands over the message and leaves the builder's message empty.
        EXPECT_EQ(fromLists.takeMessage().length(), fromBytes.message().length());
        EXPECT_TRUE(fromLists.message().isEmpty());
    }
}

TEST(Reassembly, SingleChunkMessageIsNotAcknowledged)
{
    Receiver receiver;
    // A message that fits in one chunk is built but leaves nothing to acknowledge.
    EXPECT_EQ(receiver.feed(wireBytes(messageOfLength(100, 3), 3)), 1);
    EXPECT_EQ(receiver.chunksToAck, 0);
}

TEST(Reassembly, ChunkBeforeAnyFirstChunkIsDroppedUncounted)
{
    const QByteArray message = messageOfLength(5000, 8);
    Receiver receiver;
    // A chunk at offset 4096 with no first chunk before it has no message to join.
    EXPECT_EQ(receiver.feed(framedChunk(8, message, 4096, 904)), 0);
    EXPECT_EQ(receiver.chunksToAck, 0);
}

TEST(Reassembly, FirstChunkRestartsTheMessage)
{
    const QByteArray message = messageOfLength(5000, 8);
    Receiver receiver;
    // The second first chunk starts the message over, dropping the first one's bytes.
    receiver.feed(framedChunk(8, message, 0, 4096));
    receiver.feed(framedChunk(8, message, 0, 4096));
    // All three chunks are counted, the restarted one included.
    EXPECT_EQ(receiver.feed(framedChunk(8, message, 4096, 904)), 1);
    EXPECT_EQ(receiver.chunksToAck, 3);
}

TEST(Reassembly, MessagesOfDifferentSeqsInterleave)
{
    const QByteArray a = messageOfLength(5000, 1);
    const QByteArray b = messageOfLength(6000, 2);
    Receiver receiver;
    // The first chunks of two seqs arrive in turn; each seq builds its own message.
    receiver.feed(framedChunk(1, a, 0, 4096) + framedChunk(2, b, 0, 4096));
    // b's chunk at offset 4096 holds 1904 bytes, so each message completes, b first.
    EXPECT_EQ(receiver.feed(framedChunk(2, b, 4096, 4096) + framedChunk(1, a, 4096, 4096)), 2);
    ASSERT_EQ(receiver.commands.size(), 2u);
    EXPECT_EQ(receiver.commands[0]->seq, 2);
    EXPECT_EQ(receiver.commands[1]->seq, 1);
}

TEST(Reassembly, EachBlockBecomesItsOwnCommand)
{
    // Counts 1, 2 and 0: 01 05, then 7F alone and 02 07D0, then nothing.
    const QByteArray blocks = block(QByteArray::fromHex("0105"), 1)
        + block(QByteArray::fromHex("7F0207D0"), 2) + block(QByteArray(), 0);
    Receiver receiver;
    // Each of the three blocks becomes its own command.
    EXPECT_EQ(receiver.feed(wireBytes(commandMessage(40, 0xF0, 5, 3, blocks), 40)), 3);
    ASSERT_EQ(receiver.commands.size(), 3u);
    for (const auto &part : receiver.commands) {
        EXPECT_EQ(part->seq, 40);
        EXPECT_EQ(part->addressCode, 0x8011);
        EXPECT_EQ(part->category, 0xF0);
        EXPECT_EQ(part->command, 5);
        EXPECT_EQ(part->blockCount, 1);
        // The source key is the six source address bytes as uppercase hex, all FF for the
        // broadcast address.
        EXPECT_EQ(part->sourceKey, QStringLiteral("FFFFFFFFFFFF"));
        EXPECT_TRUE(part->payload.isEmpty());
    }
    ASSERT_EQ(receiver.commands[0]->parameters.size(), 1);
    EXPECT_EQ(receiver.commands[0]->parameters[0]->toU8(), 5);
    ASSERT_EQ(receiver.commands[1]->parameters.size(), 2);
    EXPECT_EQ(receiver.commands[1]->parameters[0]->type(), 0x7F); // one byte, no value
    // 07D0 is 2000.
    EXPECT_EQ(receiver.commands[1]->parameters[1]->toU16(), 2000);
    EXPECT_TRUE(receiver.commands[2]->parameters.isEmpty());
}

TEST(Reassembly, MessageWithoutBlocksGivesNothing)
{
    Receiver receiver;
    // A message with no blocks makes no command.
    EXPECT_EQ(receiver.feed(wireBytes(commandMessage(1, 0, 1, 0, QByteArray()), 1)), 0);
}

TEST(Reassembly, WrongHeaderSumDropsTheMessageAfterItsChunksWereCounted)
{
    QByteArray message = messageOfLength(5000, 6);
    // Changes byte 11 of the header, the one its sum is checked against.
    message[11] = char(message[11] + 1);
    Receiver receiver;
    EXPECT_EQ(receiver.feed(wireBytes(message, 6)), 0);
    // Both chunks were counted before the bad header came to light on completion.
    EXPECT_EQ(receiver.chunksToAck, 2);
}

TEST(Reassembly, WrongMessageSumIsNotDetected)
{
    QByteArray message = messageOfLength(100, 6);
    // Changes the last byte of the message, which reassembly does not check.
    message[99] = char(message[99] + 1);
    Receiver receiver;
    EXPECT_EQ(receiver.feed(wireBytes(message, 6)), 1);
}

// The surplus of a short block reads as parameters of type 0x00. It was once
// made of one heap object per parameter, so a block announcing 65535 in no
// bytes at all cost 4.6 MB.
TEST(Reassembly, ShortBlockGivesItsSurplusParametersAsEmptyWithoutStoringThem)
{
    // Each case gives a block, the count it announces, and the raw forms of the parameters that
    // have bytes.
    struct Case
    {
        const char *name;
        QByteArray block;
        int announced;
        QList<QByteArray> held; // raw forms of the parameters that have bytes
    };
    // The block sum, when there, reads as a one-byte parameter of an unknown
    // type; whatever is announced beyond lies past the end.
    const Case cases[] = {
        {"three announced, one held", block(QByteArray::fromHex("0105"), 3), 3,
            {QByteArray::fromHex("0105"), QByteArray::fromHex("55")}},
        {"65535 announced, only the sum held", block(QByteArray(), 0xFFFF), 0xFFFF,
            {QByteArray::fromHex("55")}},
        {"65535 announced, not even the sum", QByteArray::fromHex("FFFF"), 0xFFFF, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver;
        ASSERT_EQ(receiver.feed(wireBytes(commandMessage(2, 1, 0, 1, c.block), 2)), 1);
        const ParameterDatas &params = receiver.commands[0]->parameters;
        // The list reports every announced parameter, bytes or not.
        ASSERT_EQ(params.size(), c.announced);
        // Only the parameters with bytes are stored.
        EXPECT_EQ(params.storedCount(), c.held.size());
        for (int i = 0; i < c.held.size(); ++i)
            EXPECT_EQ(params.at(i)->raw().toByteArray(), c.held[i]) << i;

        // Iterating has to reach every announced index, and each one past the held ones must read
        // as the empty parameter.
        qsizetype visited = 0;
        int notEmpty = 0;
        for (const ParameterData *parameter : params) {
            const qsizetype i = visited++;
            if (i < c.held.size())
                continue;
            ProByteArray value;
            parameter->toBytes(value);
            if (!params.isAbsent(i) || parameter->type() != protocol::TypeNone
                || parameter->rawLength() != 1 || parameter->toU32() != 0
                || parameter->toDouble() != 0 || !value.isEmpty()
                || !parameter->toString().isEmpty())
                ++notEmpty;
        }
        EXPECT_EQ(visited, c.announced);
        EXPECT_EQ(notEmpty, 0);
    }
}

// Values and lengths that run past the payload drop the whole message
// without reading outside it.
TEST(Reassembly, OverrunningParameterDropsTheMessage)
{
    // Each case is one or more blocks whose lengths run past the payload.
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
        // Nothing is built, not even the commands for the blocks that came before the overrun.
        EXPECT_EQ(receiver.feed(wireBytes(commandMessage(5, 1, 0, c.blockCount, c.blocks), 5)), 0);
        EXPECT_TRUE(receiver.commands.empty());
    }
}

// Each parameter made is a heap object of some 70-80 bytes, so a message of
// one-byte parameters once cost about 80 times its own size when split.
TEST(Reassembly, MessageMakingMoreParametersThanTheCapIsDroppedWhole)
{
    // `present` parameters of type 0x00, one byte each; count says how many
    // the block announces, and the block sum is left off when it announces
    // more, so that the surplus really is absent.
    auto noneBlock = [](int present, int count) {
        // `present` zero bytes make that many one-byte parameters of type 0x00.
        QByteArray bytes = block(QByteArray(present, '\0'), quint16(count));
        // If the trailing byte stayed, it would read as one more parameter, as in the short-block
        // cases.
        if (count > present)
            bytes.chop(1);
        return bytes;
    };
    struct Case
    {
        const char *name;
        int cap;
        QByteArray blocks;
        quint16 blockCount;
        bool built;
        int chunksToAck; // of the message under test
    };
    // Each case gives the cap, the blocks, their count, whether the message is built, and the
    // chunks counted.
    const QList<Case> cases = {
        {"at the cap in one block", 3, noneBlock(3, 3), 1, true, 0},
        {"one over in one block", 3, noneBlock(4, 4), 1, false, 0},
        // The cap is the message's, not each block's.
        {"at the cap over two blocks", 3, noneBlock(2, 2) + noneBlock(1, 1), 2, true, 0},
        {"one over across two blocks", 3, noneBlock(2, 2) + noneBlock(2, 2), 2, false, 0},
        {"announced but absent parameters are not counted", 1, noneBlock(1, 0xFFFF), 1, true, 0},
        {"a cap of none still lets empty blocks through", 0, noneBlock(0, 0) + noneBlock(0, 0), 2,
            true, 0},
        // Chunked: the partial message was held and counted for acknowledgement.
        {"at the cap over two chunks", 6000, noneBlock(6000, 6000), 1, true, 2},
        {"one over across two chunks", 6000, noneBlock(6001, 6001), 1, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrmBuilder::Limits limits;
        limits.maxParameters = c.cap;
        // The receiver applies these limits to every message it reassembles.
        Receiver receiver(limits);
        const int made
            = receiver.feed(wireBytes(commandMessage(4, 1, 0, c.blockCount, c.blocks), 4));
        EXPECT_EQ(receiver.chunksToAck, c.chunksToAck);
        // Held bytes return to zero whether the message was built or refused.
        EXPECT_EQ(receiver.messages.heldBytes(), 0u);
        if (c.built) {
            // One command per block when built.
            EXPECT_EQ(made, c.blockCount);
            qsizetype stored = 0;
            for (const auto &part : receiver.commands)
                stored += part->parameters.storedCount();
            // Every case that builds sits exactly at its cap.
            EXPECT_EQ(stored, c.cap);
        } else {
            EXPECT_EQ(made, 0);
            EXPECT_TRUE(receiver.commands.empty());
        }

        // The refusal leaves nothing behind that would hold up the next message.
        const size_t before = receiver.commands.size();
        // min(cap, 1) lets the next message fit even under a cap of 0.
        const int next = qMin(c.cap, 1);
        ASSERT_EQ(
            receiver.feed(wireBytes(commandMessage(5, 1, 0, 1, noneBlock(next, next)), 5)), 1);
        // The next command comes from seq 5, after any commands of the case.
        EXPECT_EQ(receiver.commands.at(before)->seq, 5);
        EXPECT_EQ(receiver.messages.heldBytes(), 0u);
    }
}

TEST(Reassembly, ChunkPastTheTotalDropsTheMessageButIsCounted)
{
    const QByteArray message = messageOfLength(5000, 9);
    Receiver receiver;
    receiver.feed(framedChunk(9, message, 0, 4096));
    // 4096 + 1000 > 5000
    EXPECT_EQ(receiver.feed(slipFrame(transportPacket(9, 5000, 4096, QByteArray(1000, 'x')))), 0);
    // The bad chunk is still counted, giving 2.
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
    // The second chunk claims a total of 6000 instead of 5000.
    EXPECT_EQ(receiver.feed(framedChunk(9, message, 4096, 904, 6000)), 0);
    EXPECT_EQ(receiver.chunksToAck, 2);
    // The message was dropped, so the true chunk completes nothing.
    EXPECT_EQ(receiver.feed(framedChunk(9, message, 4096, 904)), 0);
}

TEST(Reassembly, TotalAboveTheLimitIsRefused)
{
    struct Case
    {
        const char *name;
        PrmBuilder::Limits limits;
        quint32 tooBig;
    };
    PrmBuilder::Limits smallBudget;
    // One byte below the 8192 total used in this case.
    smallBudget.maxHeldBytes = 8191;
    const Case cases[] = {
        {"above the largest message", PrmBuilder::Limits(), protocol::kMaxMessageTotal + 1},
        // It could never complete, only push out the others.
        {"above the budget of held bytes", smallBudget, 8192},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver(c.limits);
        EXPECT_EQ(
            receiver.feed(slipFrame(transportPacket(3, c.tooBig, 0, QByteArray(4096, 'a')))), 0);
        EXPECT_EQ(receiver.chunksToAck, 1);
        EXPECT_EQ(receiver.messages.heldBytes(), 0u);
        EXPECT_EQ(
            receiver.feed(slipFrame(transportPacket(3, c.tooBig, 4096, QByteArray(4096, 'a')))), 0);
        EXPECT_EQ(receiver.chunksToAck, 1);
    }
}

TEST(Reassembly, SourceKeepsOnlyItsMostRecentPartialMessages)
{
    PrmBuilder::Limits limits;
    // Each source keeps at most two partial messages.
    limits.maxMessagesPerSource = 2;
    Receiver receiver(limits);
    const QByteArray a = messageOfLength(5000, 1);
    const QByteArray b = messageOfLength(5000, 2);
    const QByteArray c = messageOfLength(5000, 3);
    // All three come from the broadcast source, so the third pushes out seq 1, the oldest.
    receiver.feed(
        framedChunk(1, a, 0, 4096) + framedChunk(2, b, 0, 4096) + framedChunk(3, c, 0, 4096));
    EXPECT_EQ(receiver.feed(framedChunk(1, a, 4096, 904)), 0); // the oldest gave way
    EXPECT_EQ(receiver.feed(framedChunk(2, b, 4096, 904) + framedChunk(3, c, 4096, 904)), 2);
}

TEST(Reassembly, OnlyTheMostRecentSourcesAreKept)
{
    PrmBuilder::Limits limits;
    // At most two sources keep partial messages.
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
    // One completed, so two is now the stalest; new first chunks of one and three push it out.
    receiver.feed(
        framedChunk(1, message, 0, 4096, 0, one) + framedChunk(1, message, 0, 4096, 0, three));
    EXPECT_EQ(receiver.feed(framedChunk(1, message, 4096, 904, 0, two)), 0); // gave way
    EXPECT_EQ(receiver.feed(framedChunk(1, message, 4096, 904, 0, one)
                  + framedChunk(1, message, 4096, 904, 0, three)),
        2);
    // Commands come in completion order after the first one, of one then three.
    EXPECT_EQ(receiver.commands[1]->sourceKey, QStringLiteral("010101010101"));
    EXPECT_EQ(receiver.commands[2]->sourceKey, QStringLiteral("030303030303"));
}

// The caps per source and per message alone once let one peer park 8 sources
// x 4 messages x 64 MiB, about 2 GiB, in partial messages of one link.
TEST(Reassembly, PartialMessagesOfEverySourceShareOneBudgetTheStalestGivingWay)
{
    const protocol::PacketAddress one = {1, 1, 1, 1, 1, 1};
    const protocol::PacketAddress two = {2, 2, 2, 2, 2, 2};
    const protocol::PacketAddress three = {3, 3, 3, 3, 3, 3};
    struct Case
    {
        const char *name;
        QList<protocol::PacketAddress> sources; // of seq 1, 2, 3
    };
    const Case cases[] = {
        {"one source", {one, one, one}},
        {"a source each", {one, two, three}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PrmBuilder::Limits limits;
        // 9192 bytes hold two 4096-byte first chunks; a third would need 12288.
        limits.maxHeldBytes = 2 * 4096 + 1000; // two first chunks, not three
        Receiver receiver(limits);
        QList<QByteArray> messages;
        for (quint16 seq = 1; seq <= 3; ++seq)
            messages.append(messageOfLength(5000, seq));
        auto first = [&](int i) {
            return framedChunk(quint16(i + 1), messages[i], 0, 4096, 0, c.sources[i]);
        };
        auto last = [&](int i) {
            return framedChunk(quint16(i + 1), messages[i], 4096, 904, 0, c.sources[i]);
        };

        // Two first chunks, 8192 bytes held.
        receiver.feed(first(0) + first(1));
        EXPECT_EQ(receiver.messages.heldBytes(), 2u * 4096);
        // The third pushes out the stalest, seq 1, so the held total stays at 8192.
        receiver.feed(first(2));
        EXPECT_EQ(receiver.messages.heldBytes(), 2u * 4096);
        EXPECT_EQ(receiver.feed(last(0)), 0); // the oldest gave way
        EXPECT_EQ(receiver.feed(last(2)), 1); // the newest completes
        EXPECT_EQ(receiver.feed(last(1)), 1);
        // The same outcome with one source and with three shows that the budget spans all sources.
        ASSERT_EQ(receiver.commands.size(), 2u);
        EXPECT_EQ(receiver.commands[0]->seq, 3);
        EXPECT_EQ(receiver.commands[1]->seq, 2);
        EXPECT_EQ(receiver.messages.heldBytes(), 0u);
    }
}

// Bytes not given back when a partial message leaves would shrink the budget
// for good, until every partial message pushed out all others.
TEST(Reassembly, HeldBytesAreGivenBackWheneverAPartialMessageLeaves)
{
    // Each case leaves a receiver in some state and gives the bytes it should then hold.
    const QByteArray a = messageOfLength(5000, 1);
    const QByteArray b = messageOfLength(5000, 2);
    const protocol::PacketAddress other = {2, 2, 2, 2, 2, 2};
    struct Case
    {
        const char *name;
        PrmBuilder::Limits limits;
        std::function<void(Receiver &)> feed;
        quint64 held;
    };
    PrmBuilder::Limits oneMessage;
    oneMessage.maxMessagesPerSource = 1;
    PrmBuilder::Limits oneSource;
    oneSource.maxSources = 1;
    const PrmBuilder::Limits defaults;
    const QList<Case> cases = {
        {"completed", defaults,
            [&](Receiver &r) { r.feed(framedChunk(1, a, 0, 4096) + framedChunk(1, a, 4096, 904)); },
            0},
        {"chunk past its total", defaults,
            [&](Receiver &r) {
                r.feed(framedChunk(1, a, 0, 4096)
                    + slipFrame(transportPacket(1, 5000, 4096, QByteArray(1000, 'x'))));
            },
            0},
        {"chunk with another total", defaults,
            [&](Receiver &r) {
                r.feed(framedChunk(1, a, 0, 4096) + framedChunk(1, a, 4096, 904, 6000));
            },
            0},
        {"restarted", defaults,
            [&](Receiver &r) { r.feed(framedChunk(1, a, 0, 4096) + framedChunk(1, a, 0, 4096)); },
            4096},
        {"peer cleared", defaults,
            [&](Receiver &r) {
                r.feed(framedChunk(1, a, 0, 4096));
                // Clears the partial messages of the broadcast source, which is where these chunks
                // came from.
                r.messages.clearPeer(QStringLiteral("FFFFFFFFFFFF"));
            },
            0},
        {"all cleared", defaults,
            [&](Receiver &r) {
                r.feed(framedChunk(1, a, 0, 4096) + framedChunk(2, b, 0, 4096, 0, other));
                // clearAll drops the partial messages of every source.
                r.messages.clearAll();
            },
            0},
        {"pushed out within its source", oneMessage,
            [&](Receiver &r) { r.feed(framedChunk(1, a, 0, 4096) + framedChunk(2, b, 0, 4096)); },
            4096},
        {"its source pushed out", oneSource,
            [&](Receiver &r) {
                // One source at a time: the other source replaces the broadcast one, so 4096 bytes
                // stay.
                r.feed(framedChunk(1, a, 0, 4096) + framedChunk(2, b, 0, 4096, 0, other));
            },
            4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver(c.limits);
        c.feed(receiver);
        EXPECT_EQ(receiver.messages.heldBytes(), c.held);
    }
}

TEST(Reassembly, ClearPeerForgetsItsPartialMessages)
{
    const QByteArray message = messageOfLength(5000, 1);
    Receiver receiver;
    receiver.feed(framedChunk(1, message, 0, 4096));
    // After clearPeer the message's second chunk finds nothing, so it completes no message.
    receiver.messages.clearPeer(QStringLiteral("FFFFFFFFFFFF"));
    EXPECT_EQ(receiver.feed(framedChunk(1, message, 4096, 904)), 0);
}
