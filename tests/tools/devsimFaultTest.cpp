// Each fault of the simulator seen from a raw socket.

#include "codec/message.h"
#include "codec/wire.h"
#include "connectedSimulator.h"
#include "device/resultCodes.h"


#include <gtest/gtest.h>

using namespace devsim;

namespace {

// The tests install one Fault at a time for a request's category and command through
// sim.faults().set, send requests over the raw client inherited from ConnectedSimulator, and check
// what arrives: the reply's parameters, the order and sequence numbers of replies, the raw reads,
// the link's state, or the simulator's files, modes and log. A fault must be set before the
// request it is meant to change. kAmpMode goes with the amplifier-mode request (0, 4) and kDevMode
// with the mode request (0, 3), which serves as a second, unfaulted request.
constexpr quint16 kWrite = 0x8000;
// Amplifier 0 is set to mode 1; the withheld and held tests read ampModes.value(0) as 1 to show
// the request was carried out.
const ParamList kAmpMode{Param::u8(0), Param::u8(1)};
const ParamList kDevMode{Param::u8(0)};

class DevsimFault : public ConnectedSimulator
{
protected:
    // The defaults aim at the (0, 4) request. Every field is filled so each kind finds its value:
    // the rows below expect 0x80000123 as the first reply parameter under NegativeResult and 7 as
    // the third under ModeValue.
    void setFault(Fault::Kind kind, quint16 category = 0, quint16 command = 4)
    {
        Fault fault;
        fault.kind = kind;
        fault.code = 0x80000123;
        fault.delayMs = 150;
        fault.value = 7;
        // The loop in RepliesChangedInPlace calls this again and again for the same pair and
        // expects only the latest kind to act.
        sim.faults().set(category, command, fault);
    }

    // The amplifier-mode request (0, 4) and the reply that comes next.
    Message ampMode()
    {
        client.send(kWrite, 0, 4, kAmpMode);
        Message reply;
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a missed reply leaves a default Message for the caller's checks.
        EXPECT_TRUE(client.next(reply));
        return reply;
    }
};

TEST_F(DevsimFault, RepliesChangedInPlace)
{
    // One row per fault kind that keeps the message a reply and changes only its parameters; in an
    // unchanged reply index 0 is the result, index 1 the amplifier and index 2 the mode.
    const struct
    {
        Fault::Kind kind;
        std::function<void(const ParamList &)> check;
    } rows[] = {
        {Fault::NegativeResult,
            [](const ParamList &p) {
                EXPECT_EQ(p.value(0).toU32(), 0x80000123u);
                EXPECT_EQ(p.size(), 3) << "the reply keeps its size";
            }},
        {Fault::WrongAddress,
            [](const ParamList &p) {
                EXPECT_EQ(p.value(1).toU8(), 1) << "amplifier 0 echoed as 1";
            }},
        {Fault::ModeValue, [](const ParamList &p) { EXPECT_EQ(p.value(2).toU8(), 7); }},
        {Fault::FewParams, [](const ParamList &p) { EXPECT_EQ(p.size(), 1); }},
        {Fault::EmptyParams, [](const ParamList &p) { EXPECT_TRUE(p.isEmpty()); }},
    };
    // All rows share one connection, so each row's reply must be read before the next setFault.
    for (const auto &row : rows) {
        SCOPED_TRACE(Fault::kindName(row.kind).toStdString());
        setFault(row.kind);
        const Message reply = ampMode();
        EXPECT_TRUE(reply.isReply());
        ASSERT_EQ(reply.blocks.size(), 1);
        row.check(reply.blocks[0]);
    }
    // None of these changed replies leaves an Error entry in the simulator's log.
    EXPECT_TRUE(sim.log().entriesOf(LogEntry::Error).isEmpty());
}

TEST_F(DevsimFault, NegativeResultChangesNothing)
{
    // The fault is on (2, 1), the file write: the reply still carries three parameters with a
    // negative result, and the file is not stored.
    setFault(Fault::NegativeResult, 2, 1);
    client.send(kWrite, 2, 1, {Param::text(QStringLiteral("h:\\F")), Param::bytes("x")});
    Message reply;
    ASSERT_TRUE(client.next(reply));
    EXPECT_EQ(reply.blocks[0].size(), 3);
    EXPECT_FALSE(sim.state().files.contains(QStringLiteral("h:\\F")));
}

TEST_F(DevsimFault, OnlyTheNthRequest)
{
    // Only nth is set, so the kind is the default one; its result is 0x80000001.
    Fault fault;
    fault.nth = 2;
    sim.faults().set(0, 4, fault);
    // With nth = 2 only the second (0, 4) request is changed: results 0, then 0x80000001, then 0
    // again.
    EXPECT_EQ(result(ampMode()), 0);
    // Cast to quint32 because the code lies above the signed 32-bit range.
    EXPECT_EQ(quint32(result(ampMode())), 0x80000001u);
    EXPECT_EQ(result(ampMode()), 0);
}

TEST_F(DevsimFault, WithheldReply)
{
    // Withhold carries out the request but sends no reply for it.
    setFault(Fault::Withhold);
    client.send(kWrite, 0, 4, kAmpMode);
    const quint16 next = client.send(kWrite, 0, 3, kDevMode);
    Message reply;
    ASSERT_TRUE(client.next(reply));
    EXPECT_EQ(reply.seq, next) << "the withheld reply never came";
    EXPECT_EQ(sim.state().ampModes.value(0), 1) << "the request was carried out";
    // Nothing else arrives within 300 ms, so the withheld reply is not merely late.
    EXPECT_FALSE(client.next(reply, 300));
}

TEST_F(DevsimFault, DelayedReplyComesAfterTheNextOne)
{
    // Delay sends the first reply only after the reply to the request that follows it.
    setFault(Fault::Delay);
    const quint16 first = client.send(kWrite, 0, 4, kAmpMode);
    const quint16 second = client.send(kWrite, 0, 3, kDevMode);
    Message a, b;
    ASSERT_TRUE(client.next(a));
    ASSERT_TRUE(client.next(b));
    EXPECT_EQ(a.seq, second);
    EXPECT_EQ(b.seq, first);
}

TEST_F(DevsimFault, LateReplyWaitsForTheNextRequest)
{
    // Late holds the reply until another request comes in; 300 ms of silence shows it is not just
    // slow.
    setFault(Fault::Late);
    const quint16 first = client.send(kWrite, 0, 4, kAmpMode);
    Message a, b;
    EXPECT_FALSE(client.next(a, 300));
    const quint16 second = client.send(kWrite, 0, 3, kDevMode);
    ASSERT_TRUE(client.next(a));
    ASSERT_TRUE(client.next(b));
    // The late reply goes out ahead of the reply to the request that set it free.
    EXPECT_EQ(a.seq, first);
    EXPECT_EQ(b.seq, second);
}

// Held through later requests and their replies, until the owner lets it go.
TEST_F(DevsimFault, HeldReplyWaitsForItsRelease)
{
    setFault(Fault::Hold);
    const quint16 first = client.send(kWrite, 0, 4, kAmpMode);
    const quint16 second = client.send(kWrite, 0, 3, kDevMode);
    Message a, b;
    ASSERT_TRUE(client.next(a));
    EXPECT_EQ(a.seq, second);
    // Only this call sends the held reply; the (0, 3) reply has already passed it.
    sim.releaseHeld();
    ASSERT_TRUE(client.next(b));
    EXPECT_EQ(b.seq, first);
    EXPECT_EQ(sim.state().ampModes.value(0), 1) << "the request was carried out";
}

TEST_F(DevsimFault, DuplicatedReply)
{
    // Duplicate sends the same reply twice, with one sequence number and equal blocks.
    setFault(Fault::Duplicate);
    const quint16 seq = client.send(kWrite, 0, 4, kAmpMode);
    Message a, b;
    ASSERT_TRUE(client.next(a));
    ASSERT_TRUE(client.next(b));
    EXPECT_EQ(a.seq, seq);
    EXPECT_EQ(b.seq, seq);
    EXPECT_EQ(a.blocks, b.blocks);
}

TEST_F(DevsimFault, WrongHeaderSumMakesTheReplyUnreadable)
{
    // The client cannot read a frame whose header sum is wrong, so next() finds nothing and the
    // reason lands in client.problems.
    setFault(Fault::WrongHeaderSum);
    client.send(kWrite, 0, 4, kAmpMode);
    Message reply;
    EXPECT_FALSE(client.next(reply, 300));
    ASSERT_FALSE(client.problems.isEmpty());
    EXPECT_EQ(client.problems.first(), QStringLiteral("wrong header sum"));
}

TEST_F(DevsimFault, ClosedLink)
{
    // CloseLink closes the connection instead of replying; a new RawClient on the same port is
    // still served.
    setFault(Fault::CloseLink);
    client.send(kWrite, 0, 4, kAmpMode);
    EXPECT_TRUE(client.waitClosed());
    RawClient again;
    ASSERT_TRUE(again.connectTo(sim.port()));
    again.send(kWrite, 0, 3, kDevMode);
    Message reply;
    EXPECT_TRUE(again.next(reply)) << "the device takes the next connection";
}

TEST_F(DevsimFault, LinkDroppedRightAfterTheReply)
{
    // DropAfterReply delivers a whole reply with result 0 and then closes the link.
    setFault(Fault::DropAfterReply);
    const Message reply = ampMode();
    EXPECT_EQ(result(reply), 0);
    EXPECT_TRUE(client.waitClosed());
    RawClient again;
    ASSERT_TRUE(again.connectTo(sim.port()));
    again.send(kWrite, 0, 3, kDevMode);
    Message next;
    EXPECT_TRUE(again.next(next)) << "the device takes the next connection";
}

TEST_F(DevsimFault, GarbageBeforeTheReply)
{
    // Garbage puts stray bytes ahead of the frame; the client still decodes the reply, and the
    // first raw read shows those bytes followed by 0xC0.
    setFault(Fault::Garbage);
    const Message reply = ampMode();
    EXPECT_EQ(result(reply), 0);
    EXPECT_TRUE(client.reads.first().startsWith("\x41\x42\x43\xC0"));
}

TEST_F(DevsimFault, FrameSplitAcrossWrites)
{
    // SplitFrame writes one reply in at least two pieces, so the first raw read stops short of
    // kFrameEnd.
    setFault(Fault::SplitFrame);
    const Message reply = ampMode();
    EXPECT_EQ(result(reply), 0);
    ASSERT_GE(client.reads.size(), 2);
    EXPECT_NE(client.reads.first().back(), kFrameEnd) << "the first read ends inside the frame";
}

TEST_F(DevsimFault, SlowAcknowledgementsOfARequestsChunks)
{
    // SlowAck holds each acknowledgement of the write's chunks for delayMs, 200 ms here.
    Fault fault;
    fault.kind = Fault::SlowAck;
    fault.delayMs = 200;
    sim.faults().set(2, 1, fault);
    client.send(kWrite, 2, 1,
        {Param::text(QStringLiteral("h:\\BIG")), Param::bytes(QByteArray(5000, 'b'))});
    // Waiting only 100 ms for the first acknowledgement must fail, because it is held for 200 ms.
    EXPECT_FALSE(client.waitForAcks(1, 100)) << "not acknowledged at once";
    // Two acknowledgements are expected, so the 5000-byte payload spans at least two chunks, and
    // the file is still stored whole.
    EXPECT_TRUE(client.waitForAcks(2));
    Message reply;
    ASSERT_TRUE(client.next(reply));
    EXPECT_EQ(result(reply), 0);
    EXPECT_EQ(sim.state().files.read(QStringLiteral("h:\\BIG")).size(), 5000);
}

} // namespace
