// The session and the worker thread against the device simulator on
// 127.0.0.1, with the session tick scaled down.

#include "device/deviceSimulator.h"
#include "exchanges/requestBlock.h"
#include "session/deviceInterface.h"
#include "session/tcpClient.h"
#include "workerTestSupport.h"

#include <QTest>

namespace {

constexpr quint32 kFailure = code(resultCode::failed);
// Unlike in the support file, this timeout is not scaled.
constexpr int kWaitMs = 10000;

using devsim::DeviceSimulator;
using devsim::Fault;
using devsim::LogEntry;

// Collects, in log order, every message the simulator received with the given category and
// command.
QList<LogEntry> messagesIn(DeviceSimulator &sim, quint16 category, quint16 command)
{
    QList<LogEntry> found;
    for (const LogEntry &entry : sim.log().entries()) {
        if (entry.kind == LogEntry::MessageIn && entry.is(category, command))
            found.append(entry);
    }
    return found;
}

bool waitForMessagesIn(DeviceSimulator &sim, quint16 category, quint16 command, int n)
{
    // The log is searched again on each poll until n matching messages have arrived.
    return QTest::qWaitFor([&] { return messagesIn(sim, category, command).size() >= n; }, kWaitMs);
}

void expectResult(const QVariantMap &report, quint32 result, quint32 devErrCode)
{
    EXPECT_EQ(report.value("result").toUInt(), result);
    EXPECT_EQ(report.value("devErrCode").toUInt(), devErrCode);
}

// nth defaults to 0 when no occurrence is given.
Fault fault(Fault::Kind kind, int nth = 0)
{
    Fault f;
    f.kind = kind;
    f.nth = nth;
    return f;
}

// The worker thread with the simulator as its device.
struct SimulatorWorkerTest : WorkerTest
{
    DeviceSimulator sim;

    // A reply the device does not withhold always comes within the watch;
    // only the withheld ones may run it out.
    void openLink(int sessionTickMs, int replyWatchTicks = 2)
    {
        ASSERT_TRUE(sim.listen());
        // The session tick and the number of ticks a reply watch lasts are set per test.
        startWorker(fastTiming(sessionTickMs, replyWatchTicks));
        queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(sim.port()));
        expectResult(nextReport("cmd_OpenSocket"), 0, 0);
        // Waits until the simulator actually holds the link, not just until the report of success.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 1; }, kWaitMs));
    }
};

// The session alone, in this thread, with the simulator as its device; the
// tick is driven by hand.
struct SimulatorSessionTest : ::testing::Test
{
    // A tick of a whole day never fires by itself; ticks() drives it by hand instead.
    Timing timing = [] {
        Timing t;
        t.sessionTickMs = 24 * 60 * 60 * 1000;
        return t;
    }();
    DeviceSimulator sim;
    TcpClient client{timing};
    RecordingRx received;
    deviceInterface session{&client, &received, timing};

    void SetUp() override
    {
        ASSERT_TRUE(sim.listen());
        const QHostAddress local(QHostAddress::LocalHost);
        ASSERT_TRUE(session.open(local, QString(), local, QString(), sim.port()));
        // With no worker thread to mark the link as up, it is marked here directly.
        session.setConnected();
    }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            session.evtTimeout();
    }
    bool sendFileWriteOf(int length, quint16 *seq)
    {
        requestBlock block;
        // The payload is length minus 21 bytes, so a length of 9000 gives the 8979 bytes checked
        // later.
        block.bytes(QByteArray(length - 21, 'x'));
        return session.send(messageOf(requestType::fileWrite), deviceInterface::AddressWrite,
            block.parameters(), true, seq);
    }
};

} // namespace

TEST_F(SimulatorWorkerTest, LogsOnWithTheConfirmationAndOffWithFlagZero)
{
    openLink(5000);
    queue("cmd_Connect", requestType::connect, {{"comMngSeq_Key", "{key}"}});
    const QVariantMap on = nextReport("cmd_Connect");
    expectResult(on, 0, 0);
    EXPECT_EQ(on.value("comMngSeq_Key"), "{key}");
    queue("cmd_Disconnect", requestType::connect);
    expectResult(nextReport("cmd_Disconnect"), 0, 0);

    // The form the simulator log uses for a 16-byte field of zeros.
    const QString zeros = QStringLiteral("bytes[16]:") + QString(32, '0');
    const QList<LogEntry> logons = messagesIn(sim, 0x00, 1);
    ASSERT_EQ(logons.size(), 2);
    EXPECT_EQ(logons[0].addressCode, 0x8000);
    const QStringList logOn{"u8:1", zeros, "u32:0", zeros, "u32:0"};
    const QStringList logOff{"u8:0", zeros, "u32:0", zeros, "u32:0"};
    EXPECT_EQ(logons[0].blocks, QList<QStringList>{logOn});
    EXPECT_EQ(logons[1].blocks, QList<QStringList>{logOff});
    const QList<LogEntry> confirms = messagesIn(sim, 0x00, 2);
    ASSERT_EQ(confirms.size(), 1);
    EXPECT_EQ(confirms[0].addressCode, 0x8000);
    EXPECT_EQ(confirms[0].blocks, QList<QStringList>{{"u8:1"}});
    // The confirmation's seq falls between those of the log-on and the log-off, so it was sent
    // after the first and before the second.
    EXPECT_GT(confirms[0].seq, logons[0].seq);
    EXPECT_LT(confirms[0].seq, logons[1].seq);

    queue("cmd_CloseSocket", requestType::socketInitialize);
    expectResult(nextReport("cmd_CloseSocket"), 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, kWaitMs));
}

TEST_F(SimulatorWorkerTest, ALogOnRefusedByTheDeviceReportsItsCode)
{
    openLink(5000);
    // From here on the simulator refuses every log-on.
    sim.state().refuseLogon = true;
    queue("cmd_Connect", requestType::connect);
    expectResult(nextReport("cmd_Connect"), kFailure, code(devErrCode::otherPcOnline));
    queue("cmd_Marker", requestType::none);
    nextReport("cmd_Marker");
    // After a refused log-on no confirmation is sent; the marker's report shows the worker has
    // finished first.
    EXPECT_TRUE(messagesIn(sim, 0x00, 2).isEmpty());
}

TEST_F(SimulatorWorkerTest, ModeExchangesSendTheirBlockAndReportTheDevicesEcho)
{
    openLink(5000);
    // The fault rewrites the second value in the reply to command 5 to 3. That is why FileSync,
    // sent with ampExecNo 1, must report the device's echo of 3.
    Fault otherAmp = fault(Fault::ModeValue);
    otherAmp.index = 1;
    otherAmp.value = 3;
    sim.faults().set(0x00, 5, otherAmp);
    struct Case
    {
        const char *name;
        requestType type;
        QVariantMap map;
        quint16 command;
        QStringList block;
        QVariantMap echoed;
    };
    const Case cases[] = {
        {"cmd_DevMode", requestType::setMode, {{"devExecMode", 1}}, 3, {"u8:1"}, {}},
        {"cmd_AmpMode", requestType::setAmpMode, {{"ampExecNo", 2}, {"ampExecMode", 1}}, 4,
            {"u8:2", "u8:1"}, {{"ampExecNo", 2u}, {"ampExecMode", 1u}}},
        {"cmd_FileSync", requestType::fileSync, {{"ampExecNo", 1}, {"fileSyncMode", 258}}, 5,
            {"u8:1", "u16:258"}, {{"ampExecNo", 3u}, {"fileSyncMode", 258u}}},
        {"cmd_UdpPortNo", requestType::setUdpPortNo, {{"udpPortNo", 40000}}, 9, {"u16:40000"}, {}},
    };
    for (const Case &c : cases)
        queue(c.name, c.type, c.map);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap report = nextReport(c.name);
        expectResult(report, 0, 0);
        for (auto it = c.echoed.begin(); it != c.echoed.end(); ++it)
            EXPECT_EQ(report.value(it.key()).toUInt(), it.value().toUInt())
                << it.key().toStdString();
        const QList<LogEntry> sent = messagesIn(sim, 0x00, c.command);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].addressCode, 0x8000);
        EXPECT_EQ(sent[0].blocks, QList<QStringList>{c.block});
    }
    // The simulator's state confirms that the mode requests really took effect on the device.
    EXPECT_EQ(sim.state().deviceMode, 1);
    EXPECT_EQ(sim.state().ampModes.value(2), 1);
}

TEST_F(SimulatorWorkerTest, AWithheldReplyEndsTheExchangeWithATimeOut)
{
    // A short tick lets the withheld replies run out their watches quickly.
    openLink(150);
    struct Case
    {
        const char *name;
        requestType type;
        QVariantMap map;
        quint16 command;
        quint32 devErrCode;
    };
    const Case cases[] = {
        {"cmd_AmpMode", requestType::setAmpMode, {{"ampExecNo", 0}, {"ampExecMode", 1}}, 4,
            code(devErrCode::replyTimeout)},
        {"cmd_FileSync", requestType::fileSync, {{"ampExecNo", 0}, {"fileSyncMode", 1}}, 5,
            code(devErrCode::replyTimeout)},
        // The log-on reply is checked only for its count.
        {"cmd_Connect", requestType::connect, {}, 1, code(devErrCode::tooFewParams)},
        {"cmd_Connect", requestType::connect, {}, 2, code(devErrCode::replyTimeout)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.faults().clearAll();
        // Only the current case's command is withheld, since the faults are cleared first.
        sim.faults().set(0x00, c.command, fault(Fault::Withhold));
        queue(c.name, c.type, c.map);
        expectResult(nextReport(c.name), kFailure, c.devErrCode);
    }
}

TEST_F(SimulatorWorkerTest, ALateReplyDoesNotReachTheNextExchange)
{
    openLink(150);
    // The first reply is held back until the next request arrives, and then
    // sent just before that request's own reply.
    sim.faults().set(0x00, 4, fault(Fault::Late, 1));
    queue("cmd_AmpMode", requestType::setAmpMode, {{"ampExecNo", 1}, {"ampExecMode", 1}});
    expectResult(nextReport("cmd_AmpMode"), kFailure, code(devErrCode::replyTimeout));
    queue("cmd_AmpMode", requestType::setAmpMode, {{"ampExecNo", 2}, {"ampExecMode", 2}});
    const QVariantMap report = nextReport("cmd_AmpMode");
    expectResult(report, 0, 0);
    EXPECT_EQ(report.value("ampExecNo").toUInt(), 2u);
    EXPECT_EQ(report.value("ampExecMode").toUInt(), 2u);
}

TEST_F(SimulatorWorkerTest, TheIdleLinkIsKeptAliveWithoutDisturbingExchanges)
{
    // A 10 ms tick with a watch of 500 ticks lets keep-alives flow while no exchange reply can
    // time out.
    openLink(10, 500);
    ASSERT_TRUE(waitForMessagesIn(sim, 0xF0, 5, 3));
    const QList<LogEntry> keepAlives = messagesIn(sim, 0xF0, 5);
    for (const LogEntry &entry : keepAlives) {
        // Each keep-alive must use this address code and carry one empty block.
        EXPECT_EQ(entry.addressCode, 0x8010);
        EXPECT_EQ(entry.blocks, QList<QStringList>{QStringList()});
    }
    // Their replies go to no exchange: a log-on still runs its course.
    queue("cmd_Connect", requestType::connect);
    expectResult(nextReport("cmd_Connect"), 0, 0);
}

TEST_F(SimulatorSessionTest, A9000ByteMessageIsPacedByTheDevicesAcknowledgements)
{
    sim.faults().set(0x02, 1, [] {
        Fault slow;
        slow.kind = Fault::SlowAck;
        slow.delayMs = 100;
        return slow;
    }());
    quint16 seq = 0;
    ASSERT_TRUE(sendFileWriteOf(9000, &seq));
    // Two packets of the message are still waiting for the device's slow acknowledgements.
    EXPECT_EQ(session.queuedPackets(), 2);
    // Session ticks while the chunks wait: the keep-alive must not cut in.
    ticks(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session.queuedPackets() == 1; }, kWaitMs));
    ticks(3);
    ASSERT_TRUE(waitForMessagesIn(sim, 0x02, 1, 1));
    EXPECT_EQ(session.queuedPackets(), 0);
    const LogEntry write = messagesIn(sim, 0x02, 1).first();
    EXPECT_EQ(write.seq, seq);
    ASSERT_EQ(write.blocks.size(), 1);
    // The whole 8979-byte payload arrives as a single parameter.
    EXPECT_TRUE(write.blocks[0].value(0).startsWith("bytes[8979]:"));
    EXPECT_TRUE(messagesIn(sim, 0xF0, 5).isEmpty());
    EXPECT_GE(sim.log().entriesOf(LogEntry::AckOut).size(), 2);

    ASSERT_TRUE(received.waitFor(1));
    EXPECT_EQ(received.messages[0]->id, receivedId::fileWrite);
    EXPECT_EQ(received.messages[0]->seq, seq);

    // With nothing left to send, two ticks bring out a keep-alive, and no watch is opened for it.
    ticks(2); // now idle: the keep-alive goes out, with no watch
    ASSERT_TRUE(waitForMessagesIn(sim, 0xF0, 5, 1));
    EXPECT_EQ(session.watchCount(), 0);
}

TEST_F(SimulatorSessionTest, RepliesFindTheirWatchesAcrossTheSeqWrap)
{
    // Starting two below the top means the third send wraps: 65534, 65535, then 0.
    session.setSeqCounter(65534);
    requestBlock mode;
    mode.u8(0);
    QList<quint16> seqs;
    for (int i = 0; i < 3; ++i) {
        quint16 seq = 0;
        ASSERT_TRUE(session.send(messageOf(requestType::setMode), deviceInterface::AddressWrite,
            mode.parameters(), true, &seq));
        seqs.append(seq);
        ASSERT_TRUE(received.waitFor(size_t(i + 1)));
    }
    EXPECT_EQ(seqs, (QList<quint16>{65534, 65535, 0}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(received.messages[size_t(i)]->seq, seqs[i]);
        EXPECT_EQ(received.messages[size_t(i)]->id, receivedId::mode);
        // Every reply matched its watch, so none of them is marked as timed out.
        EXPECT_EQ(received.messages[size_t(i)]->timedOut, 0);
    }
    EXPECT_EQ(session.watchCount(), 0);
}
