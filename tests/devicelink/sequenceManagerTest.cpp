/*
 * Tests the worker thread's request queue through the WorkerTest fixture. Each test queues
 * requests by name, type and map, then reads the reports back in order with nextReport. The cases
 * cover requests that have no exchange, requests that fail at start, socket open and close with
 * their signals, the warning at the sixth waiting request, and the queue cap. A RawDevice that
 * never answers keeps a log-on running, so later requests have to wait behind it. Every report
 * lands in notify, so a test can compare its count to prove that no request reported twice.
 */
#include "exchanges/requestBlock.h"
#include "workerTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// The unsigned value every failed report carries in "result".
constexpr quint32 kFailure = code(resultCode::failed);

// A missing key reads back as 0 through toUInt, so expecting devErrCode 0 also passes when the
// report has no such key.
void expectResult(const QVariantMap &report, quint32 result, quint32 devErrCode)
{
    EXPECT_EQ(report.value("result").toUInt(), result);
    EXPECT_EQ(report.value("devErrCode").toUInt(), devErrCode);
}

} // namespace

TEST_F(WorkerTest, RequestsWithoutAnExchangeAreRefusedAndTheNextStartsAtOnce)
{
    startWorker(fastTiming(5000));
    // Neither this type nor requestType::none has an exchange, so both should be refused without
    // ever starting.
    queue("cmd_Unbuilt", static_cast<requestType>(27), {{"k", 1}}); // a gap in the numbering
    queue("cmd_Unknown", requestType::none);
    queue("cmd_DevMode", requestType::setMode, {{"devExecMode", 1}}, 1); // cancelled
    queue("cmd_DevMode", requestType::setMode, {{"devExecMode", 7}}); // starts and fails
    // The first three reports are refusals made before any exchange ran: each has an unsigned
    // failure result and no devErrCode key at all.
    for (const char *name : {"cmd_Unbuilt", "cmd_Unknown", "cmd_DevMode"}) {
        const QVariantMap report = nextReport(name);
        // Checks the stored type as well as the value, so a failure code written as a signed int
        // would not pass.
        EXPECT_EQ(report.value("result").typeId(), QMetaType::UInt);
        EXPECT_EQ(report.value("result").toUInt(), kFailure);
        EXPECT_FALSE(report.contains("devErrCode"));
    }
    // The second setMode request does start, so its report goes through expectResult instead of
    // the refusal check.
    expectResult(nextReport("cmd_DevMode"), kFailure, 0);
}

TEST_F(WorkerTest, BadRequestsFailAtStartWithOneReport)
{
    startWorker(fastTiming(20));
    // Each of these copies differs from a valid open-socket map in exactly one entry.
    QVariantMap noPcMac = openSocketMap(1);
    noPcMac.remove("pcMacAddr");
    QVariantMap badAddress = openSocketMap(1);
    badAddress["devIpAddr"] = "no address";
    struct Case
    {
        const char *name;
        requestType type;
        QVariantMap map;
    };
    const Case cases[] = {
        {"cmd_OpenSocket", requestType::socketInitialize, noPcMac},
        {"cmd_OpenSocket", requestType::socketInitialize, badAddress},
        {"cmd_DevMode", requestType::setMode, {{"devExecMode", 2}}},
        {"cmd_AmpMode", requestType::setAmpMode, {{"ampExecNo", 0}, {"ampExecMode", 3}}},
        {"cmd_AmpMode", requestType::setAmpMode, {{"ampExecMode", 1}}},
        {"cmd_FileSync", requestType::fileSync, {{"ampExecNo", 0}}},
        {"cmd_UdpPortNo", requestType::setUdpPortNo, {{"udpPortNo", "none"}}},
        // No link: the send fails.
        {"cmd_Connect", requestType::connect, {{"comMngSeq_Key", "{key}"}}},
        {"cmd_UdpPortNo", requestType::setUdpPortNo, {{"udpPortNo", 5000}}},
    };
    // All cases are queued before any report is read, so each failure must free the queue for the
    // next request to start.
    for (const Case &c : cases)
        queue(c.name, c.type, c.map);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap report = nextReport(c.name);
        expectResult(report, kFailure, 0);
        // Every report has to echo each entry of the request map unchanged.
        for (auto it = c.map.begin(); it != c.map.end(); ++it)
            EXPECT_EQ(report.value(it.key()), it.value());
    }
    // The failed sends' watches run all the same; their substitute replies
    // must not produce a second report. Behind them a log-on the device
    // leaves unanswered: its watch started last, so its own substitute, and
    // with it its report, comes after all of theirs.
    RawDevice device;
    queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(device.port()));
    expectResult(nextReport("cmd_OpenSocket"), 0, 0);
    ASSERT_TRUE(device.accept());
    // The device never answers this log-on, so it fails once its watch runs out; its watch started
    // after the others, so its report comes last.
    queue("cmd_Marker", requestType::connect, {{"comMngSeq_Key", "{marker}"}});
    EXPECT_EQ(nextReport("cmd_Marker").value("result").toUInt(), kFailure);
    // The expected count is one report per case, plus the open-socket report, plus the marker's. A
    // second report from any substitute reply would raise it.
    EXPECT_EQ(notify.count(), int(std::size(cases)) + 2);
}

TEST_F(WorkerTest, TheSocketOpensAndClosesAndItsStateReachesTheMainThread)
{
    startWorker(fastTiming(5000));
    RawDevice device;
    QSignalSpy connected(worker.get(), &sequenceManager::signalTcpConnected);
    QSignalSpy disconnected(worker.get(), &sequenceManager::signalTcpDisconnected);
    QThread *slotThread = nullptr;
    // The lambda runs in the thread of its context object, the worker; the check below expects
    // that thread to be the main one.
    QObject::connect(worker.get(), &sequenceManager::signalTcpConnected, worker.get(),
        [&] { slotThread = QThread::currentThread(); });

    queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(device.port()));
    expectResult(nextReport("cmd_OpenSocket"), 0, 0);
    ASSERT_TRUE(device.accept());
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.count() == 1; }, 5000));
    EXPECT_EQ(slotThread, QCoreApplication::instance()->thread());

    // The type is the same as for opening, and only the name differs; with it the request closes
    // the link instead.
    queue("cmd_CloseSocket", requestType::socketInitialize, {{"comMngSeq_Key", "{k}"}});
    const QVariantMap closed = nextReport("cmd_CloseSocket");
    expectResult(closed, 0, 0);
    EXPECT_EQ(closed.value("comMngSeq_Key"), "{k}");
    ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected.count() == 1; }, 5000));
}

TEST_F(WorkerTest, TheSixthWaitingRequestIsWarnedAboutAndStoppingDropsTheQueue)
{
    // A watch lasting an hour never expires, so the log-on below stays running for the whole test.
    startWorker(fastTiming(60 * 60 * 1000));
    RawDevice device; // never answers
    queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(device.port()));
    nextReport("cmd_OpenSocket");
    ASSERT_TRUE(device.accept());
    queue("cmd_Connect", requestType::connect);
    // Waiting for the log-on's first packet makes sure it is running before the other requests are
    // queued behind it.
    ASSERT_TRUE(device.waitForPackets(1)); // the log-on runs and waits

    DebugCapture capture(QStringLiteral("translator_warning"));
    // Six type-none requests wait behind the log-on; only the sixth one triggers the warning.
    for (int i = 0; i < 6; ++i)
        queue("cmd_Waiting", requestType::none);
    EXPECT_EQ(capture.lines(),
        QStringList{"[debug] translator_warning:: commands more than five are added!! [6]"});

    // Destroying the worker stops it, and the count stays at 1: just the open-socket report.
    worker.reset();
    EXPECT_EQ(notify.count(), 1); // neither the running log-on nor the queue reported
}

// While the device keeps a reply to itself the queue fills; past its cap a
// request is refused at once, and its refusal stays its only outcome.
TEST_F(WorkerTest, aRequestPastTheQueueCapIsRefusedAndNeverReported)
{
    startWorker(fastTiming(60 * 60 * 1000));
    RawDevice device;
    queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(device.port()));
    nextReport("cmd_OpenSocket");
    ASSERT_TRUE(device.accept());
    ASSERT_TRUE(queue("cmd_Connect", requestType::connect));
    ASSERT_TRUE(device.waitForPackets(1)); // the log-on runs and waits

    // maxQueued waiting requests fill the queue exactly, and each of them is still accepted.
    for (int i = 0; i < sequenceManager::maxQueued; ++i)
        ASSERT_TRUE(queue("cmd_Waiting", requestType::none)) << i;
    {
        // The capture lives in its own scope, so the previous message handler comes back before
        // the link is dropped.
        DebugCapture capture(QStringLiteral("queueRequest()"));
        EXPECT_FALSE(queue("cmd_Refused", requestType::none));
        EXPECT_EQ(capture.lines(),
            QStringList{"sequenceManager::queueRequest() queue full: cmd_Refused"});
    }

    // The dropped link ends the log-on; the queue drains, one report each.
    device.drop();
    EXPECT_EQ(nextReport("cmd_Connect").value("result").toUInt(), kFailure);
    // Each waiting request then gets exactly one report of its own.
    for (int i = 0; i < sequenceManager::maxQueued; ++i)
        nextReport("cmd_Waiting");
    ASSERT_TRUE(queue("cmd_Marker", requestType::none));
    nextReport("cmd_Marker");
    // maxQueued waiting reports plus three more: open socket, log-on and marker. The refused
    // request adds none.
    EXPECT_EQ(notify.count(), sequenceManager::maxQueued + 3);
}
