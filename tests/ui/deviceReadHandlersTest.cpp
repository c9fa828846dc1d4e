/*
 * Drives ntvcmd_restore and ntvcmd_security through exec with XML requests, then feeds them report
 * maps and checks what they emit. Every signalNotify emission is kept both as raw text and as a
 * parsed page-and-object frame, so tests can compare either the exact text or the members
 * regardless of key order. The table suites pair report sequences with the frames they should
 * produce and with whether the page is still waiting afterwards. Device status and refusal are set
 * on the hub's communication manager before each exec, and that call records the get requests that
 * exec sends.
 */
#include "englishTranslation.h"
#include "handlerTestSupport.h"
#include "ntvcmd_restore.h"
#include "ntvcmd_security.h"
#include "pageServerLimits.h"
#include "recordingHub.h"
#include "requestCodes.h"
#include "xmlHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The restore-information, venue-structure and security handlers against the
// real hub, whose communication manager records what reaches it. Reports are
// handed to `notify` one map at a time, as the view server does.

namespace {

// Message that restore replies carry when exec turns a request down, either because no device is
// present or because the request is refused.
const QString compoundError = QStringLiteral("Synchronizing to or from a device has failed.");
// Codes are stored as quint32 so that the maps built here hold the same numeric type as the result
// a report carries.
const quint32 running = quint32(resultCode::running);
const quint32 ok = quint32(resultCode::ok);
const quint32 failed = quint32(resultCode::failed);
const quint32 aborted = quint32(resultCode::aborted);

// Sets "result" on a copy of more, replacing any "result" already there; result(ok) alone gives
// {"result": ok}.
QVariantMap result(quint32 code, QVariantMap more = {})
{
    more.insert("result", code);
    return more;
}

// QMap::insert of a whole map overwrites equal keys, so merged(info, {{"result", "soon"}}) is info
// plus a text result.
QVariantMap merged(QVariantMap map, const QVariantMap &more)
{
    map.insert(more);
    return map;
}

// A frame as the page key and its members, after checking that it parses as
// one JSON object.
struct frame
{
    QString page;
    // The parsed members; QJsonObject equality ignores key order, so byte-exact checks use the raw
    // strings instead.
    QJsonObject members;
    bool operator==(const frame &other) const
    {
        return page == other.page && members == other.members;
    }
};

// gtest calls this to print a frame when an expectation fails; the members are shown as compact
// JSON.
void PrintTo(const frame &f, std::ostream *os)
{
    *os << f.page.toStdString() << " "
        << QJsonDocument(f.members).toJson(QJsonDocument::Compact).toStdString();
}

// A parse error or a non-object only records a non-fatal failure and then returns the page with an
// empty object. Just the first 200 characters are printed, so the multi-megabyte venue frames
// don't flood the output.
frame parsedFrame(const QString &page, const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        ADD_FAILURE() << "not a JSON object: " << json.left(200).toStdString();
    return {page, document.object()};
}

frame restoreReply(const QString &page, const QString &guid, const QString &result,
    const QString &label, const QString &md5, const QString &message)
{
    return {page,
        {{"cmd", "get_restore_info_reply"}, {"guid", guid}, {"result", result}, {"label", label},
            {"md5", md5}, {"message", message}}};
}

frame venueReply(
    const QString &page, const QString &guid, const QString &structure, const QString &result)
{
    return {page,
        {{"cmd", "get_venue_structure_reply"}, {"guid", guid}, {"structure", structure},
            {"result", result}}};
}

// The expected password member is always empty, because every reply must hide the device's
// password.
frame securityReply(const QString &page, const QString &guid, const QString &enable,
    const QString &passwordSet, const QString &result)
{
    return {page,
        {{"cmd", "get_security_reply"}, {"guid", guid}, {"password", ""}, {"enable", enable},
            {"password_set", passwordSet}, {"result", result}}};
}

class DeviceReads : public handlerTest
{
protected:
    englishTranslation messages{QStringLiteral(":/Message")};
    // Parsed frames, in the order they were emitted.
    std::vector<frame> frames;
    // The same emissions as unparsed JSON text, used for byte-exact and substring checks.
    QStringList raw;

    void SetUp() override
    {
        // Asserted first so that a missing translation resource stops the test before anything is
        // built.
        ASSERT_TRUE(messages.loaded());
        build(1);
        // Offline is the default because an offline device still lets requests through: exec
        // returns true and waits for a report.
        status(deviceStatus::offline);
    }

    // With status none, or with refuses set, exec returns false, emits an ng reply at once and the
    // request never reaches the communication manager.
    void status(deviceStatus value, bool refuses = false)
    {
        modules.com->status = value;
        modules.com->refuses = refuses;
    }

    template <class handler> std::unique_ptr<handler> make()
    {
        // "D1" is the handler's own device; security replies built from a report carry it as their
        // guid instead of the requested one.
        auto made = std::make_unique<handler>(
            "D1", "QAD2470", QAD_EDITOR_DIR, nullptr, nullptr, hub.get(), nullptr);
        // The lambda captures the fixture, which is safe only because each handler lives in a test
        // body and is destroyed before the fixture.
        QObject::connect(
            made.get(), &ntvcmd::signalNotify, [this](const QString &json, const QString &page) {
                raw << json;
                frames.push_back(parsedFrame(page, json));
            });
        return made;
    }
};

// --- restore information --------------------------------------------------------

struct restoreCase
{
    const char *title;
    std::vector<report> reports;
    std::vector<frame> frames;
    bool waitingAfter;
};

void PrintTo(const restoreCase &c, std::ostream *os)
{
    *os << c.title;
}

const QVariantMap info{{"devUID", "G1"}, {"name", "Hall"}, {"md5", "0123abcd"}};

// Running reports emit nothing. A report without a result counts as ok. An empty name becomes
// "untitled". A quote in the name is sent as &quot;, while backslash and newline pass through
// unchanged. Keys are taken in order devUID, name, md5, and reading stops at the first one
// missing. So with devUID present but no name, the label is "untitled", md5 is empty although
// present, and the reply is ng with the report's message. A text result also gives ng. Reports for
// other commands leave the page waiting.
const restoreCase restoreCases[] = {
    {"progress sends nothing, then one reply",
        {{"cmd_RestoreInfo", result(running)}, {"cmd_RestoreInfo", result(ok, info)}},
        {restoreReply("page", "G1", "ok", "Hall", "0123abcd", "")}, false},
    {"no result is a success", {{"cmd_RestoreInfo", info}},
        {restoreReply("page", "G1", "ok", "Hall", "0123abcd", "")}, false},
    {"an empty name is untitled",
        {{"cmd_RestoreInfo", result(ok, {{"devUID", "G1"}, {"name", ""}, {"md5", "m"}})}},
        {restoreReply("page", "G1", "ok", "untitled", "m", "")}, false},
    {"quote, backslash and newline in the name",
        {{"cmd_RestoreInfo",
            result(ok, {{"devUID", "G\"1"}, {"name", "a\"b\\c\n"}, {"md5", "m\\"}})}},
        {restoreReply("page", "G\"1", "ok", "a&quot;b\\c\n", "m\\", "")}, false},
    {"a failure carries the report's message",
        {{"cmd_RestoreInfo", result(failed, {{"message", "Failed"}}), false}},
        {restoreReply("page", "", "ng", "untitled", "", "Failed")}, false},
    {"an abort carries its message",
        {{"cmd_RestoreInfo", result(aborted, merged(info, {{"message", "Aborted"}})), false}},
        {restoreReply("page", "G1", "ng", "Hall", "0123abcd", "Aborted")}, false},
    {"keys are read in order up to the first missing one",
        {{"cmd_RestoreInfo", result(ok, {{"devUID", "G1"}, {"md5", "m"}, {"message", "x"}}),
            false}},
        {restoreReply("page", "G1", "ng", "untitled", "", "x")}, false},
    {"a result that is no number fails",
        {{"cmd_RestoreInfo", merged(info, {{"result", "soon"}}), false}},
        {restoreReply("page", "G1", "ng", "Hall", "0123abcd", "")}, false},
    {"other reports are not this handler's",
        {{"cmd_VenueConfig", result(running)}, {"cmd_SecurityInfo", result(ok)}}, {}, true},
};

class RestoreInfo : public DeviceReads, public testing::WithParamInterface<restoreCase>
{
};

TEST_P(RestoreInfo, answersTheRequestingPageOnceTheOperationEnds)
{
    const restoreCase &c = GetParam();
    auto handler = make<ntvcmd_restore>();
    // The request goes out before any report arrives: exactly one get, carrying the guid as
    // devUID.
    ASSERT_TRUE(handler->exec("get_restore_info", command(R"(<cmd guid="G1"/>)"), "page"));
    EXPECT_EQ(log(), QStringList{"com get cmd_RestoreInfo"});
    EXPECT_EQ(modules.com->maps, (QList<QVariantMap>{{{"devUID", "G1"}}}));
    deliver(*handler, c.reports);
    EXPECT_EQ(frames, c.frames);
    // waiting returns the page still waiting for that report, or an empty string when there is
    // none.
    EXPECT_EQ(waiting(*handler, "cmd_RestoreInfo"), c.waitingAfter ? "page" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, RestoreInfo, testing::ValuesIn(restoreCases));

TEST_F(DeviceReads, restoreRepliesKeepTheTemplatesText)
{
    auto handler = make<ntvcmd_restore>();
    // Status none makes both requests fail immediately, so the raw text below is the reply
    // template filled in without any report.
    status(deviceStatus::none);
    EXPECT_FALSE(handler->exec("get_restore_info", command(R"(<cmd guid="G1"/>)"), "page"));
    EXPECT_FALSE(handler->exec("get_venue_structure", command(R"(<cmd venue="V"/>)"), "page"));
    // The literal ", " separators are checked here, and so are the empty label (not "untitled")
    // and the venue reply's guid taken from the venue attribute.
    EXPECT_EQ(raw,
        QStringList(
            {R"({"cmd":"get_restore_info_reply", "guid":"G1", "result":"ng", "label":"", "md5":"", "message":")"
                    + compoundError + R"("})",
                R"({"cmd":"get_venue_structure_reply", "guid":"V", "structure":"", "result":"ng"})"}));
    // A request turned down at exec logs nothing on the communication manager.
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(DeviceReads, requestsWithoutAGuidAskForTheEmptyDevice)
{
    auto handler = make<ntvcmd_restore>();
    ASSERT_TRUE(handler->exec("get_restore_info", command("<cmd/>"), "a"));
    ASSERT_TRUE(handler->exec("get_venue_structure", command(R"(<cmd venue="V"/>)"), "b"));
    // Both requests send devUID from the guid attribute; the venue attribute plays no part in what
    // is asked for.
    EXPECT_EQ(modules.com->maps, (QList<QVariantMap>{{{"devUID", ""}}, {{"devUID", ""}}}));
    // A command this handler does not take makes exec return false.
    EXPECT_FALSE(handler->exec("get_restore", command("<cmd/>"), "a"));
}

// Reports go to the oldest waiting page; with nobody waiting, to "restore".
TEST_F(DeviceReads, pagesAreAnsweredInTurnAndTheRestGoesToRestore)
{
    auto handler = make<ntvcmd_restore>();
    ASSERT_TRUE(handler->exec("get_restore_info", command(R"(<cmd guid="G1"/>)"), "first"));
    ASSERT_TRUE(handler->exec("get_restore_info", command(R"(<cmd guid="G1"/>)"), "second"));
    // The running report does not use up a page. The first two ok reports answer "first" and then
    // "second", and the last ok report, with nobody left waiting, goes to "restore".
    deliver(*handler,
        {{"cmd_RestoreInfo", result(ok, info)}, {"cmd_RestoreInfo", result(running)},
            {"cmd_RestoreInfo", result(ok, info)}, {"cmd_RestoreInfo", result(ok, info)}});
    EXPECT_EQ(frames,
        (std::vector<frame>{restoreReply("first", "G1", "ok", "Hall", "0123abcd", ""),
            restoreReply("second", "G1", "ok", "Hall", "0123abcd", ""),
            restoreReply("restore", "G1", "ok", "Hall", "0123abcd", "")}));
}

// A refused request leaves the entries of pages that were let through.
TEST_F(DeviceReads, aRefusalLeavesAnotherPagesEntry)
{
    auto restore = make<ntvcmd_restore>();
    auto security = make<ntvcmd_security>();
    ASSERT_TRUE(restore->exec("get_restore_info", command(R"(<cmd guid="G1"/>)"), "waiting"));
    // This request has a guid but no venue attribute, which matters for the reply's guid further
    // down.
    ASSERT_TRUE(restore->exec("get_venue_structure", command(R"(<cmd guid="G1"/>)"), "waiting"));
    ASSERT_TRUE(security->exec("get_security", command(R"(<cmd guid="G1"/>)"), "waiting"));
    status(deviceStatus::offline, true);
    // Each refused request is answered at once as ng, carrying its own guid or venue, and the
    // entries waiting for "waiting" stay in place.
    EXPECT_FALSE(restore->exec("get_restore_info", command(R"(<cmd guid="R"/>)"), "refused"));
    EXPECT_FALSE(restore->exec("get_venue_structure", command(R"(<cmd venue="R"/>)"), "refused"));
    EXPECT_FALSE(security->exec("get_security", command(R"(<cmd guid="R"/>)"), "refused"));
    status(deviceStatus::offline);
    // The failed venue report has no devUID, and the venue reply's guid follows the report's
    // devUID, so that reply's guid is empty.
    deliver(*restore,
        {{"cmd_RestoreInfo", result(ok, info)}, {"cmd_VenueConfig", result(failed), false}});
    deliver(*security, {{"cmd_SecurityInfo", result(ok, {{"enabled", false}, {"password", ""}})}});
    // The refusals come first because they were emitted during exec, before any report was
    // delivered.
    EXPECT_EQ(frames,
        (std::vector<frame>{restoreReply("refused", "R", "ng", "", "", compoundError),
            venueReply("refused", "R", "", "ng"), securityReply("refused", "R", "", "", "ng"),
            restoreReply("waiting", "G1", "ok", "Hall", "0123abcd", ""),
            venueReply("waiting", "", "", "ng"), securityReply("waiting", "D1", "0", "0", "ok")}));
}

// --- venue structure ----------------------------------------------------------

const QByteArray venueDocument
    = R"(<Configuration enablePass="1" password="Pw-7f3c" venueName="Hall &quot;A&quot;">
 <device deviceID="D1" label="Stage"/>
 <!-- kept -->
 <group name="g">text &amp; more</group>
</Configuration>
)";

// The structure as the page decodes it: the document, or an empty one.
QDomDocument decodedStructure(const frame &f)
{
    // The structure member is Base64; an empty or absent member decodes to no bytes.
    return domFromReceived(
        QByteArray::fromBase64(f.members.value("structure").toString().toLatin1()));
}

TEST_F(DeviceReads, theStructureIsTheDevicesDocumentWithoutItsPassword)
{
    auto handler = make<ntvcmd_restore>();
    ASSERT_TRUE(
        handler->exec("get_venue_structure", command(R"(<cmd guid="G1" venue="V"/>)"), "p"));
    // As with restore information, devUID comes from the guid attribute, not from the venue
    // attribute.
    EXPECT_EQ(modules.com->maps, (QList<QVariantMap>{{{"devUID", "G1"}}}));
    deliver(*handler,
        {{"cmd_VenueConfig", result(running)},
            {"cmd_VenueConfig", result(ok, {{"data", venueDocument}, {"devUID", "G1"}})}});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].members.value("result"), "ok");
    EXPECT_EQ(frames[0].members.value("guid"), "G1");
    // The password is checked both in the raw frame and in the decoded structure, so neither form
    // can leak it.
    EXPECT_FALSE(raw[0].contains("Pw-7f3c"));
    EXPECT_FALSE(QByteArray::fromBase64(frames[0].members.value("structure").toString().toLatin1())
                     .contains("Pw-7f3c"));

    QDomDocument expected = domFromReceived(venueDocument);
    // The expected document keeps the password attribute but empties it, which is different from
    // removing it.
    expected.documentElement().setAttribute("password", "");
    EXPECT_EQ(stableXmlBytes(decodedStructure(frames[0])), stableXmlBytes(expected));
    // The &quot; entities in the device's venueName survive the round trip as real quote
    // characters.
    EXPECT_EQ(decodedStructure(frames[0]).documentElement().attribute("venueName"), "Hall \"A\"");
}

struct venueCase
{
    const char *title;
    // Handed to notify directly, as a single report.
    QVariantMap report;
    bool success;
};

void PrintTo(const venueCase &c, std::ostream *os)
{
    *os << c.title;
}

// Only a well-formed document whose root is Configuration and that has no DOCTYPE, together with
// data, devUID and a successful result, is answered ok. A document without a password attribute is
// passed on as it is.
const venueCase venueCases[] = {
    {"a document without a password stays as it is",
        result(ok, {{"data", QByteArray("<Configuration venueName=\"v\"/>")}, {"devUID", "G1"}}),
        true},
    {"the bytes 00 FF are no venue document",
        result(ok, {{"data", QByteArray("\x00\xFF", 2)}, {"devUID", "G1"}}), false},
    {"empty bytes", result(ok, {{"data", QByteArray()}, {"devUID", "G1"}}), false},
    {"another root element",
        result(ok, {{"data", QByteArray("<Venue password=\"x\"/>")}, {"devUID", "G1"}}), false},
    {"a DOCTYPE is refused",
        result(ok,
            {{"data", QByteArray("<!DOCTYPE Configuration [<!ENTITY e \"x\">]><Configuration/>")},
                {"devUID", "G1"}}),
        false},
    {"no data", result(ok, {{"devUID", "G1"}}), false},
    {"no device", result(ok, {{"data", venueDocument}}), false},
    {"a failed read", result(failed, {{"data", venueDocument}, {"devUID", "G1"}}), false},
};

class VenueStructure : public DeviceReads, public testing::WithParamInterface<venueCase>
{
};

TEST_P(VenueStructure, answersOkOnlyWithAVenueDocument)
{
    const venueCase &c = GetParam();
    auto handler = make<ntvcmd_restore>();
    ASSERT_TRUE(
        handler->exec("get_venue_structure", command(R"(<cmd guid="G1" venue="V"/>)"), "p"));
    // notify's return value follows the outcome, and exactly one frame is emitted either way.
    EXPECT_EQ(handler->notify("cmd_VenueConfig", c.report), c.success);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].members.value("result"), c.success ? "ok" : "ng");
    // The structure is non-empty exactly when the reply is ok.
    EXPECT_EQ(frames[0].members.value("structure").toString().isEmpty(), !c.success);
    if (c.success) {
        EXPECT_EQ(decodedStructure(frames[0]).documentElement().tagName(), "Configuration");
    }
    // Both outcomes clear the waiting entry.
    EXPECT_EQ(waiting(*handler, "cmd_VenueConfig"), "");
}

INSTANTIATE_TEST_SUITE_P(Table, VenueStructure, testing::ValuesIn(venueCases));

// A venue as large as the device keeps it reaches the page whole, up to the
// largest frame the page server hands over; one byte more would cut the page
// off, so that reply is "ng" instead. The guid's length sets the frame's.
TEST_F(DeviceReads, aStructureIsAnsweredWholeUpToThePageServersOutputCap)
{
    auto handler = make<ntvcmd_restore>();
    // The request always names G1, but the reply's guid follows the report's devUID. That lets the
    // test lengthen the frame through the guid alone.
    const auto venue = [&](const QString &guid, const QByteArray &data) {
        frames.clear();
        raw.clear();
        EXPECT_TRUE(handler->exec("get_venue_structure", command(R"(<cmd guid="G1"/>)"), "p"));
        const bool answered
            = handler->notify("cmd_VenueConfig", result(ok, {{"data", data}, {"devUID", guid}}));
        EXPECT_EQ(raw.size(), 1);
        return answered;
    };
    // Frame size is the UTF-8 length of the JSON plus 2 bytes; this is the measure compared
    // against pageOutputCap.
    const auto frameSize = [&] { return qint64(raw.value(0).toUtf8().size()) + 2; };

    const QByteArray twoMiB = "<Configuration a=\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"/>";
    ASSERT_TRUE(venue("G1", twoMiB));
    EXPECT_EQ(frames[0].members.value("result"), "ok");
    // The 2 MiB attribute survives the Base64 round trip intact.
    EXPECT_EQ(decodedStructure(frames[0]).documentElement().attribute("a").size(), 2 * 1024 * 1024);

    const QByteArray large
        = "<Configuration a=\"" + QByteArray(6 * 1024 * 1024 - 4096, 'x') + "\"/>";
    ASSERT_TRUE(venue("G", large));
    // room is what remains under the cap with a one-character guid. For example, if room is 100,
    // the guid grows from 1 to 101 characters and adds exactly 100 bytes, since 'G' needs no
    // escaping.
    const qint64 room = pageOutputCap - frameSize();
    ASSERT_GT(room, 0);
    const QString atCap = QString(room + 1, QLatin1Char('G'));
    EXPECT_TRUE(venue(atCap, large));
    // With this guid the frame lands exactly on the cap and is still ok.
    EXPECT_EQ(frameSize(), pageOutputCap);
    EXPECT_EQ(frames[0].members.value("result"), "ok");

    const QString pastCap = atCap + QLatin1Char('G');
    EXPECT_FALSE(venue(pastCap, large));
    // One byte over the cap gives ng with an empty structure, yet the long guid is still echoed.
    EXPECT_EQ(frames[0], venueReply("p", pastCap, "", "ng"));
}

// --- security -------------------------------------------------------------------

struct securityCase
{
    const char *title;
    std::vector<report> reports;
    std::vector<frame> frames;
    bool waitingAfter;
};

void PrintTo(const securityCase &c, std::ostream *os)
{
    *os << c.title;
}

// enable is "1" or "0" from the enabled flag, and password_set is "1" only for a non-empty
// password. A report without a result counts as ok. A report missing enabled or password, a failed
// report or an aborted report gives ng with both flags "0". After a failure the entry is gone, so
// a later report emits nothing, while running reports and other commands' reports keep the page
// waiting.
const securityCase securityCases[] = {
    {"enabled with a password",
        {{"cmd_SecurityInfo", result(ok, {{"enabled", true}, {"password", "Pw-7f3c"}})}},
        {securityReply("p", "D1", "1", "1", "ok")}, false},
    {"no security file", {{"cmd_SecurityInfo", result(ok, {{"enabled", false}, {"password", ""}})}},
        {securityReply("p", "D1", "0", "0", "ok")}, false},
    {"a password set but switched off",
        {{"cmd_SecurityInfo", {{"enabled", false}, {"password", "Pw-7f3c"}}}},
        {securityReply("p", "D1", "0", "1", "ok")}, false},
    {"progress sends nothing and keeps the entry", {{"cmd_SecurityInfo", result(running)}}, {},
        true},
    {"no enabled: ng, even with a password",
        {{"cmd_SecurityInfo", result(ok, {{"password", "Pw-7f3c"}}), false}},
        {securityReply("p", "D1", "0", "0", "ng")}, false},
    {"no password: ng", {{"cmd_SecurityInfo", result(ok, {{"enabled", true}}), false}},
        {securityReply("p", "D1", "0", "0", "ng")}, false},
    {"a failed read, then a second report reaches nobody",
        {{"cmd_SecurityInfo", result(failed, {{"message", "Failed"}}), false},
            {"cmd_SecurityInfo", result(ok, {{"enabled", true}, {"password", "Pw-7f3c"}})}},
        {securityReply("p", "D1", "0", "0", "ng")}, false},
    {"an aborted read with the data: ng",
        {{"cmd_SecurityInfo", result(aborted, {{"enabled", true}, {"password", "Pw-7f3c"}}),
            false}},
        {securityReply("p", "D1", "0", "0", "ng")}, false},
    {"other reports are not this handler's", {{"cmd_RestoreInfo", result(ok, info)}}, {}, true},
};

class Security : public DeviceReads, public testing::WithParamInterface<securityCase>
{
};

TEST_P(Security, answersWhetherAPasswordIsSetButNeverThePassword)
{
    const securityCase &c = GetParam();
    auto handler = make<ntvcmd_security>();
    ASSERT_TRUE(handler->exec("get_security", command(R"(<cmd guid="G1"/>)"), "p"));
    EXPECT_EQ(log(), QStringList{"com get cmd_SecurityInfo"});
    EXPECT_EQ(modules.com->maps, (QList<QVariantMap>{{{"devUID", "G1"}}}));
    deliver(*handler, c.reports);
    EXPECT_EQ(frames, c.frames);
    // The password must appear in no emitted text, whatever the case.
    EXPECT_FALSE(raw.join("").contains("Pw-7f3c"));
    EXPECT_EQ(waiting(*handler, "cmd_SecurityInfo"), c.waitingAfter ? "p" : "");
}

INSTANTIATE_TEST_SUITE_P(Table, Security, testing::ValuesIn(securityCases));

TEST_F(DeviceReads, securityRepliesKeepTheTemplatesText)
{
    auto handler = make<ntvcmd_security>();
    ASSERT_TRUE(handler->exec("get_security", command(R"(<cmd guid="G1"/>)"), "p"));
    handler->notify("cmd_SecurityInfo", result(ok, {{"enabled", true}, {"password", "Pw-7f3c"}}));
    status(deviceStatus::none);
    // With no device, the reply is ng with empty flags, and its guid is taken from the request,
    // decoded from &quot; and escaped in the JSON as \".
    EXPECT_FALSE(handler->exec("get_security", command(R"(<cmd guid="G&quot;1"/>)"), "p"));
    // Unlike the restore handler, this one returns true for a command it does not take, and emits
    // nothing.
    EXPECT_TRUE(handler->exec("other", command("<cmd/>"), "p"));
    EXPECT_EQ(raw,
        QStringList({R"({"cmd":"get_security_reply", "guid":"D1", "password":"", "enable":"1", "password_set":"1", "result":"ok"})",
            R"({"cmd":"get_security_reply", "guid":"G\"1", "password":"", "enable":"", "password_set":"", "result":"ng"})"}));
}

// Texts from the page go into valid JSON whatever they hold.
TEST_F(DeviceReads, longAndControlCharacterGuidsGiveValidJson)
{
    auto restore = make<ntvcmd_restore>();
    auto security = make<ntvcmd_security>();
    // Status none makes every exec answer immediately, so each request below yields exactly one
    // frame without any report.
    status(deviceStatus::none);
    // One guid is 10 Ki characters long. The other holds a quote, a backslash, a tab, the control
    // characters 0x01 and 0x1F and a newline, all of which JSON must escape.
    const QString guids[] = {QString(10 * 1024, 'g'), QStringLiteral("q\"\\\t\x01\x1F\nx")};
    for (const QString &guid : guids) {
        QDomDocument request;
        QDomElement root = appendRootElement(request, "cmd");
        root.setAttribute("guid", guid);
        // The venue attribute is set as well, because a venue reply that is turned down at exec
        // takes its guid from it.
        root.setAttribute("venue", guid);
        restore->exec("get_restore_info", request, "p");
        restore->exec("get_venue_structure", request, "p");
        security->exec("get_security", request, "p");
        // parsedFrame flags any frame that is not valid JSON, and each guid must come back exactly
        // as it was sent.
        ASSERT_EQ(frames.size(), 3u);
        for (const frame &f : frames)
            EXPECT_EQ(f.members.value("guid").toString(), guid);
        frames.clear();
    }
}

} // namespace
