// "set_clock" and "set_dst": the editor's texts turned into the hub's keys,
// and the reports turned back into the editor's texts.

#include "messageLog.h"
#include "nativeRequestFixture.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Short date and short time of the system locale, joined by a space; the same format writes and
// reads the test texts, so they follow whatever locale the tests run under.
QString systemFormat()
{
    const QLocale locale = QLocale::system();
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.timeFormat(QLocale::ShortFormat);
}

QString systemText(const QDateTime &when)
{
    return QLocale::system().toString(when, systemFormat());
}

// Copy of map in which each key of changes replaces or adds its entry.
QVariantMap withHub(QVariantMap map, const QVariantMap &changes)
{
    map.insert(changes);
    return map;
}

using ClockCommands = NativeRequests;

// The reply carries the editor's own text, rebuilt from the six fields that
// went to the hub; one the regional settings cannot read still goes out,
// empty, and comes back empty.
TEST_F(ClockCommands, setClockSendsTheSixFieldsAndAnswersTheTextFromTheReport)
{
    const QDateTime when(QDate(2024, 12, 31), QTime(23, 59));
    const QString text = systemText(when);
    // The text is read back because a short format can drop the seconds or shorten the year; the
    // hub's year and seconds are expected as read, not as written.
    const QDateTime read = QLocale::system().toDateTime(text, systemFormat());
    ASSERT_TRUE(read.isValid()) << text.toStdString();
    messageLog log;
    sendNative({{"command", "set_clock"}, {"datetime", text}, {"tag", "x"}});
    // An unreadable time still goes to the hub, as an empty request, and is answered with an empty
    // datetime.
    sendNative({{"command", "set_clock"}, {"datetime", "garbage"}});
    EXPECT_EQ(hub.events, QStringList({"set cmd_ClockCycle", "set cmd_ClockCycle"}));
    EXPECT_EQ(hubMaps(),
        (QList<QVariantMap>{{{"year", read.date().year()}, {"month", 12}, {"day", 31}, {"hour", 23},
                                {"minute", 59}, {"sec", read.time().second()}},
            {}}));
    EXPECT_EQ(nativeReplies(),
        (QList<textMap>{{{"command", "set_clock_reply"}, {"datetime", text}, {"<result>", "ok"}},
            {{"command", "set_clock_reply"}, {"datetime", ""}, {"<result>", "ok"}}}));
    EXPECT_EQ(pages.names, QStringList({"cmd_ClockCycle", "cmd_ClockCycle"}));
    // Neither request, the unreadable one included, writes to the log.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
}

// Without a time there is nothing to answer; a time the hub refuses is
// answered as failed, since no report of it will come.
TEST_F(ClockCommands, setClockWithoutDatetimeSendsNoReplyAndARefusedOneFails)
{
    const struct
    {
        const char *name;
        textMap value;
        bool accepts;
        QStringList events;
        bool answered;
    } rows[] = {
        {"noDatetime", {{"command", "set_clock"}}, true, {}, false},
        {"refused", {{"command", "set_clock"}, {"datetime", "x"}}, false, {"set cmd_ClockCycle"},
            true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        hub.events.clear();
        client->sent.clear();
        // The second row makes the hub refuse; the first sends nothing, so refusal cannot show
        // there.
        hub.accepts = row.accepts;
        messageLog log;
        sendNative(row.value);
        EXPECT_EQ(hub.events, row.events);
        if (row.answered)
            expectOneFailure("set_clock_reply");
        else
            EXPECT_TRUE(client->sent.isEmpty());
        // Both rows log the reserved error line once and nothing else.
        EXPECT_EQ(log.lines(), QStringList{nativeError});
    }
}

// Reports of the clock operation, whoever started it.
TEST_F(ClockCommands, clockReportsAreAnsweredWithTheRebuiltText)
{
    const QVariantMap fields{
        {"year", 2025}, {"month", 2}, {"day", 28}, {"hour", 7}, {"minute", 5}, {"sec", 0}};
    const QString text = systemText(QDateTime(QDate(2025, 2, 28), QTime(7, 5)));
    // A "result" of 2147483648 is answered "ng" with the text still rebuilt, and a result of 1
    // gets no answer. Fields given as text, or with no "sec", still give the full text. A missing
    // date, 30 February or hour 24 gives an empty datetime with "ok".
    const struct
    {
        const char *name;
        QVariantMap report;
        textMap reply; // empty: none
    } rows[] = {
        {"complete", fields, {{"datetime", text}, {"<result>", "ok"}}},
        {"failed", withHub(fields, {{"result", "2147483648"}}),
            {{"datetime", text}, {"<result>", "ng"}}},
        {"fieldsAsText",
            {{"year", "2025"}, {"month", "2"}, {"day", "28"}, {"hour", "7"}, {"minute", "5"}},
            {{"datetime", text}, {"<result>", "ok"}}},
        {"noDate", {{"result", 0}}, {{"datetime", ""}, {"<result>", "ok"}}},
        {"february30", withHub(fields, {{"day", 30}}), {{"datetime", ""}, {"<result>", "ok"}}},
        {"hour24", withHub(fields, {{"hour", 24}}), {{"datetime", ""}, {"<result>", "ok"}}},
        {"running", withHub(fields, {{"result", 1}}), {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        client->sent.clear();
        // Reported as if from the device, with no request sent first.
        host->notify("cmd_ClockCycle", {row.report});
        const QList<textMap> expected = row.reply.isEmpty()
            ? QList<textMap>()
            : QList<textMap>{with(row.reply, {{"command", "set_clock_reply"}})};
        EXPECT_EQ(nativeReplies(), expected);
    }
}

// The editor's set_dst request, all as text: the switch, a type, three times as hh:mm:ss, and the
// month, week and weekday or the month and day of the rule's two ends.
const textMap dstValue{{"command", "set_dst"}, {"enable", "true"}, {"type", "2"},
    {"offset_time", "01:00:00"}, {"start_time", "02:00:00"}, {"end_time", "03:00:00"},
    {"dweek_start_month", "3"}, {"dweek_start_week", "5"}, {"dweek_start_dweek", "7"},
    {"dweek_end_month", "10"}, {"dweek_end_week", "5"}, {"dweek_end_dweek", "7"},
    {"day_start_month", "3"}, {"day_start_day", "29"}, {"day_end_month", "10"},
    {"day_end_day", "25"}};

// What dstValue should become at the hub. Type "2" sets dst_day_flag true, and each time is split
// into hour and minute ints with the seconds dropped. "enable" passes as the same text, and the
// ten date keys keep their text values, eighteen keys in all.
const QVariantMap dstRequest{{"dst_enable", "true"}, {"dst_day_flag", true}, {"dst_offset_hour", 1},
    {"dst_offset_min", 0}, {"dst_start_hour", 2}, {"dst_start_min", 0}, {"dst_end_hour", 3},
    {"dst_end_min", 0}, {"dst_start_week_month", "3"}, {"dst_start_week_week", "5"},
    {"dst_start_week_day", "7"}, {"dst_end_week_month", "10"}, {"dst_end_week_week", "5"},
    {"dst_end_week_day", "7"}, {"dst_start_day_month", "3"}, {"dst_start_day_day", "29"},
    {"dst_end_day_month", "10"}, {"dst_end_day_day", "25"}};

// The editor's fifteen keys with "type" given back as "1" or "0".
textMap dstReply(const textMap &value, const QString &type, const QString &result)
{
    // Keeps the keys of value, so the reply echoes the request's texts, with the command renamed
    // and the type and result replaced.
    textMap reply
        = with(value, {{"command", "set_dst_reply"}, {"type", type}, {"<result>", result}});
    return reply;
}

TEST_F(ClockCommands, setDstSendsTheEighteenKeysWhileOnlineAndAnswersFromTheReport)
{
    // Status 2 is set once before the rows; the refusal test shows the rule goes out in other
    // statuses too.
    setStatus(2);
    // Worked cases: types "0", "00", "x", "" and "-1" all clear dst_day_flag and come back as "0",
    // while "01" sets it and comes back as "1". "01:30:59" sends minute 30 and comes back as
    // "01:30:00". An empty time sends hour 0 and comes back as "00:00:00". An extra key such as
    // "tag" stays out of the hub's map.
    const struct
    {
        const char *name;
        textMap value;
        QVariantMap request;
        textMap reply;
    } rows[] = {
        {"fixedDates", dstValue, dstRequest, dstReply(dstValue, "1", "ok")},
        {"weekDays", with(dstValue, {{"type", "0"}}),
            withHub(dstRequest, {{"dst_day_flag", false}}), dstReply(dstValue, "0", "ok")},
        {"emptyTimesAreMidnight",
            with(dstValue, {{"offset_time", ""}, {"end_time", ""}, {"enable", "0"}}),
            withHub(dstRequest, {{"dst_offset_hour", 0}, {"dst_end_hour", 0}, {"dst_enable", "0"}}),
            dstReply(with(dstValue,
                         {{"offset_time", "00:00:00"}, {"end_time", "00:00:00"}, {"enable", "0"}}),
                "1", "ok")},
        {"minutesAndLastMinute",
            with(dstValue, {{"offset_time", "01:30:59"}, {"start_time", "23:59:00"}}),
            withHub(dstRequest,
                {{"dst_offset_min", 30}, {"dst_start_hour", 23}, {"dst_start_min", 59}}),
            dstReply(with(dstValue, {{"offset_time", "01:30:00"}, {"start_time", "23:59:00"}}), "1",
                "ok")},
        {"otherKeysStayHome", with(dstValue, {{"tag", "x"}}), dstRequest,
            dstReply(dstValue, "1", "ok")},
        {"typeWithLeadingZeros", with(dstValue, {{"type", "01"}}), dstRequest,
            dstReply(dstValue, "1", "ok")},
        {"typeZeroWithLeadingZero", with(dstValue, {{"type", "00"}}),
            withHub(dstRequest, {{"dst_day_flag", false}}), dstReply(dstValue, "0", "ok")},
        // A type that is no number chooses the week-day rule.
        {"typeNotANumber", with(dstValue, {{"type", "x"}}),
            withHub(dstRequest, {{"dst_day_flag", false}}), dstReply(dstValue, "0", "ok")},
        {"typeEmpty", with(dstValue, {{"type", ""}}),
            withHub(dstRequest, {{"dst_day_flag", false}}), dstReply(dstValue, "0", "ok")},
        {"typeSigned", with(dstValue, {{"type", "-1"}}),
            withHub(dstRequest, {{"dst_day_flag", false}}), dstReply(dstValue, "0", "ok")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        hub.events.clear();
        // Both the event names and the stored maps are cleared, so each row sees only its own
        // request.
        hub.clear();
        client->sent.clear();
        messageLog log;
        sendNative(row.value);
        EXPECT_EQ(hub.events, QStringList{"set cmd_DstInfo"});
        EXPECT_EQ(hubMaps(), QList<QVariantMap>{row.request});
        EXPECT_EQ(nativeReplies(), QList<textMap>{row.reply});
        EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    }
}

// Refused before the hub hears of it: a time the device would take as
// midnight is not sent, and the editor is told the rule failed, each
// unreadable time empty. A missing key is not answered at all.
TEST_F(ClockCommands, setDstRefusesMissingKeysAndAnswersMalformedTimes)
{
    setStatus(2);
    // The failed reply echoes dstValue with type "1" and "ng"; each row then blanks the times it
    // could not read.
    const textMap failed = dstReply(without(dstValue, "command"), "1", "ng");
    const struct
    {
        const char *name;
        textMap value;
        QStringList lines; // besides the reserved error line
        textMap reply; // empty: none
    } rows[] = {
        {"missingKey", without(dstValue, "day_end_day"), {}, {}},
        {"noKeys", {{"command", "set_dst"}}, {}, {}},
        {"missingKeyBesideBadTime",
            without(with(dstValue, {{"offset_time", "01:30"}}), "day_end_day"), {}, {}},
        {"timeWithoutSeconds", with(dstValue, {{"offset_time", "01:30"}}),
            {"hostWrapper::setDst() offset_time is no time"}, with(failed, {{"offset_time", ""}})},
        {"hourOutOfRange", with(dstValue, {{"start_time", "24:00:00"}}),
            {"hostWrapper::setDst() start_time is no time"}, with(failed, {{"start_time", ""}})},
        {"secondsNotNumeric", with(dstValue, {{"end_time", "03:00:xx"}}),
            {"hostWrapper::setDst() end_time is no time"}, with(failed, {{"end_time", ""}})},
        {"blankInTime", with(dstValue, {{"end_time", " 3:00:00"}}),
            {"hostWrapper::setDst() end_time is no time"}, with(failed, {{"end_time", ""}})},
        {"twoBadTimes", with(dstValue, {{"offset_time", "x"}, {"end_time", "25:00:00"}}),
            {"hostWrapper::setDst() offset_time is no time",
                "hostWrapper::setDst() end_time is no time"},
            with(failed, {{"offset_time", ""}, {"end_time", ""}})},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        hub.events.clear();
        client->sent.clear();
        messageLog log;
        // A missing key is refused even beside a bad time, with no time named in the log. A time
        // needs numeric hours, minutes and seconds, an hour under 24, and no leading blank.
        sendNative(row.value);
        EXPECT_TRUE(hub.events.isEmpty());
        EXPECT_EQ(
            nativeReplies(), row.reply.isEmpty() ? QList<textMap>{} : QList<textMap>{row.reply});
        // The lines for unreadable times come before the reserved error line, which ends every
        // row's log.
        EXPECT_EQ(log.lines(), QStringList(row.lines) << nativeError);
    }
}

// Whether the device can take the rule is the hub's to judge: it goes there
// in every status, and the hub's refusal is the editor's error and its
// one answer.
TEST_F(ClockCommands, theRuleGoesToTheHubInEveryStatusAndItsRefusalIsAnsweredFailed)
{
    // The hub refuses throughout, so each status must end in one failed answer.
    hub.accepts = false;
    // -1: before the hub told any status.
    for (const int status : {-1, 0, 1}) {
        SCOPED_TRACE(status);
        if (status >= 0)
            setStatus(status);
        hub.events.clear();
        messageLog log;
        sendNative(dstValue);
        EXPECT_EQ(hub.events, QStringList{"set cmd_DstInfo"});
        expectOneFailure("set_dst_reply");
        EXPECT_EQ(log.lines(), QStringList{nativeError});
    }
}

// Reports injected as the device link would give them.
TEST_F(ClockCommands, dstReportsGiveTheEditorsTexts)
{
    // The report starts as the request sent for dstValue, with result 0.
    QVariantMap report = dstRequest;
    report.insert("result", 0);
    // Worked cases: hour 1 with minute 30 gives "01:30:00"; hour 25, minute 60 or no minute
    // empties the time. A flag of "false" gives type "0". Result 0x80000000 is answered "ng",
    // while 0x80000001 gets no answer.
    const struct
    {
        const char *name;
        QVariantMap changes;
        textMap reply; // changes to the fixed-date reply; empty with `answered` false
        bool answered;
    } rows[] = {
        {"asSent", {}, {}, true},
        {"hourAndMinute", {{"dst_offset_hour", 1}, {"dst_offset_min", 30}},
            {{"offset_time", "01:30:00"}}, true},
        {"minutesAsText", {{"dst_start_hour", "2"}, {"dst_start_min", "45"}},
            {{"start_time", "02:45:00"}}, true},
        {"hour25", {{"dst_end_hour", 25}}, {{"end_time", ""}}, true},
        {"minute60", {{"dst_end_min", 60}}, {{"end_time", ""}}, true},
        {"noMinute", {{"dst_end_min", QVariant()}}, {{"end_time", ""}}, true},
        {"flagAsText", {{"dst_day_flag", "false"}}, {{"type", "0"}}, true},
        {"failed", {{"result", 0x80000000u}, {"devErrCode", 3}}, {{"<result>", "ng"}}, true},
        {"aborted", {{"result", 0x80000001u}}, {}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        client->sent.clear();
        QVariantMap injected = withHub(report, row.changes);
        // A change holding an invalid QVariant removes its key instead of setting it; this gives
        // the noMinute row a report without dst_end_min.
        for (auto it = row.changes.cbegin(); it != row.changes.cend(); ++it) {
            if (!it.value().isValid())
                injected.remove(it.key());
        }
        host->notify("cmd_DstInfo", {injected});
        // Expected replies start from the fixed-date reply to dstValue, with the row's changes
        // laid over it.
        const QList<textMap> expected = row.answered
            ? QList<textMap>{with(dstReply(without(dstValue, "command"), "1", "ok"), row.reply)}
            : QList<textMap>{};
        EXPECT_EQ(nativeReplies(), expected);
    }
}

} // namespace
