// The device's clock, daylight-saving rule and GPI voltages from the editor:
// the editor simulator starts the process in a locale and time zone of the
// test's choosing, the device simulator plays the amplifier and logs what it
// was told, and the page client takes the device online where needed.

#include "pagesOnlineFixture.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

using namespace editorsim;

namespace {

constexpr int pollingMs = 1000; // the process's own period

class NativeOnline : public PagesOnline
{
protected:
    // The process in the given locale on UTC, told where the device is; it
    // connects and waits there, offline.
    void startConnected(quint16 linkPort, const QString &locale)
    {
        EditorSimulator::Options started = options(linkPort, processId);
        started.environment.insert(QStringLiteral("LC_ALL"), locale);
        started.environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        start(started);
        ASSERT_FALSE(HasFatalFailure());
        setNetworkInfo();
        ASSERT_TRUE(waitForEvent(QStringLiteral("command=status_changed,state=1"))) << stderrText();
    }

    // Online, and the editor told so.
    void takeOnline()
    {
        PagesOnline::takeOnline();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(waitForEvent(QStringLiteral("command=status_changed,state=2")));
    }

    void takeOffline()
    {
        const int before = int(events().size());
        EXPECT_EQ(
            exchange(QStringLiteral(R"(<cmd cmd="offline"/>)"), QStringLiteral("offline_reply"))
                .last()
                .value("result"),
            "ok");
        ASSERT_TRUE(waitForEvent(QStringLiteral("command=status_changed,state=1"), before));
    }

    // The value texts of the native notifications, in order.
    QStringList events() const
    {
        QStringList found;
        for (const HostMessage &message : editor.link().messages()) {
            if (message.value(QStringLiteral("command")) == QLatin1String("native_notify"))
                found << message.value(QStringLiteral("value"));
        }
        return found;
    }

    bool waitForEvent(const QString &event, int from = 0)
    {
        return editor.waitFor([&] { return events().mid(from).contains(event); }, kAnswerWithin);
    }

    // Sends one sub-command and waits for its reply, the last one then.
    TextMap answered(const TextMap &value)
    {
        const int before = int(nativeReplies().size());
        EXPECT_TRUE(editor.send({native(value)}));
        EXPECT_TRUE(waitForNativeReplies(before + 1)) << stderrText();
        const QList<TextMap> replies = nativeReplies();
        return replies.size() > before ? replies.at(before) : TextMap();
    }

    // The simulator's notes that start with `prefix`, the prefix cut off.
    QStringList notes(const QString &prefix)
    {
        QStringList found;
        for (const devsim::LogEntry &entry : sim.log().entries()) {
            if (entry.kind == devsim::LogEntry::Event && entry.note.startsWith(prefix))
                found << entry.note.mid(prefix.size());
        }
        return found;
    }
};

struct clockRow
{
    const char *name;
    const char *locale;
    bool online;
};

void PrintTo(const clockRow &row, std::ostream *os)
{
    *os << row.name;
}

class ClockFromEditor : public NativeOnline, public testing::WithParamInterface<clockRow>
{
};

// The editor's own text comes back; the device gets the computer's clock,
// not the editor's; a text the locale cannot read still sets the clock and
// comes back empty; no "datetime" at all sends nothing.
TEST_P(ClockFromEditor, setsTheComputersTimeAndAnswersTheEditorsText)
{
    const clockRow &row = GetParam();
    const QString locale = QString::fromLatin1(row.locale);
    startConnected(row.online ? 41361 : 41360, locale);
    ASSERT_FALSE(HasFatalFailure());
    if (row.online)
        takeOnline();
    ASSERT_FALSE(HasFatalFailure());

    const QLocale regional(locale);
    const QString text = regional.toString(QDateTime(QDate(2024, 12, 31), QTime(23, 59)),
        regional.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ')
            + regional.timeFormat(QLocale::ShortFormat));
    if (locale == QLatin1String("de_DE"))
        ASSERT_EQ(text, "31.12.24 23:59");
    EXPECT_EQ(answered({{"command", "set_clock"}, {"datetime", text}}),
        (TextMap{{"command", "set_clock_reply"}, {"datetime", text}, {"<id>", processId},
            {"<result>", "ok"}}));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ASSERT_EQ(notes(QStringLiteral("clock set ")).size(), 1);
    const QString set = notes(QStringLiteral("clock set ")).first();
    QDateTime device = QDateTime::fromString(set.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    device.setTimeZone(QTimeZone::utc());
    ASSERT_TRUE(device.isValid()) << set.toStdString();
    EXPECT_LE(std::abs(device.secsTo(now)), 2) << set.toStdString();

    ASSERT_TRUE(editor.send({native({{"command", "set_clock"}})}));
    EXPECT_EQ(answered({{"command", "set_clock"}, {"datetime", "garbage"}}),
        (TextMap{{"command", "set_clock_reply"}, {"datetime", ""}, {"<id>", processId},
            {"<result>", "ok"}}));
    EXPECT_EQ(notes(QStringLiteral("clock set ")).size(), 2);
    EXPECT_EQ(nativeReplies().size(), 2 + 1 + (row.online ? 1 : 0)); // with the port's
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 1) << stderrText();
}

INSTANTIATE_TEST_SUITE_P(Rows, ClockFromEditor,
    testing::Values(
        clockRow{"germanConnected", "de_DE", false}, clockRow{"americanOnline", "en_US", true}),
    [](const testing::TestParamInfo<clockRow> &info) { return std::string(info.param.name); });

const TextMap dstValue{{"command", "set_dst"}, {"enable", "true"}, {"type", "2"},
    {"offset_time", "01:00:00"}, {"start_time", "02:00:00"}, {"end_time", "03:00:00"},
    {"dweek_start_month", "3"}, {"dweek_start_week", "5"}, {"dweek_start_dweek", "7"},
    {"dweek_end_month", "10"}, {"dweek_end_week", "5"}, {"dweek_end_dweek", "7"},
    {"day_start_month", "3"}, {"day_start_day", "29"}, {"day_end_month", "10"},
    {"day_end_day", "25"}};

TextMap with(TextMap map, const TextMap &changes)
{
    map.insert(changes);
    return map;
}

// Online the rule reaches the device as fixed dates with a 60-minute offset
// and comes back in the editor's words; a "type" that is no number chooses
// the week-day rule. A time the device link would misread never leaves the
// process and is answered as a failure; a request without its keys is not
// answered. Offline the device link refuses the rule: "ng" once.
TEST_F(NativeOnline, setsTheDaylightSavingRuleOnlyWhenWellFormedAndOnline)
{
    sim.state().dstOffsetMinutes = 0;
    startConnected(41362, QStringLiteral("de_DE"));
    ASSERT_FALSE(HasFatalFailure());
    takeOnline();
    ASSERT_FALSE(HasFatalFailure());

    TextMap reply = with(dstValue,
        {{"command", "set_dst_reply"}, {"type", "1"}, {"<id>", processId}, {"<result>", "ok"}});
    EXPECT_EQ(answered(dstValue), reply);
    EXPECT_EQ(notes(QStringLiteral("dst set ")),
        QStringList{"enable 1 start month 3 day 29 week - weekday - 02:00 "
                    "end month 10 day 25 week - weekday - 03:00 offset 60"});

    const TextMap weekDays = with(dstValue,
        {{"type", "x"}, {"dweek_start_week", "2"}, {"dweek_start_dweek", "1"},
            {"dweek_end_week", "2"}, {"dweek_end_dweek", "1"}});
    EXPECT_EQ(answered(weekDays),
        with(weekDays,
            {{"command", "set_dst_reply"}, {"type", "0"}, {"<id>", processId},
                {"<result>", "ok"}}));
    EXPECT_EQ(notes(QStringLiteral("dst set ")).value(1),
        QStringLiteral("enable 1 start month 3 day - week 3 weekday 1 02:00 "
                       "end month 10 day - week 3 weekday 1 03:00 offset 60"));

    EXPECT_EQ(answered(with(dstValue, {{"offset_time", "01:30"}})),
        with(reply, {{"offset_time", ""}, {"<result>", "ng"}}));

    TextMap missing = dstValue;
    missing.remove(QStringLiteral("day_end_day"));
    ASSERT_TRUE(editor.send({native(missing)}));
    // The port's reply comes next: the request without its keys was not answered.
    int before = int(nativeReplies().size());
    EXPECT_EQ(answered({{"command", "get_view_port"}}).value("command"), "get_view_port_reply");
    EXPECT_EQ(nativeReplies().size(), before + 1);

    takeOffline();
    ASSERT_FALSE(HasFatalFailure());
    // A second rule travels the same way behind the first: once it is
    // answered, nothing more of the first can follow its "ng".
    const TextMap marker = with(dstValue, {{"start_time", "04:00:00"}});
    before = int(nativeReplies().size());
    EXPECT_EQ(answered(dstValue), with(reply, {{"<result>", "ng"}}));
    EXPECT_EQ(answered(marker),
        with(marker,
            {{"command", "set_dst_reply"}, {"type", "1"}, {"<id>", processId},
                {"<result>", "ng"}}));
    EXPECT_EQ(nativeReplies().size(), before + 2);
    EXPECT_EQ(notes(QStringLiteral("dst set ")).size(), 2);
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 2) << stderrText();
    EXPECT_EQ(errorLinesStartingWith(QStringLiteral("hostWrapper::setDst() ")),
        QStringList({"hostWrapper::setDst() offset_time is no time"}));
}

// The device drops the link instead of answering the rule: the editor is
// answered "ng" once, and the next request is answered after it.
TEST_F(NativeOnline, aRuleMeetingADroppedLinkIsAnsweredNgOnce)
{
    startConnected(41365, QStringLiteral("C"));
    ASSERT_FALSE(HasFatalFailure());
    takeOnline();
    ASSERT_FALSE(HasFatalFailure());
    devsim::Fault drop;
    drop.kind = devsim::Fault::CloseLink;
    sim.faults().set(0xF0, 4, drop);

    const TextMap reply = answered(dstValue);
    EXPECT_EQ(reply.value("command"), "set_dst_reply");
    EXPECT_EQ(reply.value("<result>"), "ng");
    ASSERT_TRUE(waitForEvent(QStringLiteral("command=status_changed,state=1")));
    EXPECT_EQ(answered({{"command", "get_view_port"}}).value("command"), "get_view_port_reply");
    int dstReplies = 0;
    for (const TextMap &answer : nativeReplies())
        dstReplies += answer.value("command") == QLatin1String("set_dst_reply") ? 1 : 0;
    EXPECT_EQ(dstReplies, 1);
    closeAndWait();
}

class GpiFromEditor : public NativeOnline
{
protected:
    void SetUp() override
    {
        NativeOnline::SetUp();
        sim.state().gpiVoltages[1] = QStringLiteral("3.3");
    }

    QString registration(const char *command, const QString &no)
    {
        return answered({{"command", command}, {"no", no}}).value(QStringLiteral("<result>"));
    }

    static QString voltageEvent(const QString &no, const QString &value)
    {
        return QStringLiteral("command=gpiin_voltage_changed,no=%1,value=%2").arg(no, value);
    }

    int eventCount(const QString &event, int from = 0) const
    {
        return int(events().mid(from).count(event));
    }

    // Reads of an input that the device answered.
    int reads(int no = 1)
    {
        return int(notes(QStringLiteral("read GPIIN_VOLTAGE[%1]=").arg(no)).size());
    }
};

// One notification per period, the voltage unchanged; counted registrations;
// polling ends with the last removal, and one more removal is refused.
TEST_F(GpiFromEditor, pollsARegisteredInputOncePerPeriodUntilItsLastRemoval)
{
    startConnected(41363, QStringLiteral("C"));
    ASSERT_FALSE(HasFatalFailure());
    takeOnline();
    ASSERT_FALSE(HasFatalFailure());

    const QString event = voltageEvent(QStringLiteral("1"), QStringLiteral("3.3"));
    EXPECT_EQ(registration("regist_gpiin_voltage", "1"), "ok");
    EXPECT_EQ(registration("regist_gpiin_voltage", "1"), "ok");
    EXPECT_EQ(registration("unregist_gpiin_voltage", "1"), "ok");
    // The measure of a period: an input registered once, read in the same
    // ticks from the next one on.
    sim.state().gpiVoltages[3] = QStringLiteral("0.5");
    EXPECT_EQ(registration("regist_gpiin_voltage", "3"), "ok");
    const QString measure = voltageEvent(QStringLiteral("3"), QStringLiteral("0.5"));
    ASSERT_TRUE(editor.waitFor([&] { return eventCount(event) >= 3 && eventCount(measure) >= 2; },
        5 * pollingMs + kAnswerWithin))
        << stderrText();
    // One read per period whatever the count of registrations, and never more.
    EXPECT_LE(reads(), reads(3) + 1);
    EXPECT_EQ(reads(), eventCount(event));

    EXPECT_EQ(registration("unregist_gpiin_voltage", "1"), "ok");
    const int readsAtRemoval = reads();
    EXPECT_EQ(registration("unregist_gpiin_voltage", "1"), "ng");
    // Another input, polled from now on: once its reads come, input 1 is long done.
    sim.state().gpiVoltages[2] = QStringLiteral("1.5");
    EXPECT_EQ(registration("regist_gpiin_voltage", "2"), "ok");
    const QString second = voltageEvent(QStringLiteral("2"), QStringLiteral("1.5"));
    ASSERT_TRUE(
        editor.waitFor([&] { return eventCount(second) >= 2; }, 3 * pollingMs + kAnswerWithin));
    EXPECT_LE(reads(), readsAtRemoval + 1); // one may have been on its way
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 1) << stderrText();
}

// "1" and "01" are two inputs of the editor and two reads of the device's
// input 1 per period; "x" is accepted and never told; offline nothing is
// read, and the notifications resume online.
TEST_F(GpiFromEditor, keysAsTheEditorWroteThemAndOnlyWhileOnline)
{
    startConnected(41364, QStringLiteral("C"));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(registration("regist_gpiin_voltage", "1"), "ok");
    EXPECT_EQ(registration("regist_gpiin_voltage", "01"), "ok");
    EXPECT_EQ(registration("regist_gpiin_voltage", "x"), "ok");
    takeOnline();
    ASSERT_FALSE(HasFatalFailure());

    const QString one = voltageEvent(QStringLiteral("1"), QStringLiteral("3.3"));
    const QString zeroOne = voltageEvent(QStringLiteral("01"), QStringLiteral("3.3"));
    ASSERT_TRUE(editor.waitFor([&] { return eventCount(one) >= 2 && eventCount(zeroOne) >= 2; },
        3 * pollingMs + kAnswerWithin))
        << stderrText();
    for (const QString &found : events()) {
        EXPECT_FALSE(found.contains(QStringLiteral("no=x"))) << found.toStdString();
    }
    EXPECT_EQ(reads(), eventCount(one) + eventCount(zeroOne));

    takeOffline();
    ASSERT_FALSE(HasFatalFailure());
    const int eventsOffline = int(events().size());
    const int offlineAt = int(sim.log().entries().size());
    // The device holds its log-on reply for more than a period: the link is
    // up, the process not yet online, and a read that ignored the status
    // would reach the device before that reply.
    devsim::Fault slowLogOn;
    slowLogOn.kind = devsim::Fault::Delay;
    slowLogOn.nth = 1;
    slowLogOn.delayMs = pollingMs * 3 / 2;
    sim.faults().set(0, 1, slowLogOn);
    takeOnline();
    ASSERT_FALSE(HasFatalFailure());
    // Between the two status events the editor heard no voltage, and the
    // device was asked for none while it held the log-on.
    const int eventsOnline = int(events().size());
    EXPECT_EQ(eventCount(one, eventsOffline) + eventCount(zeroOne, eventsOffline), 0);
    using devsim::LogEntry;
    const QList<LogEntry> entries = sim.log().entries().mid(offlineAt);
    const auto logOnEntry = [](LogEntry::Kind kind) {
        return [kind](const LogEntry &e) { return e.kind == kind && e.is(0, 1); };
    };
    const auto logOn
        = std::find_if(entries.cbegin(), entries.cend(), logOnEntry(LogEntry::MessageIn));
    const auto logOnReply = std::find_if(logOn, entries.cend(), logOnEntry(LogEntry::MessageOut));
    ASSERT_NE(logOnReply, entries.cend());
    const auto received = [](const LogEntry &e) { return e.kind == LogEntry::MessageIn; };
    EXPECT_EQ(std::count_if(logOn, logOnReply, received), 1) << "reads while offline";
    ASSERT_TRUE(editor.waitFor(
        [&] { return eventCount(one, eventsOnline) >= 1; }, 2 * pollingMs + kAnswerWithin));
    closeAndWait();
    EXPECT_TRUE(errorLinesStartingWith(kErrorLine).isEmpty()) << stderrText();
}

} // namespace
