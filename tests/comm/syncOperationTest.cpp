/*
 * Drives the online sync and resync operations end to end. A real marshaller hub builds its
 * communication manager through scriptedLinkFactory, so every device request lands on a
 * scriptedDeviceLink that the tests script, refuse or hold. A recordingReceiver, registered as the
 * TCP module, collects every report. The SyncOperation fixture owns that chain: it connects the
 * device, sends requests through the hub, and spins the event loop until an ending, a sent command
 * or an idle manager appears. Two plain tests reach the sequencer's phase bookkeeping and reply
 * judges through phaseProbe. The parameterized suites walk tables of altered replies, endings,
 * failure texts and abort points, comparing sent command lists and "result/progress/message"
 * summaries.
 */
#include "comManager.h"
#include "englishTranslation.h"
#include "marshaller.h"
#include "moduleFactory.h"
#include "recordingReceiver.h"
#include "scriptedDeviceLink.h"
#include "sequencers/comseq_online.h"
#include "sequencers/comseq_onlineSync.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The venue document carries the device's password; no report may.
const QByteArray password = "Pw-7391-secret";
// A one-device venue whose device ID "A" matches the devUID the hub is created with and the devUID
// that request() sends. The password is spliced in so that carries() can search for it in every
// recorded report.
const QByteArray venue = R"(<Configuration venueNo="1"><device deviceID="A" unitID="1" )"
                         R"(type="QAD2470" qlixNo="4" label="Stage left" password=")"
    + password + R"("/></Configuration>)";
// Same shape, but its only device is "Z", so the sync finds no entry for device A; only the
// venueWithoutThisDevice row uses it.
const QByteArray venueWithoutThisDevice
    = R"(<Configuration venueNo="1"><device deviceID="Z" unitID="1" type="QAD2470" )"
      R"(qlixNo="4" label="Stage right" password=")"
    + password + R"("/></Configuration>)";

// The device's failure code, computed once so that reply tables can put it in "result" and compare
// devErrCode with it.
constexpr quint32 failed = code(resultCode::failed);
// Message of a failed ending when no catalogue is loaded; the rows fill %1 with the same number as
// the ending's progress, e.g. arg(85) beside "80000000/85/".
const QString untranslatedFailure = QStringLiteral("Error : Sync:CompoundError (%1)");

// The base's own begin, dispatch and mode handlers: the shortest sync.
class shortestSync : public comseq_online
{
public:
    // Adds nothing to comseq_online, so registering it as cmd_SyncOnline leaves only the base's
    // two mode requests between log-on and the ending.
    explicit shortestSync(comManager *manager)
        : comseq_online(manager)
    { }
};

// The phase bookkeeping and the reply judges, reached from a test.
class phaseProbe : public comseq_online
{
public:
    explicit phaseProbe(comManager *manager)
        : comseq_online(manager)
    { }
    using comseq_online::progress;
    using comseq_online::progressText;
    using comseq_online::setPhase;
    // Plants a progress value so that setPhase's effect can be seen; the rows marked kept expect
    // this value to survive.
    void storeProgress(int value) { m_progress = value; }
    // Read-only view of the map where the judges record devErrCode.
    const QVariantMap &params() const { return m_params; }
};

// The real hub and model, without the host link; the communication manager
// talks to the test's device link.
class scriptedLinkFactory : public moduleFactory
{
public:
    explicit scriptedLinkFactory(scriptedDeviceLink *link)
        : m_link(link)
    { }
    // Filled in by createComManager, and mutable because that override is const; manager()
    // dereferences it, so it is usable only after the hub has built its manager in SetUp.
    mutable comManager *com = nullptr;

    IComManager *createComManager(QObject *hub, const Timing &timing) const override
    {
        // The real manager gets the scripted link in place of a host link, and the link gets a
        // pointer back to that manager.
        com = new comManager(hub, timing, m_link);
        m_link->manager = com;
        return com;
    }

private:
    // Not owned; it points at the fixture's link, which is declared before the factory and so
    // outlives it.
    scriptedDeviceLink *m_link;
};

// "result/progress/message" of a report, the result in hexadecimal.
QString summary(const QVariantMap &report)
{
    // The result is printed in base 16 without padding. A report with result 0x80000000, progress
    // 85 and message M reads "80000000/85/M". An empty map reads "0/0/", because missing values
    // convert to 0 and to an empty string.
    return QStringLiteral("%1/%2/%3")
        .arg(report.value("result").toUInt(), 0, 16)
        .arg(report.value("progress").toInt())
        .arg(report.value("message").toString());
}

// Depth-first search for needle in any byte array or string nested in maps and lists. Other types,
// such as numbers, never match, and an empty map or list returns false.
bool carries(const QVariant &value, const QByteArray &needle)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
        for (const QVariant &inner : value.toMap()) {
            if (carries(inner, needle))
                return true;
        }
        return false;
    case QMetaType::QVariantList:
        for (const QVariant &inner : value.toList()) {
            if (carries(inner, needle))
                return true;
        }
        return false;
    case QMetaType::QByteArray:
        return value.toByteArray().contains(needle);
    case QMetaType::QString:
        // The ASCII needle is widened through Latin-1 so that it can be compared against QString
        // values.
        return value.toString().contains(QString::fromLatin1(needle));
    default:
        return false;
    }
}

// Public, so the rows of the tables can drive it.
class SyncOperation : public ::testing::Test
{
public:
    // Working folder for the hub; QTemporaryDir removes it when the fixture is destroyed.
    QTemporaryDir temp;
    scriptedDeviceLink link;
    recordingReceiver pages;
    // Declared after link, so the pointer it keeps stays valid for the factory's whole life.
    scriptedLinkFactory factory{&link};
    // Created in SetUp and reset explicitly in TearDown, while link, factory and pages still
    // exist.
    std::unique_ptr<marshaller> hub;
    comseq_onlineSync *running = nullptr; // the sync under way, when a test asked for it

    void SetUp() override
    {
        // A 2 ms manager tick keeps each step short inside the event-loop waits.
        Timing timing;
        timing.comManagerTickMs = 2;
        bool success = true;
        // devUID "A" and model QAD2470 are those of the venue's device; native names the editor's
        // file folder and English, and the working folder lives in temp.
        hub = std::make_unique<marshaller>(
            QMap<QString, QString>{{"devUID", "A"}, {"devModel", "QAD2470"},
                {"native", "extFileDir=" QAD_EDITOR_DIR ",lang=en"},
                {"wkFolder", temp.filePath("work")}},
            &success, nullptr, timing, factory);
        // The constructor reports failure through success rather than by throwing, so the flag is
        // checked before any test uses the hub.
        ASSERT_TRUE(success);
        // Registers pages as the TCP module, so reports sent to that module are recorded in
        // pages.names and pages.lists.
        ASSERT_TRUE(hub->addModule("type_TCP", &pages));
    }
    void TearDown() override { hub.reset(); }

    // Usable only after SetUp, once createComManager has set factory.com.
    comManager &manager() { return *factory.com; }
    void connect(deviceStatus status)
    {
        // With none, nothing is stored, so the manager has no connection information. With
        // offline, the information is stored and the device is left offline. With online, the
        // device is also marked online, which is the state the alreadyOnline row resyncs from.
        if (status == deviceStatus::none)
            return;
        // Loopback addresses for both ends and port 49280 are stored before the status is set.
        ASSERT_TRUE(manager().storeConnectionInfo(
            "127.0.0.1", "00:00:00:00:00:01", "127.0.0.1", "00:00:00:00:00:02", 49280));
        manager().setOnline(status == deviceStatus::online);
    }
    void useBaseDefaults()
    {
        // From here on, cmd_SyncOnline runs shortestSync, so the base's begin, dispatch and mode
        // handlers run on their own.
        manager().sequencerFactory().setOperation(requestKind::set, "cmd_SyncOnline",
            [](comManager *m) { return std::make_unique<shortestSync>(m); });
    }
    void watchSync()
    {
        // Builds the real comseq_onlineSync and keeps a raw pointer to it in running so that a
        // test can poll state(). The returned unique_ptr carries ownership; running only observes.
        manager().sequencerFactory().setOperation(
            requestKind::set, "cmd_SyncOnline", [this](comManager *m) {
                auto operation = std::make_unique<comseq_onlineSync>(m);
                running = operation.get();
                return operation;
            });
    }
    bool request(const char *name, const QByteArray &data = venue)
    {
        // Sends devUID "A", the venue as data, and pageId 3, the page the abort test expects its
        // report to come back to. Returns the hub's answer, which is false when the hub refuses.
        QVariantMap map{{"devUID", "A"}, {"data", data}, {"pageId", 3}};
        return hub->set(name, map);
    }
    bool abort()
    {
        QVariantMap map;
        // Goes straight to the manager, not through the hub, with an empty map.
        return manager().set("cmd_Abort", map);
    }

    QList<QVariantMap> reports(const QString &name) const
    {
        // Collects the first map of each report named name, in arrival order; a report without
        // maps contributes an empty map.
        QList<QVariantMap> found;
        for (int i = 0; i < pages.names.size(); ++i) {
            if (pages.names.at(i) == name)
                found.append(pages.lists.at(i).value(0));
        }
        return found;
    }
    QStringList summaries(const QString &name) const
    {
        QStringList found;
        for (const QVariantMap &report : reports(name))
            found.append(summary(report));
        return found;
    }
    // The first report of the operation's end, once it arrived.
    QVariantMap waitEnd(const QString &name)
    {
        // Any report whose result is not running counts as an ending; when there are several, the
        // earliest wins.
        const auto ending = [&] {
            for (const QVariantMap &report : reports(name)) {
                if (report.value("result").toUInt() != code(resultCode::running))
                    return report;
            }
            return QVariantMap();
        };
        // Spins the event loop for up to 10 s. On timeout it returns an empty map, whose summary
        // "0/0/" fails the comparison rather than hanging the test.
        if (!QTest::qWaitFor([&] { return !ending().isEmpty(); }, 10000))
            return {};
        return ending();
    }
    bool waitSent(const QString &name, int from = 0)
    {
        // True once name was sent at or after index from, within 10 s.
        return QTest::qWaitFor([&] { return link.indexOf(name, from) >= 0; }, 10000);
    }
    // Once the manager takes a request that has no operation, whatever ran
    // before it has ended.
    bool waitIdle()
    {
        // Counts earlier probes, so that a later call waits for its own probe and not for one
        // already sent.
        const int before = int(link.requests("cmd_IdleProbe").size());
        QVariantMap probe;
        manager().get("cmd_IdleProbe", probe);
        return QTest::qWaitFor(
            [&] { return link.requests("cmd_IdleProbe").size() > before; }, 10000);
    }
    QStringList sentFrom(int first)
    {
        // Drops the probes that waitIdle adds, so that expected lists hold only the operation's
        // own commands.
        QStringList names = link.namesFrom(first);
        names.removeAll("cmd_IdleProbe");
        return names;
    }
    bool wentOnline() const
    {
        // True if any device-status notice ever reported online, even if a later notice went
        // offline again.
        for (int i = 0; i < pages.names.size(); ++i) {
            if (pages.names.at(i) == "ntf_DevStatus"
                && pages.lists.at(i).value(0).value("devStatus").toInt()
                    == code(deviceStatus::online))
                return true;
        }
        return false;
    }
    static quint32 mode(const scriptedDeviceLink::Request &request)
    {
        // The mode a cmd_AmpMode request asked for; the rows treat 1 as sync mode and 0 as normal
        // mode.
        return request.map.value("ampExecMode").toUInt();
    }
    static scriptedDeviceLink::Condition modeIs(quint32 wanted)
    {
        // A condition for refuse and hold that matches only requests of that mode; for example,
        // modeIs(0) leaves the sync-mode request alone.
        return [wanted](const QVariantMap &request) {
            return request.value("ampExecMode").toUInt() == wanted;
        };
    }
};

// Each session here opens with logOn, and the rows expect logOff only where the operation ends
// without the device online.
const QStringList logOn{"cmd_OpenSocket", "cmd_Connect"};
const QStringList logOff{"cmd_Disconnect", "cmd_CloseSocket"};

// For each row, the test plants 42, enters the phase and sub-step, and checks progress and text.
// Kept rows leave 42 in place; examples are phase 8, phase 9 with sub-step 0, and sub-step 521.
// Re-entering phase 0 with sub-step 0x8000 must repeat the computed value, e.g. 85 for sub-step
// 512.
TEST(SyncPhases, everyPhaseAndCurrentParameterStepHasItsProgressAndText)
{
    struct Row
    {
        int phase;
        int subStep;
        const char *text;
        int progress; // kept: the stored value stays
    };
    constexpr int kept = 42;
    const QList<Row> rows{
        {0, 0x8000, "Failed", kept},
        {0, 0x8001, "Aborted", kept},
        {0, 0, "Complete", kept},
        {1, 0, "Changing sync mode", 1},
        {2, 0, "Changing resync mode", 1},
        {3, 0, "Changing sync mode", 1},
        {4, 0, "Checking editor's file", 2},
        {5, 0, "Checking editor's file", 2},
        {6, 0, "Checking venue config", 3},
        {7, 0, "Updating venue config", 3},
        {8, 0, "Updating scene table", kept},
        {9, 0, "Updating current parameter", kept},
        {9, 512, "Updating current parameter", 85},
        {9, 513, "Updating current parameter", 85},
        {9, 514, "Updating current parameter", 85},
        {9, 515, "Updating current parameter", 86},
        {9, 516, "Updating current parameter", 87},
        {9, 517, "Updating current parameter", 88},
        {9, 518, "Updating current parameter", 88},
        {9, 519, "Updating current parameter", 89},
        {9, 520, "Updating current parameter", 90},
        {9, 521, "Updating current parameter", kept},
        {10, 0, "Updating current scene number", 91},
        {11, 0, "File synchronizing", 92},
        {12, 0, "Updating editor's file", 96},
        {13, 0, "Updating editor's file", 97},
        {14, 0, "Changing normal mode", 98},
        {15, 0, "Changing normal mode", 98},
        {16, 0, "Changing udp port number", 99},
    };
    comManager manager(nullptr);
    phaseProbe probe(&manager);
    for (const Row &row : rows) {
        SCOPED_TRACE(
            QStringLiteral("phase %1, sub-step %2").arg(row.phase).arg(row.subStep).toStdString());
        // Reset before each row, so that a kept row shows 42 rather than the previous row's value.
        probe.storeProgress(kept);
        probe.setPhase(row.phase, row.subStep);
        EXPECT_EQ(probe.progress(), row.progress);
        EXPECT_EQ(probe.progressText(), row.text);
        // The value computed is the one the endings repeat.
        probe.setPhase(0, 0x8000);
        EXPECT_EQ(probe.progress(), row.progress);
    }
}

// Each row judges one reply with isOk or resultIs. Per the table, isOk accepts 0 and positive
// results. A missing or unreadable result records 0x80000404. A failure records its devErrCode, or
// the failure code when the code is missing or 0. resultIs also accepts a failure whose code
// equals the expected one, and records nothing for a plain mismatch or for a failure without a
// code.
TEST(SyncReplyJudging, theDevicesCodeIsRecordedForTheReports)
{
    enum judge { isOk, resultIs };
    struct Row
    {
        const char *label;
        judge by;
        QVariantMap reply;
        quint32 expected; // resultIs only
        bool answer;
        QVariant recorded; // invalid: nothing recorded
    };
    const QList<Row> rows{
        {"ok", isOk, {{"result", 0}}, 0, true, {}},
        {"ok with a positive result", isOk, {{"result", 3}}, 0, true, {}},
        {"no result", isOk, {}, 0, false, 0x80000404u},
        {"unreadable result", isOk, {{"result", "yes"}}, 0, false, 0x80000404u},
        {"failed without code", isOk, {{"result", failed}}, 0, false, failed},
        {"failed with code 0", isOk, {{"result", failed}, {"devErrCode", 0}}, 0, false, failed},
        {"failed with code", isOk, {{"result", failed}, {"devErrCode", 0x8000000Fu}}, 0, false,
            0x8000000Fu},
        {"result as expected", resultIs, {{"result", 5}}, 5, true, {}},
        {"result not as expected", resultIs, {{"result", 5}}, 6, false, {}},
        {"no result", resultIs, {}, 0, false, 0x80000404u},
        {"failed with the expected code", resultIs,
            {{"result", failed}, {"devErrCode", 0x8000000Fu}}, 0x8000000Fu, true, {}},
        {"failed with another code", resultIs, {{"result", failed}, {"devErrCode", 0x80000011u}},
            0x8000000Fu, false, 0x80000011u},
        {"failed without code", resultIs, {{"result", failed}}, 0x8000000Fu, false, {}},
    };
    comManager manager(nullptr);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // A fresh probe per row, so devErrCode recorded by an earlier row cannot show up here.
        phaseProbe probe(&manager);
        const bool answer
            = row.by == isOk ? probe.isOk(row.reply) : probe.resultIs(row.reply, row.expected);
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(probe.params().contains("devErrCode"), row.recorded.isValid());
        if (row.recorded.isValid()) {
            EXPECT_EQ(probe.params().value("devErrCode").toUInt(), row.recorded.toUInt());
        }
    }
}

TEST_F(SyncOperation, aSyncTakesTheDeviceOnlineAndLeavesTheConnectionOpen)
{
    connect(deviceStatus::offline);
    ASSERT_TRUE(request("cmd_SyncOnline"));
    EXPECT_EQ(summary(waitEnd("cmd_SyncOnline")), "0/100/Complete");
    ASSERT_TRUE(waitIdle());

    // The full sync: log-on, sync mode, four parameter writes, the current file read, normal mode
    // and the UDP port, with no log-off because the device ends online.
    EXPECT_EQ(sentFrom(0),
        logOn
            + QStringList({"cmd_AmpMode", "cmd_Prm", "cmd_Prm", "cmd_Prm", "cmd_Prm",
                "cmd_DevFileRead", "cmd_AmpMode", "cmd_UdpPortNo"}));
    // Only three current-parameter reports appear, all at 85, and there is none for the file read;
    // the final progress is 100.
    EXPECT_EQ(summaries("cmd_SyncOnline"),
        (QStringList{"1/0/", "1/1/Changing sync mode", "1/85/Updating current parameter",
            "1/85/Updating current parameter", "1/85/Updating current parameter",
            "1/98/Changing normal mode", "1/99/Changing udp port number", "0/100/Complete"}));
    const QList<scriptedDeviceLink::Request> parameters = link.requests("cmd_Prm");
    // The first parameter written carries the venue label of device A.
    EXPECT_EQ(parameters.first().map.value("val").toString(), "Stage left");
    for (const scriptedDeviceLink::Request &parameter : parameters)
        EXPECT_EQ(parameter.map.value("flags").toUInt(), prmFlags::acknowledged);
    EXPECT_EQ(link.requests("cmd_DevFileRead").first().map.value("fileDevPath").toString(),
        R"(CURRENT:\0000\CURRENT.PST)");
    // The device is told the link's own UDP port.
    EXPECT_EQ(link.requests("cmd_UdpPortNo").first().map.value("udpPortNo").toInt(), link.udpPort);
    EXPECT_EQ(manager().getDevStatus(), deviceStatus::online);
}

TEST_F(SyncOperation, theBaseDefaultsAreTheShortestSyncAndSendBeforeTheyReport)
{
    useBaseDefaults();
    connect(deviceStatus::offline);
    QList<int> reportsAtSend;
    // Notes how many reports existed when each mode request reached the device.
    link.script("cmd_AmpMode", [&](const QVariantMap &request) {
        reportsAtSend.append(int(reports("cmd_SyncOnline").size()));
        return scriptedDeviceLink::echo(request);
    });
    ASSERT_TRUE(request("cmd_SyncOnline"));
    EXPECT_EQ(summary(waitEnd("cmd_SyncOnline")), "0/100/Complete");
    ASSERT_TRUE(waitIdle());

    // No log-off: the shortest sync also ends with the device online.
    EXPECT_EQ(sentFrom(0), logOn + QStringList({"cmd_AmpMode", "cmd_AmpMode"}));
    const QList<scriptedDeviceLink::Request> modes = link.requests("cmd_AmpMode");
    EXPECT_EQ(mode(modes.at(0)), 1u);
    EXPECT_EQ(mode(modes.at(1)), 0u);
    EXPECT_EQ(modes.at(0).map.value("ampExecNo").toUInt(), 0u);
    // Each mode request goes out before the report of its phase.
    EXPECT_EQ(reportsAtSend, (QList<int>{1, 2}));
    EXPECT_EQ(summaries("cmd_SyncOnline"),
        (QStringList{
            "1/0/", "1/1/Changing sync mode", "1/98/Changing normal mode", "0/100/Complete"}));
    EXPECT_EQ(manager().getDevStatus(), deviceStatus::online);
}

TEST_F(SyncOperation, aRefusedModeRequestOfTheBaseDefaultsChangesNothing)
{
    struct Row
    {
        const char *label;
        quint32 refusedMode;
        QStringList sent;
        QStringList reports;
    };
    // A refused sync-mode request fails the operation at progress 0, and only log-off follows. A
    // refused normal-mode request fails it at progress 1; the failure sends normal mode once more,
    // also refused, before logging off.
    const QList<Row> rows{
        {"sync mode", 1, {"cmd_AmpMode (refused)"},
            {"1/0/", "80000000/0/" + untranslatedFailure.arg(0)}},
        {"normal mode", 0, {"cmd_AmpMode", "cmd_AmpMode (refused)", "cmd_AmpMode (refused)"},
            {"1/0/", "1/1/Changing sync mode", "80000000/1/" + untranslatedFailure.arg(1)}},
    };
    useBaseDefaults();
    connect(deviceStatus::offline);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        // Both rows share one manager, so the reports are cleared and the sent commands are
        // counted from first.
        pages.clear();
        link.refuse("cmd_AmpMode", modeIs(row.refusedMode));
        const int first = int(link.requests().size());
        ASSERT_TRUE(request("cmd_SyncOnline"));
        // The ending itself is checked through summaries below.
        waitEnd("cmd_SyncOnline");
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(sentFrom(first), logOn + row.sent + logOff);
        EXPECT_EQ(summaries("cmd_SyncOnline"), row.reports);
        // Even a failure after sync mode never sends an online notice.
        EXPECT_FALSE(wentOnline());
    }
}

struct JudgingRow
{
    const char *label;
    const char *operation;
    const char *command; // whose reply the device changes
    // Builds the device's reply from the request it answers.
    QVariantMap (*reply)(const QVariantMap &request);
    QString ending;
    QVariant devErrCode; // invalid: none in the ending report
};

// The request returned as its own reply, minus any "result" key.
QVariantMap withoutResult(const QVariantMap &request)
{
    QVariantMap reply = request;
    reply.remove("result");
    return reply;
}
// A reply marked failed with no devErrCode, so the judges fall back to the failure code.
QVariantMap failedWithoutCode(const QVariantMap &request)
{
    QVariantMap reply = request;
    reply.insert("result", failed);
    return reply;
}
// A failed reply carrying devErrCode 0x8000000F; it is also used for the log-on in the
// otherPcOnline row.
QVariantMap failedOtherPc(const QVariantMap &request)
{
    QVariantMap reply = failedWithoutCode(request);
    reply.insert("devErrCode", 0x8000000Fu);
    return reply;
}

class SyncReplies : public SyncOperation, public ::testing::WithParamInterface<JudgingRow>
{
};

// Alters the reply for one command only, then checks the ending's summary and devErrCode, and
// checks that the device went online exactly when the ending is ok.
TEST_P(SyncReplies, areJudgedAsTheStepExpects)
{
    const JudgingRow &row = GetParam();
    connect(deviceStatus::offline);
    // The lambda captures the row by reference; the row lives in the parameter table for the whole
    // test.
    link.script(row.command, [&row](const QVariantMap &request) { return row.reply(request); });
    ASSERT_TRUE(request(row.operation));
    const QVariantMap ending = waitEnd(row.operation);
    EXPECT_EQ(summary(ending), row.ending);
    EXPECT_EQ(ending.contains("devErrCode"), row.devErrCode.isValid());
    if (row.devErrCode.isValid()) {
        EXPECT_EQ(ending.value("devErrCode").toUInt(), row.devErrCode.toUInt());
    }
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(wentOnline(), ending.value("result").toUInt() == code(resultCode::ok));
}

// A reply without a result still completes the sync when it answers a parameter write or the
// sync's file read. The same gap fails the resync's file read, the mode rows and the port row,
// with 0x80000404 at the progress reached.
INSTANTIATE_TEST_SUITE_P(Replies, SyncReplies,
    ::testing::Values(JudgingRow{"modeReplyWithoutResult", "cmd_SyncOnline", "cmd_AmpMode",
                          withoutResult, "80000000/1/" + untranslatedFailure.arg(1), 0x80000404u},
        JudgingRow{"modeReplyFailedWithoutCode", "cmd_SyncOnline", "cmd_AmpMode", failedWithoutCode,
            "80000000/1/" + untranslatedFailure.arg(1), failed},
        JudgingRow{"modeReplyFailedWithCode", "cmd_ResyncOnline", "cmd_AmpMode", failedOtherPc,
            "80000000/1/" + untranslatedFailure.arg(1), 0x8000000Fu},
        JudgingRow{"parameterReplyWithoutResult", "cmd_SyncOnline", "cmd_Prm", withoutResult,
            "0/100/Complete", {}},
        JudgingRow{"parameterReplyFailed", "cmd_SyncOnline", "cmd_Prm", failedOtherPc,
            "80000000/85/" + untranslatedFailure.arg(85), 0x8000000Fu},
        JudgingRow{"syncFileReadWithoutResult", "cmd_SyncOnline", "cmd_DevFileRead", withoutResult,
            "0/100/Complete", {}},
        JudgingRow{"resyncFileReadWithoutResult", "cmd_ResyncOnline", "cmd_DevFileRead",
            withoutResult, "80000000/85/" + untranslatedFailure.arg(85), 0x80000404u},
        JudgingRow{"portReplyWithoutResult", "cmd_ResyncOnline", "cmd_UdpPortNo", withoutResult,
            "80000000/99/" + untranslatedFailure.arg(99), 0x80000404u}),
    [](const ::testing::TestParamInfo<JudgingRow> &info) { return std::string(info.param.label); });

// Online without the device sending its meters to our receiver is no success.
TEST_F(SyncOperation, anUnconfirmedMeterPortFailsAndTheDeviceStaysOffline)
{
    struct Row
    {
        const char *label;
        int localPort;
        int answeredPort;
        QStringList sentAfterNormalMode; // from the normal-mode request on
    };
    // Both rows fail at progress 99. When another port answers, the port request goes out and
    // log-off follows. With local port 0, no port request is sent, and normal mode is requested a
    // second time.
    const QList<Row> rows{
        {"another port answered", 50123, 50124,
            QStringList{"cmd_AmpMode", "cmd_UdpPortNo"} + logOff},
        // The port phase was entered, so the failure returns the device to
        // normal mode once more.
        {"receiver unbound", 0, 0, QStringList{"cmd_AmpMode", "cmd_AmpMode"} + logOff},
    };
    connect(deviceStatus::offline);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.label);
        pages.clear();
        // The local receiver port for this row; 0 is the unbound case.
        link.udpPort = row.localPort;
        link.script("cmd_UdpPortNo", [&row](const QVariantMap &request) {
            QVariantMap reply = scriptedDeviceLink::echo(request);
            reply.insert("udpPortNo", row.answeredPort);
            return reply;
        });
        const int first = int(link.requests().size());
        ASSERT_TRUE(request("cmd_SyncOnline"));
        EXPECT_EQ(summary(waitEnd("cmd_SyncOnline")), "80000000/99/" + untranslatedFailure.arg(99));
        ASSERT_TRUE(waitIdle());
        // Index of the normal-mode request: the first cmd_AmpMode after this row's file read.
        const int normalMode = link.indexOf("cmd_AmpMode", link.indexOf("cmd_DevFileRead", first));
        EXPECT_EQ(sentFrom(normalMode), row.sentAfterNormalMode);
        EXPECT_EQ(manager().getDevStatus(), deviceStatus::offline);
        EXPECT_FALSE(wentOnline());
    }
}

struct VenueRow
{
    const char *label;
    const char *operation;
    // A plain function pointer, since none of the table's lambdas captures anything.
    void (*run)(SyncOperation &test);
};

class SyncReports : public SyncOperation, public ::testing::WithParamInterface<VenueRow>
{
};

// Whatever the ending, whoever reports it: the venue document is gone from
// the map, its key stays.
TEST_P(SyncReports, neverCarryTheVenueDocument)
{
    // Runs the scenario, then waits for the manager to go idle. Every report under the operation
    // must keep "data" with empty contents. No map recorded under any name may hold the password
    // anywhere in its nested values.
    const VenueRow &row = GetParam();
    row.run(*this);
    ASSERT_TRUE(waitIdle());
    const QList<QVariantMap> found = reports(row.operation);
    ASSERT_FALSE(found.isEmpty());
    for (const QVariantMap &report : found) {
        SCOPED_TRACE(summary(report).toStdString());
        EXPECT_TRUE(report.contains("data"));
        EXPECT_TRUE(report.value("data").toByteArray().isEmpty());
    }
    for (int i = 0; i < pages.names.size(); ++i) {
        for (const QVariantMap &map : pages.lists.at(i))
            EXPECT_FALSE(carries(map, password)) << pages.names.at(i).toStdString();
    }
}

// Each row leaves at least one report under its operation's name.
INSTANTIATE_TEST_SUITE_P(Endings, SyncReports,
    ::testing::Values(VenueRow{"syncComplete", "cmd_SyncOnline",
                          [](SyncOperation &test) {
                              test.connect(deviceStatus::offline);
                              test.request("cmd_SyncOnline");
                              test.waitEnd("cmd_SyncOnline");
                          }},
        VenueRow{"resyncComplete", "cmd_ResyncOnline",
            [](SyncOperation &test) {
                test.connect(deviceStatus::offline);
                test.request("cmd_ResyncOnline");
                test.waitEnd("cmd_ResyncOnline");
            }},
        VenueRow{"failedModeReply", "cmd_SyncOnline",
            [](SyncOperation &test) {
                test.connect(deviceStatus::offline);
                test.link.script("cmd_AmpMode", failedWithoutCode);
                test.request("cmd_SyncOnline");
                test.waitEnd("cmd_SyncOnline");
            }},
        VenueRow{"venueWithoutThisDevice", "cmd_SyncOnline",
            [](SyncOperation &test) {
                test.connect(deviceStatus::offline);
                test.request("cmd_SyncOnline", venueWithoutThisDevice);
                test.waitEnd("cmd_SyncOnline");
            }},
        VenueRow{"abortedInCurrentParameters", "cmd_SyncOnline",
            [](SyncOperation &test) {
                test.connect(deviceStatus::offline);
                // Holding cmd_Prm keeps the sync inside the current parameters until the abort
                // arrives.
                test.link.hold("cmd_Prm");
                test.request("cmd_SyncOnline");
                ASSERT_TRUE(test.waitSent("cmd_Prm"));
                test.abort();
            }},
        VenueRow{"abortedDuringLogOn", "cmd_SyncOnline",
            [](SyncOperation &test) {
                test.connect(deviceStatus::offline);
                // Holding cmd_Connect keeps the sync inside log-on until the abort arrives.
                test.link.hold("cmd_Connect");
                test.request("cmd_SyncOnline");
                ASSERT_TRUE(test.waitSent("cmd_Connect"));
                test.abort();
            }},
        VenueRow{"otherPcOnline", "cmd_SyncOnline",
            [](SyncOperation &test) {
                test.connect(deviceStatus::offline);
                test.link.script("cmd_Connect", failedOtherPc);
                test.request("cmd_SyncOnline");
                test.waitEnd("cmd_SyncOnline");
            }},
        // The hub refuses a sync without connection information, so the
        // request goes to the manager itself.
        VenueRow{"noConnectionInformation", "cmd_SyncOnline",
            [](SyncOperation &test) {
                // No connect() and no pageId here: the manager has no connection information.
                QVariantMap map{{"devUID", "A"}, {"data", venue}};
                test.manager().set("cmd_SyncOnline", map);
                test.waitEnd("cmd_SyncOnline");
            }},
        VenueRow{"alreadyOnline", "cmd_ResyncOnline",
            [](SyncOperation &test) {
                // Online before the resync starts.
                test.connect(deviceStatus::online);
                test.request("cmd_ResyncOnline");
                test.waitEnd("cmd_ResyncOnline");
            }}),
    [](const ::testing::TestParamInfo<VenueRow> &info) { return std::string(info.param.label); });

class SyncFailure : public SyncOperation, public ::testing::WithParamInterface<bool>
{
};

// A failure in the current parameters returns the device to normal mode, once,
// before the report.
TEST_P(SyncFailure, fromCurrentParametersSendsNormalModeThenReportsTheProgressReached)
{
    const bool translated = GetParam();
    // The optional keeps the catalogue alive until the test ends; without a value, messages stay
    // untranslated.
    std::optional<englishTranslation> messages;
    if (translated) {
        messages.emplace(QStringLiteral(":/Message"));
        ASSERT_TRUE(messages->loaded()) << "the message catalogue did not load";
    }
    connect(deviceStatus::offline);
    link.script("cmd_Prm", failedOtherPc);
    QStringList lastReportAtNormalMode;
    // At each normal-mode request, records the latest summary so far. The single expected entry
    // shows that normal mode was requested once, before the failure ending was reported.
    link.script("cmd_AmpMode", [&](const QVariantMap &request) {
        if (request.value("ampExecMode").toUInt() == 0)
            lastReportAtNormalMode.append(summaries("cmd_SyncOnline").last());
        return scriptedDeviceLink::echo(request);
    });
    ASSERT_TRUE(request("cmd_SyncOnline"));
    const QVariantMap ending = waitEnd("cmd_SyncOnline");
    ASSERT_TRUE(waitIdle());

    const QString text = translated ? "Synchronizing to or from a device has failed."
                                    : untranslatedFailure.arg(85);
    EXPECT_EQ(summary(ending), "80000000/85/" + text);
    // From the failing parameter write on, there is one normal-mode request and then log-off, with
    // no further writes.
    EXPECT_EQ(sentFrom(link.indexOf("cmd_Prm")), QStringList({"cmd_Prm", "cmd_AmpMode"}) + logOff);
    EXPECT_EQ(mode(link.requests("cmd_AmpMode").last()), 0u);
    EXPECT_EQ(lastReportAtNormalMode, QStringList{"1/85/Updating current parameter"});
}

INSTANTIATE_TEST_SUITE_P(Texts, SyncFailure, ::testing::Values(false, true),
    [](const ::testing::TestParamInfo<bool> &info) {
        return std::string(info.param ? "translated" : "untranslated");
    });

struct CancelRow
{
    const char *label;
    // The state() value that running must reach before the abort.
    int phase;
    const char *heldCommand;
    int heldMode; // for "cmd_AmpMode"; -1 otherwise
    // Commands sent from the abort on, without the probes.
    QStringList sentAfterAbort;
    QString ending;
};

class SyncCancel : public SyncOperation, public ::testing::WithParamInterface<CancelRow>
{
};

TEST_P(SyncCancel, byPhase)
{
    const CancelRow &row = GetParam();
    watchSync();
    connect(deviceStatus::offline);
    QStringList lastReportAtNormalMode;
    link.script("cmd_AmpMode", [&](const QVariantMap &request) {
        if (request.value("ampExecMode").toUInt() == 0)
            lastReportAtNormalMode.append(summaries("cmd_SyncOnline").last());
        return scriptedDeviceLink::echo(request);
    });
    if (row.heldMode >= 0)
        link.hold(row.heldCommand, modeIs(quint32(row.heldMode)));
    else
        link.hold(row.heldCommand);
    ASSERT_TRUE(request("cmd_SyncOnline"));
    // Waits until the sync sits in the held request's phase, e.g. 9 while a cmd_Prm is held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return running && running->state() == row.phase; }, 10000));
    // Marks where the abort's effects begin, both in reports and in sent requests.
    const int reportsBefore = int(reports("cmd_SyncOnline").size());
    const int afterAbort = int(link.requests().size());
    // Only normal-mode requests sent after the abort are counted.
    lastReportAtNormalMode.clear();

    ASSERT_TRUE(abort());
    // Only the normal-mode row expects completion, which means the abort was refused.
    const bool refused = row.ending == "0/100/Complete";
    if (refused) {
        // The device is on its way back to normal mode: the sync goes on.
        EXPECT_EQ(running->state(), row.phase);
        EXPECT_EQ(reports("cmd_SyncOnline").size(), reportsBefore);
    }
    // Lets the held request answer so that the operation can finish either way.
    link.releaseHeld();
    EXPECT_EQ(summary(waitEnd("cmd_SyncOnline")), row.ending);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(sentFrom(afterAbort), row.sentAfterAbort);
    // When the abort's first request is a mode request, it must be mode 0 and must go out while
    // the newest report is still the one from before the abort.
    if (row.sentAfterAbort.value(0) == "cmd_AmpMode") {
        EXPECT_EQ(mode(link.requests().at(afterAbort)), 0u);
        EXPECT_EQ(
            lastReportAtNormalMode.value(0), summaries("cmd_SyncOnline").at(reportsBefore - 1));
    }
    // Exactly one aborted report, result 80000001, unless the abort was refused.
    EXPECT_EQ(summaries("cmd_SyncOnline").filter("80000001").size(), refused ? 0 : 1);
    EXPECT_EQ(manager().getDevStatus(), refused ? deviceStatus::online : deviceStatus::offline);
}

// An abort in sync mode or in the current parameters returns the device to normal mode and then
// logs off. In the port phase it logs off directly. In normal mode it is refused, and the port
// phase follows. The aborted endings keep the progress reached: 1, 85 and 99.
INSTANTIATE_TEST_SUITE_P(Phases, SyncCancel,
    ::testing::Values(CancelRow{"syncMode", 1, "cmd_AmpMode", 1,
                          QStringList{"cmd_AmpMode"} + logOff, "80000001/1/Aborted"},
        CancelRow{"currentParameters", 9, "cmd_Prm", -1, QStringList{"cmd_AmpMode"} + logOff,
            "80000001/85/Aborted"},
        CancelRow{
            "normalMode", 15, "cmd_AmpMode", 0, QStringList{"cmd_UdpPortNo"}, "0/100/Complete"},
        CancelRow{"udpPort", 16, "cmd_UdpPortNo", -1, logOff, "80000001/99/Aborted"}),
    [](const ::testing::TestParamInfo<CancelRow> &info) { return std::string(info.param.label); });

TEST_F(SyncOperation, anAbortDuringLogOnIsAnsweredOnceAndLogsOff)
{
    connect(deviceStatus::offline);
    link.hold("cmd_Connect");
    ASSERT_TRUE(request("cmd_SyncOnline"));
    ASSERT_TRUE(waitSent("cmd_Connect"));
    ASSERT_TRUE(abort());
    ASSERT_TRUE(waitIdle());
    // The device's late answer to the log-on finds nobody waiting.
    link.releaseHeld();
    // A second wait gives the late reply time to be handled before the checks.
    ASSERT_TRUE(waitIdle());

    // One report only: the abort ended the operation, and the late answer added nothing.
    EXPECT_EQ(summaries("cmd_SyncOnline"), QStringList{"80000001/0/Aborted"});
    // The ending reaches pageId 3, the page of the sync request, although the abort itself carried
    // no page.
    EXPECT_EQ(reports("cmd_SyncOnline").first().value("pageId").toInt(), 3);
    // Log-on then log-off only; no mode request follows the held connect.
    EXPECT_EQ(sentFrom(0), logOn + logOff);
    EXPECT_EQ(manager().getDevStatus(), deviceStatus::offline);
}

} // namespace
