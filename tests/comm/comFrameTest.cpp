/*
 * Drives comManager against a DeviceSimulator over a loopback TCP link and checks the connection
 * frame around each request. Offline, a request opens a socket, logs on, runs, logs off and
 * closes. Online, the link stays up and carries only the request's own traffic. The fixture
 * registers modeOperation for the sync commands. It reads the requests the simulator logged as
 * (category, command) pairs, and waits until both sides have dropped their link before checking a
 * follow-up request. The parameterised suite injects simulator faults into the log-on and log-off.
 * A separate test uses a scripted link to reach the frame's own deadline.
 */
#include "comManager.h"
#include "device/deviceSimulator.h"
#include "messageLog.h"
#include "scriptedDeviceLink.h"
#include "singleRequestOperation.h"
#include "testHub.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

using devsim::DeviceSimulator;
using devsim::LogEntry;

// Owns the simulator, the hub the manager reports to, and the manager. TearDown destroys the
// manager while the simulator and hub still exist.
struct ComFrame : ::testing::Test
{
    testHub hub;
    DeviceSimulator sim;
    std::unique_ptr<comManager> manager;

    void SetUp() override
    {
        // The simulator must be listening before storeInfo reads its port.
        ASSERT_TRUE(sim.listen());
        Timing timing;
        // A 2 ms manager tick keeps the tests fast, while the connect and disconnect waits are
        // long enough not to expire during a normal exchange.
        timing.comManagerTickMs = 2;
        timing.connectWaitMs = 3000;
        timing.disconnectWaitMs = 3000;
        timing.sessionTickMs = scaledMs(500);
        manager = std::make_unique<comManager>(&hub, timing);
        // Without these registrations the three sync commands would not run as modeOperation.
        for (const char *name : {"cmd_SyncSetup", "cmd_SyncOnline", "cmd_SyncOffline"}) {
            manager->sequencerFactory().setOperation(requestKind::set, name,
                [](comManager *m) { return std::make_unique<modeOperation>(m); });
        }
    }
    void TearDown() override { manager.reset(); }

    // Points both PC and device at loopback and at the port the simulator listens on.
    void storeInfo()
    {
        manager->storeConnectionInfo(
            "127.0.0.1", "00:00:00:00:00:01", "127.0.0.1", "00:00:00:00:00:02", sim.port());
    }
    // The requests the device received, as (category, command), from an index.
    QList<QPair<int, int>> requestsFrom(int first)
    {
        QList<QPair<int, int>> seen;
        const QList<LogEntry> &entries = sim.log().entries();
        for (int i = first; i < entries.size(); ++i) {
            // Only messages the device received are kept, so replies and other log kinds do not
            // count. Passing a later index limits the list to traffic after that point.
            if (entries.at(i).kind == LogEntry::MessageIn)
                seen.append({entries.at(i).category, entries.at(i).command});
        }
        return seen;
    }
    // Idle means the simulator holds no link and the manager's TCP link is down, checked for up to
    // 10 seconds.
    bool waitIdle()
    {
        return QTest::qWaitFor(
            [&] { return sim.linkCount() == 0 && manager->tcpLinkState() == linkState::down; },
            10000);
    }
};

// The log-off goes out as the same pair as the log-on, so tests tell them apart only by position.
const QPair<int, int> logOn{0, 1};
const QPair<int, int> logOnConfirm{0, 2};
const QPair<int, int> devMode{0, 3};

TEST_F(ComFrame, offlineRequestOpensLogsOnRunsLogsOffAndCloses)
{
    storeInfo();
    QSignalSpy closed(&sim, &DeviceSimulator::linkClosed);
    QVariantMap map{{"pageId", 1}};
    manager->set("cmd_SyncSetup", map);
    const QVariantMap report = hub.waitReport("cmd_SyncSetup");
    EXPECT_EQ(report.value("result").toInt(), 0);
    EXPECT_EQ(report.value("pageId").toInt(), 1);
    // QSignalSpy::wait misses a signal already emitted, so a close that happened before the wait
    // is accepted through the spy's count.
    ASSERT_TRUE(closed.wait(10000) || closed.size() > 0);
    ASSERT_TRUE(waitIdle());
    const QList<QPair<int, int>> seen = requestsFrom(0);
    ASSERT_GE(seen.size(), 3);
    EXPECT_EQ(seen.first(), logOn);
    EXPECT_TRUE(seen.contains(devMode));
    EXPECT_EQ(seen.last(), logOn); // the log-off
    // The device-mode request must come before the final (0, 1), that is, inside the logged-on
    // session.
    EXPECT_LT(seen.indexOf(devMode), seen.lastIndexOf(logOn));

    // The frame left nothing behind: a second request runs the same way.
    manager->set("cmd_SyncSetup", map);
    // waitReport with 2 waits for the second report under that name.
    EXPECT_EQ(hub.waitReport("cmd_SyncSetup", 2).value("result").toInt(), 0);
    EXPECT_EQ(hub.reports("cmd_SyncSetup").size(), 2);
}

TEST_F(ComFrame, onlineRequestSendsOnlyItsOwnTrafficAndADroppedLinkGoesOffline)
{
    storeInfo();
    QSignalSpy opened(&sim, &DeviceSimulator::linkOpened);
    QSignalSpy closed(&sim, &DeviceSimulator::linkClosed);
    QVariantMap goOnline{{"goOnline", true}};
    manager->set("cmd_SyncSetup", goOnline);
    ASSERT_EQ(hub.waitReport("cmd_SyncSetup").value("result").toInt(), 0);
    EXPECT_EQ(manager->getDevStatus(), deviceStatus::online);

    // The log size before the second request, so that only its traffic is compared. Online there
    // is no log-on or log-off around it, only devMode.
    const int first = sim.log().entries().size();
    QVariantMap map;
    manager->set("cmd_SyncSetup", map);
    ASSERT_EQ(hub.waitReport("cmd_SyncSetup", 2).value("result").toInt(), 0);
    EXPECT_EQ(requestsFrom(first), (QList<QPair<int, int>>{devMode}));
    // Online the link stays up: the second request went over the first link.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(closed.size(), 0);
    EXPECT_EQ(sim.linkCount(), 1);

    // Counted before the drop, so that the drop's status report can be told apart from anything
    // the later offline request might add.
    const int statusReports = hub.reports("ntf_DevStatus").size();
    sim.dropLinks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->tcpLinkState() == linkState::down; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return hub.reports("ntf_DevStatus").size() > statusReports; }, 10000));
    // An offline request behind the drop opens a link of its own: whatever
    // the drop still had to say came before its report.
    manager->set("cmd_SyncSetup", map);
    ASSERT_EQ(hub.waitReport("cmd_SyncSetup", 3).value("result").toInt(), 0);
    const QList<testHub::Report> reports = hub.reports("ntf_DevStatus");
    // Exactly one status report came from the drop, and the later offline request added none. Its
    // devStatus of 1 is the offline status.
    ASSERT_EQ(reports.size(), statusReports + 1);
    EXPECT_EQ(reports.last().list.value(0).value("devStatus").toInt(), 1);
}

// The model gives text parameters their length (24 in the test hub); the
// device must never receive more.
TEST_F(ComFrame, onlineTextWriteReachesTheDeviceCutToTheModelsLength)
{
    devsim::ParamAddress label;
    label.mem = 1;
    label.cpt = 5;
    label.prmNo = 2;
    // Seeds the parameter with a known text of type 11, so the wait below can notice when the
    // write lands.
    ASSERT_TRUE(sim.state().parameters.setValueText(label, 11, "none"));
    storeInfo();
    QVariantMap goOnline{{"goOnline", true}};
    manager->set("cmd_SyncSetup", goOnline);
    ASSERT_EQ(hub.waitReport("cmd_SyncSetup").value("result").toInt(), 0);

    const QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123");
    QVariantMap write{{"mem", 1}, {"cpt", 5}, {"elm", 0}, {"xPos", 0}, {"yPos", 0}, {"prmNo", 2},
        {"index", 0}, {"type", 11}, {"val", text}, {"flags", prmFlags::acknowledged}};
    ASSERT_TRUE(manager->set("cmd_Prm", write));
    // Waits until the device's value differs from the seed, that is, until the write has been
    // applied.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.state().parameters.valueText(label) != QLatin1String("none"); }, 10000));
    // 23 characters and the terminator.
    EXPECT_EQ(sim.state().parameters.valueText(label), text.left(23));
}

// With no connection information the request fails with a connect error. When the status already
// matches the request, the sync command answers Complete without touching the device. The single
// link opened at the end shows that none of the rows opened one.
TEST_F(ComFrame, shortcutsAndMissingConnection)
{
    struct Case
    {
        deviceStatus status;
        const char *name;
        resultCode result;
        const char *message;
    };
    const QList<Case> cases{
        {deviceStatus::none, "cmd_SyncSetup", resultCode::failed, "Sync:ConnectError"},
        {deviceStatus::offline, "cmd_SyncOffline", resultCode::ok, "Complete"},
        {deviceStatus::online, "cmd_SyncOnline", resultCode::ok, "Complete"},
    };
    QSignalSpy opened(&sim, &DeviceSimulator::linkOpened);
    for (const Case &c : cases) {
        if (c.status == deviceStatus::none)
            manager->clearConnectionInfo();
        else
            storeInfo();
        manager->setOnline(c.status == deviceStatus::online);
        // For the none row the information is cleared again after setOnline, so the request runs
        // with none stored.
        if (c.status == deviceStatus::none)
            manager->clearConnectionInfo();
        QVariantMap map;
        manager->set(c.name, map);
        const QVariantMap report = hub.waitReport(c.name);
        // code() turns the expected resultCode into the number carried in the report's result
        // field.
        EXPECT_EQ(report.value("result").toUInt(), code(c.result)) << c.name;
        EXPECT_EQ(report.value("message").toString(), c.message) << c.name;
    }
    // An offline request behind them: the device's first link and first
    // traffic are its own.
    manager->setOnline(false);
    storeInfo();
    QVariantMap map;
    manager->set("cmd_SyncSetup", map);
    EXPECT_EQ(hub.waitReport("cmd_SyncSetup", 2).value("result").toInt(), 0);
    // The first three requests the device ever saw belong to this request's log-on, log-on
    // confirmation and device mode.
    EXPECT_EQ(requestsFrom(0).mid(0, 3), (QList<QPair<int, int>>{logOn, logOnConfirm, devMode}));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ComFrame, abortWhileOpeningReportsOnceAndTheNextRequestCompletes)
{
    storeInfo();
    QVariantMap map{{"pageId", 4}};
    manager->set("cmd_SyncSetup", map);
    // One tick by hand starts the operation, which then waits for the socket.
    QMetaObject::invokeMethod(manager.get(), "comMngTimer");
    QVariantMap abort;
    manager->set("cmd_Abort", abort);
    // Read without waiting: the aborted report is already at the hub when set("cmd_Abort")
    // returns. The abort itself draws no report while an operation is running.
    const QList<testHub::Report> reports = hub.reports("cmd_SyncSetup");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports.first().list.value(0).value("result").toUInt(), code(resultCode::aborted));
    EXPECT_EQ(reports.first().list.value(0).value("message").toString(), "Aborted");
    EXPECT_TRUE(hub.reports("cmd_Abort").isEmpty());
    // The aborted frame must have released the link before the next request is checked.
    ASSERT_TRUE(waitIdle());

    manager->set("cmd_SyncSetup", map);
    EXPECT_EQ(hub.waitReport("cmd_SyncSetup", 2).value("result").toInt(), 0);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(hub.reports("cmd_SyncSetup").size(), 2);
}

TEST_F(ComFrame, refusedLogOnReportsOtherPcAndClosesTheSocket)
{
    messageLog log;
    devsim::Fault fault;
    fault.kind = devsim::Fault::NegativeResult;
    fault.code = code(devErrCode::otherPcOnline);
    // Makes the device answer the first log-on (0, 1) negatively with the other-PC-online code.
    sim.faults().set(0, 1, fault);
    storeInfo();
    QVariantMap map;
    manager->set("cmd_SyncSetup", map);
    const QVariantMap report = hub.waitReport("cmd_SyncSetup");
    EXPECT_EQ(report.value("result").toUInt(), code(resultCode::failed));
    EXPECT_EQ(report.value("message").toString(), "Sync:OtherPCOnlineError");
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(log.contains("comCmndSequencer::isOk() ERROR : 8000000f"));
    // The refused log-on stops the frame before any device-mode request is sent.
    EXPECT_FALSE(requestsFrom(0).contains(devMode));
}

// How the device treats the frame's log-on and log-off.
struct logOffRow
{
    const char *name;
    struct fault
    {
        QPair<int, int> request;
        devsim::Fault::Kind kind;
        // Which occurrence of the request the fault hits. Rows put 2 on logOn to hit the log-off,
        // the second (0, 1) the device receives.
        int nth;
    };
    // The page aborts once the device has received this many of the request.
    struct abortPoint
    {
        QPair<int, int> request;
        int count;
    };
    std::vector<fault> faults;
    std::optional<abortPoint> abortAt;
    resultCode result; // of the one report
};

// Lets gtest print a row by its name instead of its bytes.
void PrintTo(const logOffRow &row, std::ostream *out)
{
    *out << row.name;
}

struct ComFrameLogOff : ComFrame, ::testing::WithParamInterface<logOffRow>
{
    // Counts over the whole simulator log, not just a later part.
    int received(const QPair<int, int> &request) { return int(requestsFrom(0).count(request)); }
};

// Log-on and log-off are both (0, 1): the log-off is the second. Whatever the
// device says to it, or if it says nothing, the socket the frame opened is
// closed, and the next request opens a link of its own.
TEST_P(ComFrameLogOff, theSocketIsClosedWhateverTheLogOffGets)
{
    const logOffRow &row = GetParam();
    // Faults are installed before any traffic, so they apply from the first request on.
    for (const logOffRow::fault &planned : row.faults) {
        devsim::Fault fault;
        fault.kind = planned.kind;
        fault.nth = planned.nth;
        sim.faults().set(planned.request.first, planned.request.second, fault);
    }
    storeInfo();
    QVariantMap map{{"pageId", 1}};
    manager->set("cmd_SyncSetup", map);
    // The abort is sent only once the device has received the chosen request the chosen number of
    // times.
    if (row.abortAt) {
        const logOffRow::abortPoint at = *row.abortAt;
        ASSERT_TRUE(QTest::qWaitFor([&] { return received(at.request) == at.count; }, 10000));
        QVariantMap abort;
        manager->set("cmd_Abort", abort);
    }
    const QVariantMap report = hub.waitReport("cmd_SyncSetup");
    EXPECT_EQ(report.value("result").toUInt(), code(row.result));
    ASSERT_TRUE(waitIdle());
    // In every row, aborted or not, the device received both the log-on and the log-off.
    EXPECT_EQ(received(logOn), 2);

    sim.faults().clearAll();
    const int first = int(sim.log().entries().size());
    manager->set("cmd_SyncSetup", map);
    EXPECT_EQ(hub.waitReport("cmd_SyncSetup", 2).value("result").toInt(), 0);
    EXPECT_EQ(hub.reports("cmd_SyncSetup").size(), 2);
    // With the faults cleared, the next request's first traffic is a new log-on, so it ran in a
    // frame of its own.
    EXPECT_EQ(requestsFrom(first).value(0), logOn);
    ASSERT_TRUE(waitIdle());
}

using devsim::Fault;
// A refused or unanswered log-off still ends the request ok. An abort while the log-on
// confirmation is withheld reports aborted. An abort sent after the device holds the unanswered
// log-off leaves the result ok. The last argument names each instance after its row.
INSTANTIATE_TEST_SUITE_P(LogOff, ComFrameLogOff,
    ::testing::Values(logOffRow{"refused", {{logOn, Fault::NegativeResult, 2}}, {},
                          resultCode::ok},
        logOffRow{"unanswered", {{logOn, Fault::Withhold, 2}}, {}, resultCode::ok},
        logOffRow{"refusedAfterAnAbortWhileLoggingOn",
            {{logOnConfirm, Fault::Withhold, 0}, {logOn, Fault::NegativeResult, 2}},
            {{logOnConfirm, 1}}, resultCode::aborted},
        logOffRow{"abortedWhileUnanswered", {{logOn, Fault::Withhold, 2}}, {{logOn, 2}},
            resultCode::ok}),
    [](const ::testing::TestParamInfo<logOffRow> &info) { return std::string(info.param.name); });

// A device link that never answers the log-off, not even with a time-out:
// the frame's own deadline closes the socket.
TEST(ComFrameDeadline, anUnansweredLogOffClosesTheSocketAtTheFramesDeadline)
{
    messageLog log;
    testHub hub;
    scriptedDeviceLink link;
    // Returning nullopt makes the scripted link give the disconnect no reply at all.
    link.script("cmd_Disconnect", [](const QVariantMap &) { return std::nullopt; });
    Timing timing;
    timing.comManagerTickMs = 2;
    // Short connect wait and session tick, so the frame's deadline comes quickly.
    timing.connectWaitMs = 20;
    timing.sessionTickMs = 10;
    comManager manager(&hub, timing, &link);
    // The link and the manager are wired to each other before any request is sent.
    link.manager = &manager;
    manager.sequencerFactory().setOperation(requestKind::set, "cmd_SyncSetup",
        [](comManager *m) { return std::make_unique<modeOperation>(m); });
    ASSERT_TRUE(manager.storeConnectionInfo(
        "127.0.0.1", "00:00:00:00:00:01", "127.0.0.1", "00:00:00:00:00:02", 49280));

    QVariantMap request{{"pageId", 1}};
    ASSERT_TRUE(manager.set("cmd_SyncSetup", request));
    // On timeout the names the link received are printed to help diagnose the failure.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !link.requests("cmd_CloseSocket").isEmpty(); }, 10000))
        << link.namesFrom().join(",").toStdString();
    // The full exchange, ending with the socket close that follows the unanswered disconnect.
    EXPECT_EQ(link.namesFrom(),
        QStringList({"cmd_OpenSocket", "cmd_Connect", "cmd_DevMode", "cmd_Disconnect",
            "cmd_CloseSocket"}));
    EXPECT_TRUE(log.contains("comCmndSequencer::expire() log-off not answered"));

    // The frame ended on the close: the next request starts a frame of its own.
    const int next = int(link.requests().size());
    ASSERT_TRUE(manager.set("cmd_SyncSetup", request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.reports("cmd_SyncSetup").size() == 2; }, 10000));
    EXPECT_EQ(link.namesFrom(next).value(0), "cmd_OpenSocket");
}

} // namespace
