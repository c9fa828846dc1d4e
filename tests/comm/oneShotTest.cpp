/*
 * Tests one-shot operations, each of which sends a single request and ends with one report, run
 * against the simulated device through OperationFixture. Covered are the identify switches, the
 * clock set, a clock send the link refuses, component recalls the device announces while online,
 * and the debug time check. The fixture's helpers run a request, wait for its report and read the
 * simulator's log from a recorded index. The refused clock send uses its own manager and scripted
 * link instead of the fixture. Two tests queue a second operation behind the first so that the
 * first's reports and writes are complete before they are counted.
 */
#include "operationFixture.h"
#include "scriptedDeviceLink.h"
#include "testHub.h"

#include <QRegularExpression>

namespace {

using namespace e2e;
using devsim::Fault;
using devsim::Param;

// Reports are compared as signed codes, so the expected results are converted once here.
const qint32 ok = signedCode(resultCode::ok);
const qint32 failed = signedCode(resultCode::failed);
// The device category under which the identify commands' faults are set and their log entries
// looked up.
constexpr quint16 settingsCategory = 0xF0;

const QString timeCheck = QStringLiteral("cmd_DebugPrmTimeCheck");
const QString onlineCptRecall = QStringLiteral("ntf_OnlineCptRecall");

// One identify case. deviceCommand is the command number within settingsCategory, and result is
// the code the single final report must carry.
struct IdentifyRow
{
    const char *label;
    const char *command;
    QVariantMap request;
    quint16 deviceCommand;
    QStringList sent; // the block the device received; empty: nothing sent
    bool refusedByDevice;
    qint32 result;
};

// Lets googletest print a row by its label in failure output.
void PrintTo(const IdentifyRow &row, std::ostream *out)
{
    *out << row.label;
}

class Identify : public OperationFixture, public ::testing::WithParamInterface<IdentifyRow>
{
};

// The report echoes the request as it came: no key of ours, no time the
// request did not give.
TEST_P(Identify, sendsTheSwitchWithItsTimeAndReportsTheRequest)
{
    const IdentifyRow &row = GetParam();
    // The simulator answers the row's command with the fault's code, so the block is still sent
    // but the result is failed.
    if (row.refusedByDevice) {
        Fault refusal;
        refusal.code = 0x80000001;
        sim.faults().set(settingsCategory, row.deviceCommand, refusal);
    }
    // Log entries before this index belong to earlier activity and are not counted.
    const int first = logSize();

    const QVariantMap report = run(requestKind::set, row.command, row.request);
    ASSERT_TRUE(waitClosed());

    // Exactly one final report, with progress 0 and an empty message.
    EXPECT_EQ(finals(row.command), (QList<Report>{{row.result, 0, ""}}));
    QVariantMap expected = row.request;
    expected.insert("result", row.result);
    expected.insert("progress", 0);
    expected.insert("message", QString());
    // Only the keys are compared. The report holds the request's keys plus result, progress and
    // message, e.g. no sequence key, and no sec when the request had none.
    EXPECT_EQ(report.keys(), expected.keys());
    const QList<devsim::LogEntry> sent = received(settingsCategory, row.deviceCommand, first);
    // Rows without the identify switch fail before sending anything.
    if (row.sent.isEmpty()) {
        EXPECT_TRUE(sent.isEmpty());
        return;
    }
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.first().blocks.value(0), row.sent);
}

// Without sec the block carries 5 where a request with sec 10 carries 10. The panel command puts
// pnlNo before the switch. The refused row sends its block and still fails.
INSTANTIATE_TEST_SUITE_P(Requests, Identify,
    ::testing::Values(IdentifyRow{"deviceWithoutTime", "cmd_SetIdentify",
                          {{"identify", 1}, {"pageId", 3}}, 1, {"u16:1", "u16:5"}, false, ok},
        IdentifyRow{"deviceWithTime", "cmd_SetIdentify",
            {{"identify", 1}, {"sec", 10}, {"pageId", 3}}, 1, {"u16:1", "u16:10"}, false, ok},
        IdentifyRow{"deviceWithoutSwitch", "cmd_SetIdentify", {{"sec", 10}, {"pageId", 3}}, 1, {},
            false, failed},
        IdentifyRow{"deviceRefuses", "cmd_SetIdentify", {{"identify", 0}, {"pageId", 3}}, 1,
            {"u16:0", "u16:5"}, true, failed},
        IdentifyRow{"panelWithoutTime", "cmd_SetPnlIdentify",
            {{"identify", 1}, {"pnlNo", 2}, {"pageId", 3}}, 6, {"u16:2", "u16:1", "u16:5"}, false,
            ok},
        IdentifyRow{"panelWithoutSwitch", "cmd_SetPnlIdentify", {{"pnlNo", 2}, {"pageId", 3}}, 6,
            {}, false, failed}),
    [](const ::testing::TestParamInfo<IdentifyRow> &info) {
        return std::string(info.param.label);
    });

using Clock = OperationFixture;

TEST_F(Clock, setsTheDeviceClockAndReportsTheRequest)
{
    // run() returns the final report of this request.
    const QVariantMap report = run(requestKind::set, "cmd_ClockCycle", {{"pageId", 3}});
    EXPECT_EQ(finals("cmd_ClockCycle"), (QList<Report>{{ok, 0, ""}}));
    EXPECT_EQ(report.value("pageId").toInt(), 3);
    EXPECT_FALSE(report.contains("comMngSeq_Key"));
    // The simulator holds a clock of 8 entries, showing the set reached the device.
    EXPECT_EQ(sim.state().clock.size(), 8);
}

// The device link refuses to send: one failure, and the frame still logs off
// and closes the socket.
TEST(ClockSend, aRefusedSendFailsOnceAndTheFrameStillDisconnects)
{
    // The fixture's own manager is not used, so that a scripted link can refuse the send.
    testHub hub;
    scriptedDeviceLink link;
    Timing timing;
    timing.comManagerTickMs = 2;
    comManager manager(&hub, timing, &link);
    link.manager = &manager;
    ASSERT_TRUE(manager.storeConnectionInfo(
        "127.0.0.1", "00:00:00:00:00:01", "127.0.0.1", "00:00:00:00:00:02", 49280));
    // Only the first request, the one with pageId 3, is refused. The marker with pageId 4 passes.
    const auto firstPage = [](const QVariantMap &map) { return map.value("pageId") == 3; };
    link.refuse("cmd_ClockCycle", firstPage);

    QVariantMap request{{"pageId", 3}};
    ASSERT_TRUE(manager.set("cmd_ClockCycle", request));
    // The close of the socket marks the end of the first operation's frame.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !link.requests("cmd_CloseSocket").isEmpty(); }, 10000));
    // A snapshot of the names up to the close, compared below with what follows.
    const QStringList sent = link.namesFrom();

    // Operations run in turn: the report of a second one shows that the first
    // reported once and sent nothing after its close.
    QVariantMap marker{{"pageId", 4}};
    ASSERT_TRUE(manager.set("cmd_ClockCycle", marker));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.reports("cmd_ClockCycle").size() >= 2; }, 10000));

    const int clock = int(sent.indexOf("cmd_ClockCycle (refused)"));
    ASSERT_GE(clock, 0) << sent.join(", ").toStdString();
    EXPECT_GT(sent.indexOf("cmd_Disconnect"), clock);
    EXPECT_EQ(sent.last(), "cmd_CloseSocket");
    // The names after the snapshot begin like the first frame did, so the marker started a new
    // frame rather than continuing the first.
    EXPECT_EQ(link.namesFrom(int(sent.size())).value(0), sent.first());
    const QList<testHub::Report> reports = hub.reports("cmd_ClockCycle");
    ASSERT_EQ(reports.size(), 2);
    const QVariantMap report = reports.first().list.value(0);
    EXPECT_EQ(report.value("result").toInt(), failed);
    EXPECT_EQ(report.value("pageId").toInt(), 3);
    EXPECT_EQ(reports.last().list.value(0).value("pageId").toInt(), 4);
}

// The device operated on its own while online.
class OnlineOneShots : public OperationFixture
{
protected:
    // An ASSERT in the base SetUp only leaves that function, so the failure is checked here before
    // going online.
    void SetUp() override
    {
        OperationFixture::SetUp();
        if (HasFatalFailure())
            return;
        goOnlineNow();
    }
};

TEST_F(OnlineOneShots, aComponentRecallOfTheDeviceReachesTheModel)
{
    const QVariantMap wordClock = settingAddress(2, 0);
    QVariantMap preset{{"mem", "0"}, {"cpt", 1}};
    // Reads the component's preset data from the hub, to send back later as the device's recall.
    ASSERT_TRUE(hub->get("cmd_CptPreset", preset));
    const QByteArray recalled = preset.value("PstData").toByteArray();
    ASSERT_FALSE(recalled.isEmpty());
    ASSERT_EQ(modelValue(wordClock), "0");
    // The model is moved away from 0 so that the recall has to bring it back.
    ASSERT_TRUE(setModelValue(wordClock, 1));
    ASSERT_EQ(modelValue(wordClock), "1");

    // The simulator announces a recall carrying the preset bytes just read.
    ASSERT_TRUE(sim.sendNotification(
        0x01, 32, {Param::s32(0), Param::u16(0), Param::u32(1), Param::bytes(recalled)}));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports(onlineCptRecall).isEmpty(); }, waitMs));
    EXPECT_EQ(reports(onlineCptRecall), (QList<Report>{{ok, 0, ""}}));
    EXPECT_EQ(modelValue(wordClock), "0");
}

TEST_F(OnlineOneShots, aComponentRecallWithoutPresetDataFailsAndLeavesTheModel)
{
    const QVariantMap wordClock = settingAddress(2, 0);
    ASSERT_TRUE(setModelValue(wordClock, 1));

    // A recall announced without preset data, sent straight to the manager.
    factory.com->notify("ntf_CptRecall", {{{"mem", 0}, {"cpt", 1}}});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports(onlineCptRecall).isEmpty(); }, waitMs));
    EXPECT_EQ(reports(onlineCptRecall), (QList<Report>{{failed, 0, ""}}));
    // The failure report still echoes the component number.
    EXPECT_EQ(lastReportMap(onlineCptRecall).value("cpt").toInt(), 1);
    EXPECT_EQ(modelValue(wordClock), "1");
}

// The device label, a text parameter: "0" and "1" in turn, each write
// awaiting its reply, then the label back as the model holds it.
TEST_F(OnlineOneShots, timeCheckWritesAHundredTimesThenTheModelsValueAndReportsOnlyTheTime)
{
    // A text setting, used because its value can be written back as the model holds it.
    const QVariantMap label = settingAddress(0, 2);
    const QString modelLabel = modelValue(label);
    ASSERT_FALSE(modelLabel.isEmpty());
    QVariantMap request = label;
    // Type 11 runs the check. Type 13, used by the marker and the next test, fails at once.
    request.insert("type", 11);
    const int first = logSize();

    ASSERT_TRUE(send(requestKind::set, timeCheck, request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports(timeCheck).isEmpty(); }, waitMs));
    // 101 writes: the hundred alternating ones plus a final one that restores the model's value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(0x01, 0, first).size() >= 101; }, waitMs));
    const QVariantMap report = lastReportMap(timeCheck);
    // Operations run in turn: one behind it that fails at once, without a
    // write, shows that the check ended with its one report and its writes.
    QVariantMap marker = settingAddress(0, 2);
    marker.insert("type", 13);
    ASSERT_TRUE(send(requestKind::set, timeCheck, marker));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports(timeCheck).size() >= 2; }, waitMs));
    EXPECT_EQ(reports(timeCheck).last(), (Report{failed, 0, ""}));

    // The report holds only the elapsed time, none of the request's keys.
    EXPECT_EQ(report.keys(), QStringList{"debugStr"});
    // A number of seconds, possibly in exponent form, followed by " sec".
    EXPECT_TRUE(QRegularExpression(R"(^[0-9.e+-]+ sec$)")
                    .match(report.value("debugStr").toString())
                    .hasMatch())
        << report.value("debugStr").toString().toStdString();
    EXPECT_EQ(reports(timeCheck).size(), 2);

    const QList<devsim::LogEntry> writes = received(0x01, 0, first);
    ASSERT_EQ(writes.size(), 101);
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // The hundred alternating writes carry a nonzero address code, and the closing write
        // carries 0.
        EXPECT_NE(writes.at(i).addressCode, 0);
        EXPECT_EQ(
            writes.at(i).blocks.value(0).value(8), i % 2 == 0 ? "bytes[2]:3000" : "bytes[2]:3100");
    }
    EXPECT_EQ(writes.at(100).addressCode, 0);
    // After the check, the device holds the label the model had before it.
    EXPECT_EQ(sim.state().parameters.valueText(settingOnDevice(0, 2)), modelLabel);
}

TEST_F(OnlineOneShots, timeCheckOfAnUnknownTypeFailsAtOnceWithoutWriting)
{
    QVariantMap request = settingAddress(0, 2);
    request.insert("type", 13);
    const int first = logSize();

    // An unknown type fails without any write to the device, and its report echoes the type.
    const QVariantMap report = run(requestKind::set, timeCheck, request);

    EXPECT_EQ(finals(timeCheck), (QList<Report>{{failed, 0, ""}}));
    EXPECT_EQ(report.value("type").toInt(), 13);
    EXPECT_TRUE(received(0x01, 0, first).isEmpty());
}

} // namespace
