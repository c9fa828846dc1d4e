// "set_native" on a host link whose hub answers and reports as scripted.

#include "hostLinkFixture.h"
#include "keyValueText.h"
#include "messageLog.h"
#include "recordingReceiver.h"
#include "requestCodes.h"
#include "viewServer.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

const QString nativeError
    = QStringLiteral("!!![ERROR] >> reserved error integrator command : set_native");

// The communication manager's way with "cmd_NetInfo": each accepted request
// is reported once per scripted result, as a notification of its own carrying
// the request's map; an invalid result leaves "result" out.
class reportingHub : public hubStandIn
{
public:
    // One complete result by default, so each accepted request is answered at once.
    QVariantList results{code(resultCode::ok)};

    bool set(const QString &cmd, QVariantMap &map) override
    {
        // Copied before the base call, which takes the map by reference, so the reports carry what
        // was asked.
        const QVariantMap request = map;
        // A refused request sends no report, so no answer can come from one.
        return hubStandIn::set(cmd, map) && report(cmd, request);
    }
    bool remove(const QString &cmd, QVariantMap &map) override
    {
        const QVariantMap request = map;
        return hubStandIn::remove(cmd, map) && report(cmd, request);
    }

private:
    bool report(const QString &cmd, const QVariantMap &request)
    {
        for (const QVariant &result : results) {
            QVariantMap report = request;
            if (result.isValid())
                report.insert("result", result);
            // Each result goes out as its own TCP notification in script order, reaching the host
            // while the set call is still running.
            modules.notifyTcp(cmd, {report});
        }
        return true;
    }
};

// A receiver of the host link that notes how many documents had gone to the
// editor when the notification reached it.
class orderProbe : public recordingReceiver
{
public:
    const fakeClient *client = nullptr;
    QList<int> sentBefore;

    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        // Taken before the base records the call, so it counts documents sent before this
        // notification reached the receivers.
        sentBefore << int(client->sent.size());
        recordingReceiver::notify(name, list);
    }
};

class NativeCommands : public hostLinkOn<reportingHub>
{
protected:
    orderProbe pages;

    void SetUp() override
    {
        // Install may call the hub; those events are cleared so each test sees only its own.
        install("/ext");
        hub.events.clear();
        // Set after install so it points at the client the fixture installed.
        pages.client = client;
        ASSERT_TRUE(host->addModule("type_TCP", &pages));
    }

    // One "set_native" document with the value written from the map.
    void sendNative(const QMap<QString, QString> &value)
    {
        // One document with one command; the map becomes the value text through
        // stringMapToKeyValueText.
        host->receive(documentOf(
            {{{"command", "set_native"}, {"id", "X"}, {"value", stringMapToKeyValueText(value)}}}));
    }

    // Each native reply as its value map with "result" beside it.
    QList<QMap<QString, QString>> nativeReplies() const
    {
        QList<QMap<QString, QString>> replies;
        for (const attributeMap &sent : sentCommands()) {
            // Every sent document must be a native reply with id D1.
            EXPECT_EQ(sent.value("command"), "set_native_reply");
            EXPECT_EQ(sent.value("id"), "D1");
            QMap<QString, QString> value = keyValueTextToStringMap(sent.value("value"));
            // The result is put under a key in angle brackets beside the value's own keys.
            value.insert("<result>", sent.value("result"));
            replies << value;
        }
        return replies;
    }
};

const QMap<QString, QString> sixKeys{{"pcip", "192.168.0.10"}, {"pcmac", "00:11:22:33:44:55"},
    {"ip", "192.168.0.20"}, {"mac", "66:77:88:99:AA:BB"}, {"port", "80"}, {"protocol_ver", "1.2"}};

// The copy of map with changes written over it and new keys added.
QMap<QString, QString> with(QMap<QString, QString> map, const QMap<QString, QString> &changes)
{
    map.insert(changes);
    return map;
}

// The expected reply to set_network_info: the given keys, the reply command name and its result.
QMap<QString, QString> networkReply(const QMap<QString, QString> &keys, const QString &result)
{
    QMap<QString, QString> reply = keys;
    reply.insert("command", "set_network_info_reply");
    reply.insert("<result>", result);
    return reply;
}

// A reply to a removal carries the six keys, each empty.
const QMap<QString, QString> emptyKeys{
    {"pcip", ""}, {"pcmac", ""}, {"ip", ""}, {"mac", ""}, {"port", ""}, {"protocol_ver", ""}};

TEST_F(NativeCommands, getViewPortAnswersThePageServersPortAndEchoesTheOtherKeys)
{
    // The host owns the page server; its port must be non-zero for the reply to be checked.
    const viewServer *pages = host->findChild<viewServer *>();
    ASSERT_NE(pages, nullptr);
    ASSERT_NE(pages->serverPort(), 0);
    messageLog log;
    // The editor's port is replaced by the server's, while other keys come back unchanged, even
    // with commas and equals signs in their value.
    sendNative({{"command", "get_view_port"}, {"port", "1"}, {"tag", "a,b=c"}});
    client->sends = false;
    // With sending refused the reply is still attempted and recorded, carrying only command and
    // port.
    sendNative({{"command", "get_view_port"}});
    const QString port = QString::number(pages->serverPort());
    EXPECT_EQ(nativeReplies(),
        (QList<QMap<QString, QString>>{{{"command", "get_view_port_reply"}, {"port", port},
                                           {"tag", "a,b=c"}, {"<result>", "ok"}},
            {{"command", "get_view_port_reply"}, {"port", port}, {"<result>", "ok"}}}));
    // This sub-command never calls the hub.
    EXPECT_TRUE(hub.events.isEmpty());
    // Only the reply that could not be sent fails.
    EXPECT_EQ(log.lines(), QStringList{nativeError});
}

struct networkRow
{
    const char *name;
    QMap<QString, QString> value; // "command" "set_network_info" added
    const char *event;
    QVariantMap request;
    QMap<QString, QString> replyKeys; // the six keys of the "ok" reply
};

void PrintTo(const networkRow &row, std::ostream *os)
{
    *os << row.name;
}

class SetNetworkInfo : public NativeCommands, public testing::WithParamInterface<networkRow>
{
};

TEST_P(SetNetworkInfo, asksTheHubAndAnswersFromTheReport)
{
    const networkRow &row = GetParam();
    messageLog log;
    // The hub's event, its map without "answered", and the one reply taken from the scripted
    // report are compared with the row.
    sendNative(with(row.value, {{"command", "set_network_info"}}));
    EXPECT_EQ(hub.events, QStringList{row.event});
    ASSERT_EQ(hub.maps().size(), 1);
    QVariantMap sent = hub.maps().first();
    // "answered" is not part of the request, though it is found in what the hub records.
    sent.remove("answered");
    EXPECT_EQ(sent, row.request);
    EXPECT_EQ(nativeReplies(), QList({networkReply(row.replyKeys, "ok")}));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// The hub's names for the six editor keys; the port is an unsigned 32-bit number.
const QVariantMap sixHubKeys{{"pcIpAddr", "192.168.0.10"}, {"pcMacAddr", "00:11:22:33:44:55"},
    {"devIpAddr", "192.168.0.20"}, {"devMacAddr", "66:77:88:99:AA:BB"}, {"devTcpTxPort", 80u},
    {"devProtocolVer", "1.2"}};

// The hub map with only the port changed.
QVariantMap withPort(quint32 port)
{
    QVariantMap map = sixHubKeys;
    map.insert("devTcpTxPort", port);
    return map;
}

// Port text must be plain decimal digits; leading zeros are allowed, while a sign, spaces, a hex
// prefix, letters or a value beyond 32 bits give 0. An empty protocol version, a missing mac or no
// keys at all turn the set into a remove with an empty map, answered with six empty keys.
INSTANTIATE_TEST_SUITE_P(Rows, SetNetworkInfo,
    testing::Values(networkRow{"sixKeysSet", sixKeys, "set cmd_NetInfo", sixHubKeys, sixKeys},
        networkRow{"extraKeysAreNotPassedOn", with(sixKeys, {{"extra", "x"}}), "set cmd_NetInfo",
            sixHubKeys, sixKeys},
        networkRow{"portNotANumberIsZero", with(sixKeys, {{"port", "abc"}}), "set cmd_NetInfo",
            withPort(0), with(sixKeys, {{"port", "0"}})},
        networkRow{"portIsDecimalOnly", with(sixKeys, {{"port", "0x50"}}), "set cmd_NetInfo",
            withPort(0), with(sixKeys, {{"port", "0"}})},
        networkRow{"portWithSpacesIsZero", with(sixKeys, {{"port", " 80 "}}), "set cmd_NetInfo",
            withPort(0), with(sixKeys, {{"port", "0"}})},
        networkRow{"paddedPortIsItsValue", with(sixKeys, {{"port", "080"}}), "set cmd_NetInfo",
            withPort(80), with(sixKeys, {{"port", "80"}})},
        networkRow{"signedPortIsZero", with(sixKeys, {{"port", "+80"}}), "set cmd_NetInfo",
            withPort(0), with(sixKeys, {{"port", "0"}})},
        networkRow{"portBeyond32BitsIsZero", with(sixKeys, {{"port", "4294967296"}}),
            "set cmd_NetInfo", withPort(0), with(sixKeys, {{"port", "0"}})},
        networkRow{"emptyProtocolRemoves", with(sixKeys, {{"protocol_ver", ""}}),
            "remove cmd_NetInfo", {}, emptyKeys},
        networkRow{"absentMacRemoves",
            [] {
                QMap<QString, QString> value = sixKeys;
                value.remove("mac");
                return value;
            }(),
            "remove cmd_NetInfo", {}, emptyKeys},
        networkRow{"noKeysRemoves", {}, "remove cmd_NetInfo", {}, emptyKeys}),
    [](const testing::TestParamInfo<networkRow> &info) { return std::string(info.param.name); });

TEST_F(NativeCommands, aRefusedSetIsAnsweredFailedWithTheOneErrorLine)
{
    // A refusal gives "ng" and the error line, with no report.
    hub.accepts = false; // as the hub refuses it while the device is online
    messageLog log;
    sendNative(with(sixKeys, {{"command", "set_network_info"}}));
    EXPECT_EQ(hub.events, QStringList{"set cmd_NetInfo"});
    const QList<QMap<QString, QString>> replies = nativeReplies();
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().value("command"), "set_network_info_reply");
    EXPECT_EQ(replies.first().value("<result>"), "ng");
    EXPECT_EQ(log.lines(), QStringList{nativeError});
}

struct reportRow
{
    const char *name;
    QVariant result; // invalid: no "result"
    const char *answer; // "" for none
};

void PrintTo(const reportRow &row, std::ostream *os)
{
    *os << row.name;
}

class NetworkReport : public NativeCommands, public testing::WithParamInterface<reportRow>
{
};

// Only complete and failed operations are answered, and the notification
// goes on to the pages unchanged after the answer.
TEST_P(NetworkReport, isAnsweredOnlyWhenCompleteOrFailed)
{
    const reportRow &row = GetParam();
    // An unrequested report from the hub, not tied to any request of this test.
    QVariantMap report = sixHubKeys;
    if (row.result.isValid())
        report.insert("result", row.result);
    messageLog log;
    host->notify("cmd_NetInfo", {report});

    const QString answer = QString::fromUtf8(row.answer);
    const QList<QMap<QString, QString>> replies;
    // An empty answer means no reply may have been sent.
    EXPECT_EQ(nativeReplies(), answer.isEmpty() ? replies : QList({networkReply(sixKeys, answer)}));
    EXPECT_EQ(pages.names, QStringList{"cmd_NetInfo"});
    EXPECT_EQ(pages.lists, QList<QList<QVariantMap>>{{report}});
    // The count when the receivers saw the notification equals the final count, so any answer went
    // out before the notification was passed on.
    EXPECT_EQ(pages.sentBefore, QList<int>{int(client->sent.size())});
    // Answering a report never calls the hub.
    EXPECT_TRUE(hub.events.isEmpty());
    EXPECT_TRUE(log.lines().isEmpty());
}

// Complete, no result and "0" are answered ok; failed and the signed 32-bit minimum ng; running,
// aborted in either spelling, other numbers, all bits set and text that is no number get no
// answer.
INSTANTIATE_TEST_SUITE_P(Rows, NetworkReport,
    testing::Values(reportRow{"complete", code(resultCode::ok), "ok"},
        reportRow{"noResultCountsAsComplete", QVariant(), "ok"},
        reportRow{"completeAsText", "0", "ok"}, reportRow{"failed", code(resultCode::failed), "ng"},
        reportRow{"failedAsTheSignedCodeOfTheSequencers", std::numeric_limits<qint32>::min(), "ng"},
        reportRow{"running", code(resultCode::running), ""},
        reportRow{"aborted", code(resultCode::aborted), ""},
        reportRow{"abortedAsSigned", qint32(code(resultCode::aborted)), ""},
        reportRow{"otherNumber", 2u, ""}, reportRow{"allBitsSet", -1, ""},
        reportRow{"notANumber", "abc", ""}),
    [](const testing::TestParamInfo<reportRow> &info) { return std::string(info.param.name); });

TEST_F(NativeCommands, aRunningReportIsSilentAndTheLaterCompleteOneAnswers)
{
    // Three reports for one request: two running, then complete.
    hub.results = {code(resultCode::running), code(resultCode::running), code(resultCode::ok)};
    sendNative(with(sixKeys, {{"command", "set_network_info"}}));
    EXPECT_EQ(nativeReplies(), QList({networkReply(sixKeys, "ok")}));
    // The running reports reached the receivers with nothing sent; the complete one came after its
    // answer.
    EXPECT_EQ(pages.sentBefore, QList<int>({0, 0, 1}));
}

TEST_F(NativeCommands, everyAnsweredReportIsAnsweredWhoeverStartedIt)
{
    // Two reports for the set, complete then failed, each answered.
    hub.results = {code(resultCode::ok), code(resultCode::failed)};
    sendNative(with(sixKeys, {{"command", "set_network_info"}}));
    // One notification with two maps: one answer each, in list order.
    QVariantMap other = withPort(1234);
    // A report the test never requested; the empty map counts as complete and is answered with all
    // keys empty.
    host->notify("cmd_NetInfo", {other, {}});
    EXPECT_EQ(nativeReplies(),
        QList({networkReply(sixKeys, "ok"), networkReply(sixKeys, "ng"),
            networkReply(with(sixKeys, {{"port", "1234"}}), "ok"), networkReply(emptyKeys, "ok")}));
    // The hub's two reports plus the one external notification, which carries both maps in one
    // call.
    EXPECT_EQ(pages.names, QStringList({"cmd_NetInfo", "cmd_NetInfo", "cmd_NetInfo"}));
}

TEST_F(NativeCommands, anUnsentAnswerStopsNeitherTheOtherMapsNorThePages)
{
    client->sends = false;
    // Both maps are answered although each send is refused.
    host->notify("cmd_NetInfo", {sixHubKeys, sixHubKeys});
    EXPECT_EQ(client->sent.size(), 2);
    // The notification still reaches the receivers once.
    EXPECT_EQ(pages.names, QStringList{"cmd_NetInfo"});
}

// Nothing of the request's value reaches the debug output, whatever became
// of it.
TEST_F(NativeCommands, dispatchAnswersNothingAndWritesOnlyTheErrorLineOfAFailure)
{
    const struct
    {
        const char *name;
        attributeMap request;
        bool fails;
    } rows[] = {
        {"noValue", {{"command", "set_native"}, {"id", "X"}}, true},
        {"emptyValue", {{"command", "set_native"}, {"value", ""}}, false},
        {"noCommand", {{"command", "set_native"}, {"value", "password=secret-1"}}, false},
        {"emptyCommand", {{"command", "set_native"}, {"value", "command=,password=secret-1"}},
            false},
        {"unknownCommand",
            {{"command", "set_native"}, {"value", "command=set_password,password=secret-1"}},
            false},
        {"namesAreCaseSensitive",
            {{"command", "set_native"}, {"value", "command=Get_View_Port,password=secret-1"}},
            false},
        {"missingKeys",
            {{"command", "set_native"}, {"value", "command=set_security,password=secret-1"}}, true},
    };
    // For every row: no reply and no hub call; only a missing value and a known sub-command
    // without its keys log the error line, while an empty, absent, unknown or differently cased
    // command is ignored silently.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        messageLog log;
        host->receive(documentOf({row.request}));
        EXPECT_TRUE(client->sent.isEmpty());
        EXPECT_TRUE(hub.events.isEmpty());
        EXPECT_EQ(log.lines(), row.fails ? QStringList{nativeError} : QStringList());
    }
}

// Every sub-command that reads keys of the editor needs them all.
TEST_F(NativeCommands, subCommandsWithoutTheirKeysFailWithoutAReplyOrAHubCall)
{
    for (const char *name : {"set_clock", "set_dst", "firmupdate", "set_ip_setting",
             "cpt_lib_store", "cpt_lib_recall", "append_device", "remove_device", "get_alert_log",
             "regist_gpiin_voltage", "unregist_gpiin_voltage", "set_security"}) {
        SCOPED_TRACE(name);
        messageLog log;
        // Only the command key is given, none of the keys the sub-command reads.
        sendNative({{"command", name}});
        EXPECT_TRUE(client->sent.isEmpty());
        EXPECT_TRUE(hub.events.isEmpty());
        EXPECT_EQ(log.lines(), QStringList{nativeError});
    }
}

} // namespace
