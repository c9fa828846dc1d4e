/*
 * Runs the synchronisation, edit-mark, identify and log handlers with XML commands, checking three
 * things: what each exec returns, what requests reach the recording communication manager (its log
 * lines and maps), and which frames each handler emits through signalNotify. Reports are fed back
 * through notify, alone or by deliver, and each frame is reduced to its page plus compact JSON so
 * that frames compare regardless of member order. Four tables drive parameterised suites for
 * online, abort_online, online2 and identify; the rest are single tests of queuing, offline, edit
 * marks, log clearing and escaping. Each handler records which page waits for which report name,
 * and waiting() reads that back.
 */
#include "englishTranslation.h"
#include "handlerTestSupport.h"
#include "ntvcmd_edit_mark.h"
#include "ntvcmd_identify.h"
#include "ntvcmd_log.h"
#include "ntvcmd_synchro.h"
#include "recordingHub.h"
#include "requestCodes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The synchronisation, edit-mark, identify and log handlers against the real
// hub, whose communication manager records what reaches it. Reports are
// handed to `notify` as the view server would, one map at a time.

namespace {

// The English failure text a reply carries when the handler itself fails or refuses, compared
// against the translation loaded from ":/Message".
const QString compoundError = QStringLiteral("Synchronizing to or from a device has failed.");
// Sent Base64-encoded in the structure attribute; the request reaching the communication manager
// must carry these bytes decoded.
const QByteArray venue = "<Configuration><device deviceID=\"D1\"/></Configuration>";
// Report codes as quint32, the type the reports put in "result".
const quint32 running = quint32(resultCode::running);
const quint32 ok = quint32(resultCode::ok);
const quint32 failed = quint32(resultCode::failed);
const quint32 aborted = quint32(resultCode::aborted);
// Short names for the statuses in the tables below.
constexpr deviceStatus none = deviceStatus::none;
constexpr deviceStatus offline = deviceStatus::offline;
constexpr deviceStatus online = deviceStatus::online;

// A frame as "<page> <object with sorted members>", after checking that it
// parses as one JSON object.
QString summary(const QString &page, const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        ADD_FAILURE() << "not a JSON object: " << json.toStdString();
        return QStringLiteral("invalid");
    }
    return page + " " + QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Built through summary, so the expected frame has the same sorted form as the received one.
QString onlineReply(const QString &page, const QString &direction, const QString &connection,
    const QString &message, const QString &result)
{
    return summary(page,
        QJsonDocument(QJsonObject{{"cmd", "online_reply"}, {"guid", "D1"}, {"direction", direction},
                          {"connection", connection}, {"message", message}, {"result", result}})
            .toJson());
}

// Written as literal text because cmd, guid and val are already in sorted order with no blanks,
// which is what summary yields.
QString progress(const QString &page, const QString &value)
{
    return page + R"( {"cmd":"online_progress","guid":"D1","val":")" + value + R"("})";
}

QString abortReply(const QString &page, const QString &message)
{
    return summary(page,
        QJsonDocument(QJsonObject{{"cmd", "abort_online_reply"}, {"guid", "D1"},
                          {"message", message}, {"result", "ok"}})
            .toJson());
}

class Handlers : public handlerTest
{
protected:
    // The messages come from the ":/Message" resource.
    englishTranslation messages{QStringLiteral(":/Message")};
    QStringList frames;

    // A missing translation would make every expected failure text wrong, so it stops the test
    // first.
    void SetUp() override
    {
        ASSERT_TRUE(messages.loaded());
        build(1);
    }

    // Sets what the communication manager reports as the device's status and whether it refuses
    // requests.
    void status(deviceStatus value, bool refuses = false)
    {
        modules.com->status = value;
        modules.com->refuses = refuses;
    }

    // A handler for uid with no device or description containers; every frame it emits is
    // summarised into frames.
    template <class handler>
    std::unique_ptr<handler> make(const QString &uid = QStringLiteral("D1"))
    {
        auto made = std::make_unique<handler>(
            uid, "QAD2470", QAD_EDITOR_DIR, nullptr, nullptr, hub.get(), nullptr);
        QObject::connect(made.get(), &ntvcmd::signalNotify,
            [this](const QString &json, const QString &page) { frames << summary(page, json); });
        return made;
    }
};

// The code is inserted last, so it replaces any "result" already in more.
QVariantMap result(quint32 code, QVariantMap more = {})
{
    more.insert("result", code);
    return more;
}

// --- "online" ---------------------------------------------------------------

struct onlineCase
{
    const char *title;
    deviceStatus status;
    bool refuses;
    QString command;
    // What exec must return.
    bool accepted;
    QStringList requests; // what reached the communication manager
    std::vector<report> reports;
    QStringList frames;
    // Empty when no report name should still have a page waiting.
    QString waitingAfter; // the request whose entry should still be there, or ""
};

// Makes failure messages name the case by its title.
void PrintTo(const onlineCase &c, std::ostream *os)
{
    *os << c.title;
}

// Both commands carry the venue in Base64.
const QString toDev = QStringLiteral(R"(<cmd cmd="online" direction="to dev" structure="%1"/>)")
                          .arg(QString::fromLatin1(venue.toBase64()));
const QString fromDev = QStringLiteral(R"(<cmd cmd="online" direction="from dev" structure="%1"/>)")
                            .arg(QString::fromLatin1(venue.toBase64()));

// Progress percentages become fractions (7 gives "0.07", 100 gives "1"); data from the device
// comes back Base64-encoded in "connection"; an ok report without "data" is a failure; failures
// drop the direction; an abort sends only its own reply; reports after the reply find no waiting
// page; a direction in the wrong case is rejected before any request.
const onlineCase onlineCases[] = {
    {"to dev: progress as fractions, then the reply, all to the page", offline, false, toDev, true,
        {"com set cmd_SyncOnline"},
        {{"cmd_SyncOnline", result(running, {{"progress", 7}, {"message", "Changing sync mode"}})},
            {"cmd_SyncOnline", result(running, {{"progress", 45}})},
            {"cmd_SyncOnline", result(ok, {{"progress", 100}, {"message", "Complete"}})},
            {"cmd_SyncOnline", result(ok, {{"progress", 100}}), false}},
        {progress("online", "0.07"), progress("online", "0.45"), progress("online", "1"),
            onlineReply("online", "to dev", "", "", "ok")},
        ""},
    {"from dev: the venue taken from the device travels back in Base64", online, false, fromDev,
        true, {"com set cmd_ResyncOnline"},
        {{"cmd_ResyncOnline", result(running, {{"progress", 0}, {"data", QByteArray()}})},
            {"cmd_ResyncOnline", result(ok, {{"progress", 100}, {"data", QByteArray("<V/>")}})}},
        {progress("online", "0"), progress("online", "1"),
            onlineReply("online", "from dev", "PFYvPg==", "", "ok")},
        ""},
    {"from dev: empty data is a success with no connection", offline, false, fromDev, true,
        {"com set cmd_ResyncOnline"},
        {{"cmd_ResyncOnline", result(ok, {{"progress", 100}, {"data", QByteArray()}})}},
        {progress("online", "1"), onlineReply("online", "from dev", "", "", "ok")}, ""},
    {"from dev: no data is a failure with the report's message", offline, false, fromDev, true,
        {"com set cmd_ResyncOnline"}, {{"cmd_ResyncOnline", result(ok, {{"message", "Complete"}})}},
        {onlineReply("online", "from dev", "", "Complete", "ng")}, ""},
    {"a failure keeps its progress and message, without a direction", offline, false, toDev, true,
        {"com set cmd_SyncOnline"},
        {{"cmd_SyncOnline", result(failed, {{"progress", 85}, {"message", compoundError}})}},
        {progress("online", "0.85"), onlineReply("online", "", "", compoundError, "ng")}, ""},
    {"an abort answers abort_online_reply alone", offline, false, toDev, true,
        {"com set cmd_SyncOnline"},
        {{"cmd_SyncOnline",
            result(aborted, {{"progress", 3}, {"message", "Checking venue config"}})}},
        {abortReply("online", "Checking venue config")}, ""},
    {"progress without a value, no result, an unknown code: nothing, the entry stays", offline,
        false, toDev, true, {"com set cmd_SyncOnline"},
        {{"cmd_SyncOnline", result(running)}, {"cmd_SyncOnline", {{"progress", 50}}, false},
            {"cmd_SyncOnline", {{"result", "x"}, {"progress", 50}}, false},
            {"cmd_SyncOnline", result(5, {{"progress", 50}}), false},
            {"cmd_ResyncOnline", result(ok, {{"progress", 100}}), false}},
        {}, "cmd_SyncOnline"},
    {"an unknown direction requests nothing", offline, false,
        R"(<cmd cmd="online" direction="To Dev" structure="PEMvPg=="/>)", false, {}, {},
        {onlineReply("online", "", "", compoundError, "ng")}, ""},
    {"no connection: refused by the hub, no entry left", none, false, toDev, false, {},
        {{"cmd_SyncOnline", result(ok, {{"progress", 100}}), false}},
        {onlineReply("online", "to dev", "", compoundError, "ng")}, ""},
    {"refused by the communication manager: no entry left", offline, true, fromDev, false,
        {"com set cmd_ResyncOnline"},
        {{"cmd_ResyncOnline", result(ok, {{"progress", 100}, {"data", QByteArray()}}), false}},
        {onlineReply("online", "from dev", "", compoundError, "ng")}, ""},
};

class Online : public Handlers, public testing::WithParamInterface<onlineCase>
{
};

TEST_P(Online, relaysTheOperationsReportsToTheRequestingPage)
{
    const onlineCase &c = GetParam();
    status(c.status, c.refuses);
    auto handler = make<ntvcmd_synchro>();

    // exec's return tells whether the request was accepted.
    EXPECT_EQ(handler->exec("online", command(c.command), "online"), c.accepted);
    EXPECT_EQ(log(), c.requests);
    deliver(*handler, c.reports);
    EXPECT_EQ(frames, c.frames);
    // The two waiting names are concatenated: "online" means exactly one entry remained, and both
    // remaining would give "onlineonline".
    EXPECT_EQ(waiting(*handler, "cmd_SyncOnline") + waiting(*handler, "cmd_ResyncOnline"),
        c.waitingAfter.isEmpty() ? QString() : QStringLiteral("online"));
}

INSTANTIATE_TEST_SUITE_P(Table, Online, testing::ValuesIn(onlineCases));

TEST_F(Handlers, onlineSendsTheDecodedStructureAndItsOwnDevice)
{
    status(offline);
    auto handler = make<ntvcmd_synchro>();
    // Line breaks and blanks in the Base64 text are skipped; no attribute is
    // empty data.
    const QString broken = QString::fromLatin1(venue.toBase64()).insert(8, "\n ").insert(20, "*");
    ASSERT_TRUE(handler->exec("online",
        command(
            QStringLiteral(R"(<cmd cmd="online" direction="to dev" structure="%1"/>)").arg(broken)),
        "online"));
    // Without a structure attribute the request carries empty data.
    ASSERT_TRUE(
        handler->exec("online", command(R"(<cmd cmd="online" direction="from dev"/>)"), "p2"));
    ASSERT_EQ(modules.com->maps.size(), 2);
    // devUID is the handler's own device, "D1".
    EXPECT_EQ(modules.com->maps[0], (QVariantMap{{"data", venue}, {"devUID", "D1"}}));
    EXPECT_EQ(modules.com->maps[1], (QVariantMap{{"data", QByteArray()}, {"devUID", "D1"}}));
}

// The page sees the templates' member order and blanks as they are.
TEST_F(Handlers, repliesKeepTheTemplatesText)
{
    status(offline);
    auto handler = make<ntvcmd_synchro>();
    QStringList raw;
    QObject::connect(handler.get(), &ntvcmd::signalNotify,
        [&](const QString &json, const QString &) { raw << json; });
    // Raw texts are compared here, not summaries, so the templates' blanks and member order are
    // checked.
    ASSERT_TRUE(handler->exec("online", command(toDev), "online"));
    handler->notify("cmd_SyncOnline", result(ok, {{"progress", 100}}));
    EXPECT_EQ(raw,
        QStringList({R"({"cmd":"online_progress", "guid":"D1", "val":"1"})",
            R"({"cmd":"online_reply", "guid":"D1", "direction":"to dev", "connection":"", "message":"", "result":"ok"})"}));
}

// Each report goes to the oldest page waiting for its name, and a progress
// report never ends the wait.
TEST_F(Handlers, twoPagesInTurnEachGetOnlyTheirOwnReports)
{
    status(offline);
    auto handler = make<ntvcmd_synchro>();
    // first and second wait for cmd_SyncOnline, third for cmd_ResyncOnline.
    ASSERT_TRUE(handler->exec("online", command(toDev), "first"));
    ASSERT_TRUE(handler->exec("online", command(toDev), "second"));
    ASSERT_TRUE(handler->exec("online", command(fromDev), "third"));
    // The first Sync report goes to first; after first's ok, the failed Sync report goes to
    // second; both Resync reports go to third.
    deliver(*handler,
        {{"cmd_SyncOnline", result(running, {{"progress", 50}})},
            {"cmd_SyncOnline", result(ok, {{"progress", 100}})},
            {"cmd_ResyncOnline", result(running, {{"progress", 20}})},
            {"cmd_SyncOnline", result(failed, {{"progress", 2}, {"message", "Lost"}})},
            {"cmd_ResyncOnline", result(ok, {{"progress", 100}, {"data", QByteArray()}})}});
    EXPECT_EQ(frames,
        QStringList({progress("first", "0.5"), progress("first", "1"),
            onlineReply("first", "to dev", "", "", "ok"), progress("third", "0.2"),
            progress("second", "0.02"), onlineReply("second", "", "", "Lost", "ng"),
            progress("third", "1"), onlineReply("third", "from dev", "", "", "ok")}));
}

// --- "abort_online" and the "cmd_Abort" notification -------------------------

struct abortCase
{
    const char *title;
    // Passed to build; 2 is the case where the status cannot be read.
    int hubState;
    deviceStatus status;
    bool returns;
    QStringList requests;
    QList<QVariantMap> maps;
};

void PrintTo(const abortCase &c, std::ostream *os)
{
    *os << c.title;
}

// Without a connection nothing is requested; while online the abort is followed by an offline
// request for D1; an unreadable status makes exec return false.
const abortCase abortCases[] = {
    {"no connection: nothing requested", 1, none, true, {}, {}},
    {"connected: the abort alone", 1, offline, true, {"com set cmd_Abort"}, {{{"type", "sync"}}}},
    {"online: the abort, then offline", 1, online, true,
        {"com set cmd_Abort", "com set cmd_SyncOffline"}, {{{"type", "sync"}}, {{"devUID", "D1"}}}},
    {"the status cannot be read: nothing requested", 2, online, false, {}, {}},
};

class AbortOnline : public Handlers, public testing::WithParamInterface<abortCase>
{
protected:
    // Skips build so each case builds with its own hub state.
    void SetUp() override { ASSERT_TRUE(messages.loaded()); }
};

TEST_P(AbortOnline, asksTheCommunicationManagerAndAnswersNothing)
{
    const abortCase &c = GetParam();
    build(c.hubState);
    status(c.status);
    auto handler = make<ntvcmd_synchro>();
    EXPECT_EQ(
        handler->exec("abort_online", command(R"(<cmd cmd="abort_online"/>)"), "sync"), c.returns);
    EXPECT_EQ(log(), c.requests);
    EXPECT_EQ(modules.com->maps, c.maps);
    // abort_online never answers the page itself.
    EXPECT_TRUE(frames.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, AbortOnline, testing::ValuesIn(abortCases));

TEST_F(Handlers, anAbortWithNothingRunningEndsOnlyTheAbortingPagesWaits)
{
    status(offline);
    auto handler = make<ntvcmd_synchro>();
    ASSERT_TRUE(handler->exec("online", command(toDev), "online"));
    ASSERT_TRUE(handler->exec("online", command(toDev), "other"));
    // The page "online" now waits for both cmd_SyncOnline and cmd_SyncSetup.
    ASSERT_TRUE(handler->exec("online2", command(R"(<cmd cmd="online2" guid="D1"/>)"), "online"));

    // The abort's "type" names the page: both of its waits end, so the Sync ok goes to "other" and
    // the SyncSetup report reaches no one.
    deliver(*handler,
        {{"cmd_Abort", result(aborted, {{"type", "online"}, {"progress", 0}, {"message", ""}})},
            {"cmd_SyncOnline", result(ok, {{"progress", 100}})},
            {"cmd_SyncSetup", result(ok), false}});
    EXPECT_EQ(frames,
        QStringList({abortReply("online", ""), progress("other", "1"),
            onlineReply("other", "to dev", "", "", "ok")}));
}

// --- "online2" ----------------------------------------------------------------

struct setupCase
{
    const char *title;
    bool refuses;
    QString command;
    QVariantMap request;
    std::vector<report> reports;
    QStringList frames;
    // Whether "page" should still wait for cmd_SyncSetup.
    bool waitingAfter;
};

void PrintTo(const setupCase &c, std::ostream *os)
{
    *os << c.title;
}

// The command's guid G2 differs from the handler's D1: G2 goes in the request's devUID, D1 in the
// reply.
const QString setup = QStringLiteral(R"(<cmd cmd="online2" guid="G2" structure="%1"/>)")
                          .arg(QString::fromLatin1(venue.toBase64()));
const QString setupReply = R"(page {"cmd":"online2_reply","guid":"D1","result":"%1"})";

// ok and failed each end the wait with one reply; running, aborted and a report without a result
// keep it; with a leading XML declaration the attributes are not found, so empty data and devUID
// are requested yet accepted; a refusal answers "ng" at once.
const setupCase setupCases[] = {
    {"taken: ok, with the handler's own device in the reply", false, setup,
        {{"data", venue}, {"devUID", "G2"}}, {{"cmd_SyncSetup", result(ok, {{"progress", 100}})}},
        {setupReply.arg("ok")}, false},
    {"not taken: ng", false, setup, {{"data", venue}, {"devUID", "G2"}},
        {{"cmd_SyncSetup", result(failed, {{"message", "Failed"}})}}, {setupReply.arg("ng")},
        false},
    {"progress and an abort code send nothing and keep the entry", false, setup,
        {{"data", venue}, {"devUID", "G2"}},
        {{"cmd_SyncSetup", result(running)}, {"cmd_SyncSetup", result(aborted), false},
            {"cmd_SyncSetup", {}, false}},
        {}, true},
    {"a leading declaration hides the attributes", false,
        R"(<?xml version="1.0"?><cmd cmd="online2" guid="G2" structure="PEMvPg=="/>)",
        {{"data", QByteArray()}, {"devUID", ""}}, {}, {}, true},
    {"refused: ng at once, no entry", true, setup, {{"data", venue}, {"devUID", "G2"}},
        {{"cmd_SyncSetup", result(ok), false}}, {setupReply.arg("ng")}, false},
};

class Online2 : public Handlers, public testing::WithParamInterface<setupCase>
{
};

TEST_P(Online2, setsUpFromTheVenueStructure)
{
    const setupCase &c = GetParam();
    status(offline, c.refuses);
    auto handler = make<ntvcmd_synchro>();
    // The request is logged even when the communication manager refuses it.
    EXPECT_EQ(handler->exec("online2", command(c.command), "page"), !c.refuses);
    EXPECT_EQ(log(), QStringList{"com set cmd_SyncSetup"});
    EXPECT_EQ(modules.com->maps, QList<QVariantMap>{c.request});
    deliver(*handler, c.reports);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(waiting(*handler, "cmd_SyncSetup"), c.waitingAfter ? "page" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, Online2, testing::ValuesIn(setupCases));

// --- "offline" ----------------------------------------------------------------

TEST_F(Handlers, offlineAnswersAtOnceWithTheFailureTextOnlyOnFailure)
{
    for (deviceStatus value : {offline, online, none}) {
        SCOPED_TRACE(int(value));
        // Log and frames would otherwise carry over from the previous status.
        log().clear();
        frames.clear();
        status(value);
        auto handler = make<ntvcmd_synchro>();
        // Only "none" is refused; offline and online both send the offline request.
        const bool accepted = value != none;
        EXPECT_EQ(handler->exec("offline", command(R"(<cmd cmd="offline"/>)"), "sync"), accepted);
        EXPECT_EQ(log(), accepted ? QStringList{"com set cmd_SyncOffline"} : QStringList());
        const QJsonObject reply{{"cmd", "offline_reply"}, {"guid", "D1"},
            {"message", accepted ? "" : compoundError}, {"result", accepted ? "ok" : "ng"}};
        // One reply, sent at once without waiting for a report; the failure text appears only when
        // refused.
        EXPECT_EQ(frames, QStringList{summary("sync", QJsonDocument(reply).toJson())});
    }
}

// --- Edit mark, identify, log -----------------------------------------------------

TEST_F(Handlers, editMarkIsAnsweredAndEveryChangePushed)
{
    auto handler = make<ntvcmd_edit_mark>();
    const QDomDocument get = command(R"(<cmd cmd="get_edit_mark"/>)");
    const QString reply
        = R"(page {"cmd":"get_edit_mark_reply","guid":"D1","result":"ok","val":"%1"})";
    const QString push = R"(preset_panel {"cmd":"edit_mark_changed","guid":"D1","val":"%1"})";

    // Before any change the mark reads "0".
    EXPECT_TRUE(handler->exec("get_edit_mark", get, "page"));
    // Each notification carrying "modify" is pushed to preset_panel, even when the mark does not
    // change.
    EXPECT_TRUE(handler->notify("ntf_EditFlag", {{"modify", true}}));
    EXPECT_TRUE(handler->notify("ntf_EditFlag", {{"modify", true}}));
    // A notification without "modify" is not handled and pushes nothing.
    EXPECT_FALSE(handler->notify("ntf_EditFlag", {{"other", false}}));
    EXPECT_TRUE(handler->exec("get_edit_mark", get, "page"));
    EXPECT_TRUE(handler->notify("ntf_EditFlag", {{"modify", false}}));
    EXPECT_TRUE(handler->exec("get_edit_mark", get, "page"));
    EXPECT_EQ(frames,
        QStringList({reply.arg("0"), push.arg("1"), push.arg("1"), reply.arg("1"), push.arg("0"),
            reply.arg("0")}));
}

struct identifyCase
{
    const char *title;
    deviceStatus status;
    QString command;
    bool returns;
    QStringList requests;
    QList<QVariantMap> maps;
};

void PrintTo(const identifyCase &c, std::ostream *os)
{
    *os << c.title;
}

// Identify asks for five seconds; a panel's id becomes an unsigned pnlNo; an id that is missing or
// no number, or no connection, is refused with nothing requested.
const identifyCase identifyCases[] = {
    {"the device for five seconds", offline, R"(<cmd cmd="identify"/>)", true,
        {"com set cmd_SetIdentify"}, {{{"identify", true}, {"sec", 5}}}},
    {"a panel by its number", online, R"(<cmd cmd="identify_pnl" id="3"/>)", true,
        {"com set cmd_SetPnlIdentify"}, {{{"identify", true}, {"sec", 5}, {"pnlNo", 3u}}}},
    {"a panel that is no number", online, R"(<cmd cmd="identify_pnl" id="x"/>)", false, {}, {}},
    {"a panel without a number", online, R"(<cmd cmd="identify_pnl"/>)", false, {}, {}},
    {"refused without a connection", none, R"(<cmd cmd="identify"/>)", false, {}, {}},
};

class Identify : public Handlers, public testing::WithParamInterface<identifyCase>
{
};

TEST_P(Identify, requestsAndNeverAnswersThePage)
{
    const identifyCase &c = GetParam();
    status(c.status);
    auto handler = make<ntvcmd_identify>();
    const QDomDocument request = command(c.command);
    // The command name is taken from the command's own "cmd" attribute.
    EXPECT_EQ(
        handler->exec(request.documentElement().attribute("cmd"), request, "page"), c.returns);
    EXPECT_EQ(log(), c.requests);
    ASSERT_EQ(modules.com->maps.size(), c.maps.size());
    for (int i = 0; i < c.maps.size(); ++i) {
        EXPECT_EQ(modules.com->maps[i], c.maps[i]);
        // Map equality alone would not pin the types, so sec must be an int and identify a bool.
        EXPECT_EQ(modules.com->maps[i].value("sec").typeId(), QMetaType::Int);
        EXPECT_EQ(modules.com->maps[i].value("identify").typeId(), QMetaType::Bool);
    }
    EXPECT_TRUE(frames.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, Identify, testing::ValuesIn(identifyCases));

// A refusal answers the asking page; an accepted clear answers later, under the key "clear_log".
TEST_F(Handlers, clearLogAnswersARefusalAtOnceAndTheOutcomeToItsOwnKey)
{
    const QString reply = R"(%1 {"cmd":"clear_log_reply","guid":"D1","result":"%2"})";
    const QDomDocument clear = command(R"(<cmd cmd="clear_log"/>)");
    auto handler = make<ntvcmd_log>();

    status(none);
    EXPECT_FALSE(handler->exec("clear_log", clear, "page"));
    EXPECT_EQ(log(), QStringList());
    EXPECT_EQ(frames, QStringList{reply.arg("page", "ng")});

    frames.clear();
    status(offline);
    EXPECT_TRUE(handler->exec("clear_log", clear, "page"));
    EXPECT_EQ(log(), QStringList{"com remove cmd_DelAlertLog"});
    // The removal request carries an empty map.
    EXPECT_EQ(modules.com->maps, QList<QVariantMap>{QVariantMap()});
    // All four codes are handled, yet only two frames follow: "ok", then one "ng".
    for (quint32 code : {running, ok, aborted, failed})
        EXPECT_TRUE(handler->notify("cmd_DelAlertLog", result(code, {{"message", ""}})));
    EXPECT_EQ(frames, QStringList({reply.arg("clear_log", "ok"), reply.arg("clear_log", "ng")}));
}

// --- Texts from the model or the device inside the replies ---------------------

TEST_F(Handlers, quotesBackslashesAndControlCharactersStayInsideTheirStrings)
{
    // A device id with a quote and a backslash; a message with a quote, a backslash, a newline, a
    // tab and a control character.
    const QString uid = QStringLiteral("D\"1\\");
    const QString message = QStringLiteral("say \"no\" \\ then\nstop\t\x01");
    status(offline);
    auto synchro = make<ntvcmd_synchro>(uid);
    auto mark = make<ntvcmd_edit_mark>(uid);
    auto logs = make<ntvcmd_log>(uid);
    QStringList raw;
    for (ntvcmd *handler : std::initializer_list<ntvcmd *>{synchro.get(), mark.get(), logs.get()})
        QObject::connect(handler, &ntvcmd::signalNotify,
            [&](const QString &json, const QString &) { raw << json; });

    ASSERT_TRUE(synchro->exec("online", command(toDev), "a"));
    ASSERT_TRUE(synchro->exec("online", command(fromDev), "b"));
    synchro->notify("cmd_SyncOnline", result(failed, {{"progress", 9}, {"message", message}}));
    synchro->notify("cmd_ResyncOnline", result(ok, {{"message", message}}));
    synchro->notify("cmd_Abort", result(aborted, {{"type", "c"}, {"message", message}}));
    // A direction of "x" is rejected and answers "d" with the failure text.
    synchro->exec("online", command(R"(<cmd cmd="online" direction="x"/>)"), "d");
    mark->notify("ntf_EditFlag", {{"modify", true}});
    logs->notify("cmd_DelAlertLog", result(ok));

    // Every report and command above yields one frame, seven in all.
    ASSERT_EQ(raw.size(), 7);
    for (const QString &json : std::as_const(raw)) {
        SCOPED_TRACE(json.toStdString());
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(json.toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        // The guid must parse back to the raw uid, so it was escaped inside its string.
        EXPECT_EQ(object.value("guid").toString(), uid);
        const QString text = object.value("message").toString();
        // Replies with no message or with the handler's own failure text are skipped; any other
        // message must come back unchanged.
        if (!text.isEmpty() && text != compoundError) {
            EXPECT_EQ(text, message);
        }
    }
}

} // namespace
