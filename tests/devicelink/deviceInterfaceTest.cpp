/*
 * Drives the session, deviceInterface, against a hand-driven RawDevice over a TcpClient, with time
 * advanced by hand through evtTimeout ticks. Cases cover outgoing chunks paced by
 * acknowledgements, acknowledgement of replies that span packets, numbering of received messages
 * by id, watches that turn into a failed substitute reply on expiry or on a dropped link, seq
 * wrap, keep-alives, what close forgets, and wire dumps. Before open() the device sees nothing and
 * sends fail, yet watches are still registered, which several cases rely on.
 */
#include "session/deviceInterface.h"
#include "exchanges/requestBlock.h"
#include "messageLog.h"
#include "session/tcpClient.h"
#include "sessionTestSupport.h"

#include <QLoggingCategory>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Address codes the device puts on replies and on notifications.
constexpr quint16 kReply = 0x8001;
constexpr quint16 kNotification = 0x8000;

// Three parameters (a u32 result and two bytes); the checks on received messages expect exactly
// three.
QByteArray resultBlock(quint32 result = 0)
{
    requestBlock block;
    block.u32(result).u8(1).u8(1);
    return blockBytes(block);
}

// The frames of a file-read reply too long for one packet.
QList<QByteArray> twoPacketReply(quint16 seq)
{
    // A u32 and a 5000-byte blob exceed one 4096-byte chunk, so this gives two frames; category
    // 0x02, command 0 is received as fileRead.
    requestBlock big;
    big.u32(0).bytes(QByteArray(5000, 'r'));
    return RawDevice::frames(seq, kReply, 0x02, 0, blockBytes(big));
}

const ParameterDatas &oneByte()
{
    // Built on the first call only; the static block keeps the returned reference valid across
    // calls.
    static requestBlock block;
    if (block.parameters().isEmpty())
        block.u8(1);
    return block.parameters();
}

struct SessionTest : SessionFixture
{
    // One evtTimeout is one tick; watch expiries and keep-alive pacing are counted in these ticks.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            session.evtTimeout();
    }
    // A message of exactly `length` bytes: one blob in one block.
    bool sendFileWriteOf(int length, quint16 *seq = nullptr)
    {
        requestBlock block;
        // The rest of the message takes 21 bytes, so the whole is length bytes: 9000 gives 8979
        // bytes of 'x' and chunks of 4096, 4096 and 808.
        block.bytes(QByteArray(length - 21, 'x'));
        return session.send(messageOf(requestType::fileWrite), deviceInterface::AddressWrite,
            block.parameters(), true, seq);
    }
    bool sendSilent()
    {
        // A silent write awaits no reply, so it leaves no watch and can be sent without affecting
        // watch counts.
        return session.send(
            messageOf(requestType::setPrm), deviceInterface::AddressSilentWrite, oneByte(), true);
    }
};

bool isKeepAlive(const PacketData &packet)
{
    ProByteArray message;
    // The chunk is parsed as a whole message, which holds only for messages sent in one packet.
    packet.chunk.appendTo(message);
    CommandData header;
    return PrmBuilder::parseHeader(message, header) && header.category == 0xF0
        && header.command == 5 && header.addressCode == 0x8010 && header.blockCount == 1
        && message.readU16(12) == 0; // one block without parameters
}

bool isSilentWrite(const PacketData &packet)
{
    ProByteArray message;
    packet.chunk.appendTo(message);
    CommandData header;
    // Silent writes are told apart by category 0x01 with address code 0.
    return PrmBuilder::parseHeader(message, header) && header.category == 0x01
        && header.addressCode == 0x0000;
}

} // namespace

TEST_F(SessionTest, ChunksGoOutOneAcknowledgementAtATime)
{
    open();
    quint16 seq = 0;
    ASSERT_TRUE(sendFileWriteOf(9000, &seq));
    // Only the first of three chunks goes out; the rest wait for acknowledgements.
    ASSERT_TRUE(device.waitForPackets(1));
    // A packet of the device's own is no acknowledgement: the PC's
    // acknowledgement of it comes back behind anything sent before it.
    const QList<QByteArray> reply = twoPacketReply(3);
    // The device's own first packet is acknowledged by the PC, yet releases no queued chunk: one
    // packet out, two still queued.
    device.write(reply[0]);
    ASSERT_TRUE(device.waitForAcks(1));
    EXPECT_EQ(device.packetCount(), 1);
    EXPECT_EQ(session.queuedPackets(), 2);
    device.write(reply[1]);
    ASSERT_TRUE(received.waitFor(1));

    // Each acknowledgement from the device releases exactly one further chunk.
    device.ack();
    ASSERT_TRUE(device.waitForPackets(2));
    EXPECT_EQ(session.queuedPackets(), 1);
    device.ack();
    ASSERT_TRUE(device.waitForPackets(3));
    EXPECT_EQ(session.queuedPackets(), 0);

    // 4096 + 4096 + 808 = 9000, the length of the message.
    const int lengths[] = {4096, 4096, 808};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(device.packet(i).chunk.length(), lengths[i]);
        EXPECT_EQ(device.packet(i).offset, quint32(4096 * i));
        EXPECT_EQ(device.packet(i).total, 9000u);
        EXPECT_EQ(device.packet(i).seq, seq);
        // The more flag is set on every chunk but the last.
        EXPECT_EQ(device.packet(i).more, i < 2 ? 1 : 0);
        EXPECT_EQ(device.packet(i).destination, protocol::kBroadcastAddress);
    }
    ASSERT_EQ(device.messages().size(), 1u);
    EXPECT_EQ(device.messages()[0]->category, 0x02);
    EXPECT_EQ(device.messages()[0]->command, 1);
}

// A stray byte in front of an acknowledgement neither hides it nor makes the
// next frame's opening count as one: each queued chunk waits for its own.
TEST_F(SessionTest, AStrayByteBeforeAnAcknowledgementHidesNeitherItNorTheReplyBehind)
{
    open();
    ASSERT_TRUE(sendFileWriteOf(9000));
    ASSERT_TRUE(device.waitForPackets(1));
    const QList<QByteArray> reply = RawDevice::frames(40, kReply, 0x00, 3, resultBlock());
    ASSERT_EQ(reply.size(), 1);
    // Stray byte, acknowledgement and a one-packet reply arrive in a single write.
    device.write("\x41\xC0\xC0" + reply[0]);
    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.messages[0]->seq, 40);
    // That acknowledgement released the second chunk; the third still waits.
    ASSERT_TRUE(device.waitForPackets(2));
    EXPECT_EQ(session.queuedPackets(), 1);

    device.write("\x42\xC0\xC0");
    ASSERT_TRUE(device.waitForPackets(3));
    EXPECT_EQ(session.queuedPackets(), 0);
    // The third chunk starts at 2 × 4096 = 8192.
    EXPECT_EQ(device.packet(2).offset, 8192u);
}

TEST_F(SessionTest, ANewMessageDiscardsTheUnsentChunksOfThePrevious)
{
    open();
    // 8192 bytes make exactly two full chunks; the first says more follow.
    ASSERT_TRUE(sendFileWriteOf(8192));
    ASSERT_TRUE(device.waitForPackets(1));
    EXPECT_EQ(device.packet(0).more, 1);
    // The new message empties the queue at once, so the second chunk of the file write is never
    // sent.
    ASSERT_TRUE(sendSilent());
    EXPECT_EQ(session.queuedPackets(), 0);
    device.ack();
    ASSERT_TRUE(sendSilent());
    ASSERT_TRUE(device.waitForPackets(3));
    EXPECT_TRUE(isSilentWrite(device.packet(1)));
    // Packets 1 and 2 are both silent writes: nothing of the discarded chunk went out between
    // them.
    EXPECT_TRUE(isSilentWrite(device.packet(2)));
}

TEST_F(SessionTest, AReplyInSeveralPacketsIsAcknowledgedAfterEachRead)
{
    open();
    const QList<QByteArray> frames = twoPacketReply(3);
    ASSERT_EQ(frames.size(), 2);
    device.write(frames[0]);
    ASSERT_TRUE(device.waitForAcks(1));
    device.write(frames[1]);
    // One acknowledgement per packet read.
    ASSERT_TRUE(device.waitForAcks(2));
    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.messages[0]->id, receivedId::fileRead);
    EXPECT_EQ(received.messages[0]->seq, 3);

    // A reply in one packet is not acknowledged.
    device.send(4, kReply, 0x00, 3, resultBlock());
    ASSERT_TRUE(received.waitFor(2));
    // An acknowledgement would have gone out before anything sent after it.
    ASSERT_TRUE(sendSilent());
    ASSERT_TRUE(device.waitForPackets(1));
    // Still 2: the one-packet reply added no acknowledgement, or it would have reached the device
    // ahead of this write.
    EXPECT_EQ(device.ackCount(), 2);
}

TEST_F(SessionTest, ReceivedMessagesAreNumberedByTheirReceivedId)
{
    open();
    struct Case
    {
        quint16 addressCode;
        quint16 category;
        quint16 command;
    };
    // Seqs run from 100; the entries at 102 and 103 are dropped, so five messages arrive: 100,
    // 101, 104, 105 and the final 106.
    const Case cases[] = {
        {kReply, 0x00, 4},
        {kNotification, 0xF1, 99}, // any general-string notification
        {kNotification, 0x02, 0}, // not a notification: dropped
        {kReply, 0x00, 8}, // not a reply: dropped
        {kNotification, 0x00, 10},
        {kReply, 0xFF, 2},
    };
    quint16 seq = 100;
    for (const Case &c : cases)
        device.send(seq++, c.addressCode, c.category, c.command, resultBlock());
    // Behind them a reply that is delivered: the dropped ones would be
    // handled before it.
    device.send(seq, kReply, 0x00, 4, resultBlock());
    ASSERT_TRUE(received.waitFor(5));
    ASSERT_EQ(received.messages.size(), 5u);
    const receivedId ids[] = {receivedId::ampMode, receivedId::notifyGeneralStr,
        receivedId::notifySceneZOR, receivedId::replyFFCmd2, receivedId::ampMode};
    const quint16 seqs[] = {100, 101, 104, 105, 106};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received.messages[size_t(i)]->id, ids[i]);
        EXPECT_EQ(received.messages[size_t(i)]->seq, seqs[i]);
        EXPECT_EQ(received.messages[size_t(i)]->timedOut, 0);
        EXPECT_EQ(received.messages[size_t(i)]->parameters.size(), 3);
    }
}

// No link: the sends fail but the watches are registered all the same.
TEST_F(SessionTest, AnUnansweredMessageGetsASubstituteReplyWhenItsWatchExpires)
{
    using Send = std::function<bool(deviceInterface &, quint16 *)>;
    struct Case
    {
        const char *name;
        Send send;
        receivedId id;
        int ticks;
    };
    // Each case gives the ticks its watch lasts: 2 for short exchanges, 24 for file read and file
    // sync.
    const Case cases[] = {
        {"amp mode",
            [](deviceInterface &s, quint16 *seq) {
                return s.send(messageOf(requestType::setAmpMode), deviceInterface::AddressWrite,
                    oneByte(), true, seq);
            },
            receivedId::ampMode, 2},
        {"parameter read",
            [](deviceInterface &s, quint16 *seq) {
                return s.send(messageOf(requestType::setPrm), deviceInterface::AddressRead,
                    oneByte(), true, seq);
            },
            receivedId::prm, 2},
        {"log-on",
            [](deviceInterface &s, quint16 *seq) {
                return s.send(messageOf(requestType::connect), deviceInterface::AddressWrite,
                    oneByte(), true, seq);
            },
            receivedId::logOn, 2},
        {"file read",
            [](deviceInterface &s, quint16 *seq) {
                return s.send(messageOf(requestType::fileRead), deviceInterface::AddressRead,
                    oneByte(), true, seq);
            },
            receivedId::fileRead, 24},
        {"file sync",
            [](deviceInterface &s, quint16 *seq) {
                return s.send(messageOf(requestType::fileSync), deviceInterface::AddressWrite,
                    oneByte(), true, seq);
            },
            receivedId::fileSync, 24},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        received.messages.clear();
        quint16 seq = 0;
        // Not opened: the send fails, but a seq is still assigned and a watch registered.
        EXPECT_FALSE(c.send(session, &seq));
        EXPECT_EQ(session.watchCount(), 1);
        // One tick before expiry nothing has been delivered.
        ticks(c.ticks - 1);
        EXPECT_TRUE(received.messages.empty());
        ticks(1);
        ASSERT_EQ(received.messages.size(), 1u);
        const rcvMessageContainer &reply = *received.messages[0];
        EXPECT_EQ(reply.id, c.id);
        EXPECT_EQ(reply.timedOut, 1);
        EXPECT_EQ(reply.seq, seq);
        // The substitute carries a single u32 result, the failed code, and is marked timed out.
        ASSERT_EQ(reply.parameters.size(), 1);
        EXPECT_EQ(reply.parameters.at(0)->type(), protocol::TypeU32);
        EXPECT_EQ(reply.parameters.at(0)->toU32(), code(resultCode::failed));
        EXPECT_EQ(session.watchCount(), 0);
    }
}

TEST_F(SessionTest, MessagesThatAwaitNoReplyGetNoWatch)
{
    // A silent address, or a false last argument, leaves no watch; 30 ticks then deliver nothing.
    EXPECT_FALSE(session.send(
        messageOf(requestType::setPrm), deviceInterface::AddressSilentWrite, oneByte(), true));
    EXPECT_FALSE(session.send(
        messageOf(requestType::setGeneralSync), deviceInterface::AddressWrite, oneByte(), false));
    EXPECT_FALSE(session.send(
        messageOf(requestType::setPrms), deviceInterface::AddressSilentWrite, &oneByte(), 1, true));
    EXPECT_EQ(session.watchCount(), 0);
    ticks(30);
    EXPECT_TRUE(received.messages.empty());
}

TEST_F(SessionTest, ABlockWriteAwaitsOneReplyPerBlock)
{
    requestBlock blocks[3];
    ParameterDatas parameters[3];
    // Three blocks, each one byte holding its index, copied out for the multi-block send.
    for (int i = 0; i < 3; ++i) {
        blocks[i].u8(quint8(i));
        blocks[i].parameters().copyTo(parameters[i]);
    }
    // Unanswered: each expiry yields one substitute and restarts the watch.
    quint16 seq = 0;
    EXPECT_FALSE(session.send(
        messageOf(requestType::setPrms), deviceInterface::AddressWrite, parameters, 3, true, &seq));
    // Each expiry after 2 ticks yields one substitute with the same seq; the watch stays for the
    // next block until the third.
    for (int expired = 1; expired <= 3; ++expired) {
        ticks(2);
        ASSERT_EQ(received.messages.size(), size_t(expired));
        EXPECT_EQ(received.messages.back()->seq, seq);
        EXPECT_EQ(session.watchCount(), expired < 3 ? 1 : 0);
    }

    // Answered: each reply restarts the watch, the third releases it.
    received.messages.clear();
    // Opened only now, so these sends reach the device and replies can answer them.
    open();
    ASSERT_TRUE(session.send(
        messageOf(requestType::setPrms), deviceInterface::AddressWrite, parameters, 3, true, &seq));
    for (int replies = 1; replies <= 3; ++replies) {
        // Replies arrive at ticks 1, 2 and 3; the watch lasts 2 ticks, so it survives only because
        // each reply restarts it.
        ticks(1);
        device.send(seq, kReply, 0x01, 0, resultBlock());
        ASSERT_TRUE(received.waitFor(size_t(replies)));
        EXPECT_EQ(session.watchCount(), replies < 3 ? 1 : 0);
    }
    // Released after the third reply: further ticks give no substitute.
    ticks(2);
    EXPECT_EQ(received.messages.size(), 3u);
}

TEST_F(SessionTest, TheSeqWrapsAndRepliesStillFindTheirWatches)
{
    open();
    // The next seq handed out is 65535 and the one after wraps to 0; both watches must still be
    // found by their replies.
    session.setSeqCounter(65535);
    quint16 seqs[2] = {1, 1};
    for (quint16 &seq : seqs)
        ASSERT_TRUE(session.send(
            messageOf(requestType::setMode), deviceInterface::AddressWrite, oneByte(), true, &seq));
    EXPECT_EQ(seqs[0], 65535);
    EXPECT_EQ(seqs[1], 0);
    ASSERT_TRUE(device.waitForPackets(2));
    EXPECT_EQ(device.packet(0).seq, 65535);
    EXPECT_EQ(device.packet(1).seq, 0);
    EXPECT_EQ(session.watchCount(), 2);
    for (quint16 seq : seqs)
        device.send(seq, kReply, 0x00, 3, resultBlock());
    ASSERT_TRUE(received.waitFor(2));
    EXPECT_EQ(session.watchCount(), 0);
}

TEST_F(SessionTest, TheKeepAliveGoesOutEverySecondIdleTickAndLeavesNoWatch)
{
    open();
    // Not connected yet, so no keep-alive goes out.
    ticks(2); // not connected yet: no keep-alive
    session.setConnected();
    // Idle and connected: one keep-alive on every second tick, two in four.
    ticks(4); // two keep-alives
    ASSERT_TRUE(sendSilent());
    ticks(2); // the write postponed the third keep-alive by one tick
    ASSERT_TRUE(sendSilent());
    ASSERT_TRUE(device.waitForPackets(5));
    EXPECT_TRUE(isKeepAlive(device.packet(0)));
    EXPECT_TRUE(isKeepAlive(device.packet(1)));
    EXPECT_TRUE(isSilentWrite(device.packet(2)));
    EXPECT_TRUE(isKeepAlive(device.packet(3)));
    EXPECT_TRUE(isSilentWrite(device.packet(4)));
    EXPECT_EQ(session.watchCount(), 0);

    // After setDisconnected, four idle ticks send nothing; the packet count below confirms it.
    session.setDisconnected();
    ticks(4);
    // The last write follows everything sent before it: no other keep-alive
    // went out, connected or not.
    ASSERT_TRUE(sendSilent());
    ASSERT_TRUE(device.waitForPackets(6));
    EXPECT_EQ(device.packetCount(), 6);
    EXPECT_TRUE(isSilentWrite(device.packet(5)));
}

TEST_F(SessionTest, TheKeepAliveWaitsUntilAPacedTransferIsDone)
{
    open();
    session.setConnected();
    ASSERT_TRUE(sendFileWriteOf(9000));
    ASSERT_TRUE(device.waitForPackets(1));
    // Ticks while chunks are still queued send no keep-alive in between them.
    ticks(3);
    device.ack();
    ASSERT_TRUE(device.waitForPackets(2));
    ticks(1);
    device.ack();
    ASSERT_TRUE(device.waitForPackets(3));
    ticks(2);
    // Two idle ticks after the last chunk bring the keep-alive as packet 3.
    ASSERT_TRUE(device.waitForPackets(4));
    EXPECT_TRUE(isKeepAlive(device.packet(3)));
    ASSERT_EQ(device.messages().size(), 2u);
    EXPECT_EQ(device.messages()[0]->category, 0x02); // the transfer arrived whole
    EXPECT_EQ(session.watchCount(), 1); // the file write's own
}

TEST_F(SessionTest, APartialFrameOfAnEarlierLinkDoesNotSwallowTheNextReply)
{
    // The link ends once from each side, and the same checks follow either way.
    for (const bool deviceDrops : {false, true}) {
        SCOPED_TRACE(deviceDrops ? "dropped by the device" : "closed by the PC");
        received.messages.clear();
        open();
        // The first packet of a two-packet reply, then the start of a frame,
        // in one write: once the PC acknowledged the packet it has read both
        // (or at least the unfinished message, which must go as well).
        const QList<QByteArray> reply = twoPacketReply(6);
        const int acks = device.ackCount();
        // The trailing bytes open a frame that never ends; it must be thrown away with the link.
        device.write(reply[0] + QByteArrayLiteral("\xC0\x00\x29\x00"));
        ASSERT_TRUE(device.waitForAcks(acks + 1));
        if (deviceDrops) {
            device.drop();
            // Waits until the client's own send fails, showing the drop has reached it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !client.send("x"); }, 5000));
        } else {
            ASSERT_TRUE(session.close());
        }
        // Reopened: neither the unfinished seq-6 message nor the partial frame may join the new
        // stream.
        open();
        // Each read is handled once, however often the link was opened: a
        // second handling of 7 would come before 9.
        for (quint16 seq : {7, 8, 9})
            device.send(seq, kReply, 0x00, 3, resultBlock());
        ASSERT_TRUE(received.waitFor(3));
        ASSERT_EQ(received.messages.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(received.messages[size_t(i)]->seq, 7 + i);
        ASSERT_TRUE(session.close());
    }
}

TEST_F(SessionTest, ClosingForgetsQueuedChunksAndWatches)
{
    open();
    ASSERT_TRUE(sendFileWriteOf(9000));
    // 9000 bytes: one chunk sent, two queued, and one watch.
    EXPECT_EQ(session.queuedPackets(), 2);
    EXPECT_EQ(session.watchCount(), 1);
    ASSERT_TRUE(session.close());
    EXPECT_EQ(session.queuedPackets(), 0);
    EXPECT_EQ(session.watchCount(), 0);
    // Unlike a dropped link, close gives no substitute replies when ticks pass.
    ticks(30);
    EXPECT_TRUE(received.messages.empty());
}

// A dropped link used to leave a file write waiting for its whole watch, the
// worker and every request behind it held on a dead link.
TEST_F(SessionTest, ALinkTheDeviceDropsEndsEveryWatchAtOnce)
{
    requestBlock blocks[2];
    ParameterDatas parameters[2];
    for (int i = 0; i < 2; ++i) {
        blocks[i].u8(quint8(i));
        blocks[i].parameters().copyTo(parameters[i]);
    }
    open();
    quint16 blockSeq = 0;
    quint16 fileSeq = 0;
    ASSERT_TRUE(session.send(messageOf(requestType::setPrms), deviceInterface::AddressWrite,
        parameters, 2, true, &blockSeq));
    ASSERT_TRUE(sendFileWriteOf(9000, &fileSeq));
    ASSERT_TRUE(device.waitForPackets(2));
    EXPECT_EQ(session.watchCount(), 2);
    EXPECT_EQ(session.queuedPackets(), 2);

    device.drop();
    // The drop yields three substitutes at once: one per block of the two-block write, then the
    // file write's.
    ASSERT_TRUE(received.waitFor(3));
    EXPECT_EQ(session.watchCount(), 0);
    EXPECT_EQ(session.queuedPackets(), 0);
    struct Expected
    {
        quint16 seq;
        receivedId id;
    };
    const Expected expected[] = {
        {blockSeq, receivedId::prm}, {blockSeq, receivedId::prm}, {fileSeq, receivedId::fileWrite}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const rcvMessageContainer &reply = *received.messages[size_t(i)];
        EXPECT_EQ(reply.seq, expected[i].seq);
        EXPECT_EQ(reply.id, expected[i].id);
        EXPECT_EQ(reply.timedOut, 1);
        ASSERT_EQ(reply.parameters.size(), 1);
        EXPECT_EQ(reply.parameters.at(0)->toU32(), code(resultCode::failed));
    }
    // Nothing more follows: every watch ended with the drop.
    ticks(30);
    EXPECT_EQ(received.messages.size(), 3u);
}

TEST_F(SessionTest, OpenRefusesNullAddresses)
{
    const QHostAddress local(QHostAddress::LocalHost);
    // A null address on either side is refused.
    EXPECT_FALSE(session.open(QHostAddress(), QString(), local, QString(), device.port()));
    EXPECT_FALSE(session.open(local, QString(), QHostAddress(), QString(), device.port()));
    // A good open behind them: the device's first connection is that one.
    open();
    // Only one connection reached the device, so the refused opens never tried to connect.
    EXPECT_FALSE(device.hasPendingConnection());
}

// Wire dumps are for chasing a protocol fault: off unless asked for, since a
// busy link would flood the log.
TEST_F(SessionTest, TrafficIsDumpedOnlyWhenTheWireCategoryIsOn)
{
    open();
    // Counts the log lines of wire dumps, those starting with "tcp ".
    const auto dumps = [](const messageLog &log) {
        int count = 0;
        for (const QString &line : log.lines())
            count += line.startsWith(QLatin1String("tcp ")) ? 1 : 0;
        return count;
    };
    {
        // With the wire category at its default, the write is logged without a dump.
        messageLog log;
        ASSERT_TRUE(sendSilent());
        ASSERT_TRUE(device.waitForPackets(1));
        EXPECT_EQ(dumps(log), 0);
    }
    // Turning on the wire debug category: the write and the received reply give one dump line
    // each.
    QLoggingCategory::setFilterRules(QStringLiteral("qad.devicelink.wire.debug=true"));
    messageLog log;
    ASSERT_TRUE(sendSilent());
    ASSERT_TRUE(device.waitForPackets(2));
    device.send(9, kReply, 0x00, 3, resultBlock());
    ASSERT_TRUE(received.waitFor(1));
    // Filter rules are reset so the category is off again for later tests.
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(dumps(log), 2);
    EXPECT_TRUE(log.lines().first().startsWith(QLatin1String("tcp tx c0 ")));
}
