// The scheduler's events read and replaced from a page over 127.0.0.1, on
// the real hub with the device's own scheduler and player library; a write
// of the list shows as the project's modified flag.

#include "frameAtCap.h"
#include "presetPagesFixture.h"

#include <QDomDocument>

// PrintTo sits in Qt's namespace so googletest finds it by argument-dependent lookup and prints a
// failing QJsonArray as compact JSON.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QJsonArray &array, std::ostream *out)
{
    *out << QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}
QT_END_NAMESPACE

namespace {

// One event as a page sends it; `excepts` holds (type, val) pairs.
struct pageEvent
{
    QString no;
    QString label;
    QString color;
    QString action;
    QString val;
    QString type;
    QString time;
    // Kept in the page's order, which object and setCommand both follow, so a reply compares equal
    // only if the exceptions come back in that order.
    QList<QPair<QString, QString>> excepts;

    // The reply's object for it, as the page reads it.
    QJsonObject object() const
    {
        QJsonArray exceptions;
        for (const auto &[kind, value] : excepts)
            exceptions.append(QJsonObject{{"type", kind}, {"val", value}});
        // All values stay strings, so a reply that normalises a number (06 to 6) no longer equals
        // the sent event's object.
        return {{"no", no}, {"label", label}, {"color", color}, {"action", action}, {"val", val},
            {"type", type}, {"time", time}, {"excepts", exceptions}};
    }
};

pageEvent preset(const QString &no, const QString &type, const QString &time)
{
    // Only number, type and time vary; val 3 is the preset number that the model stores as scnNo,
    // as the shown map in a later test expects.
    return {no, "Event " + no, "#00ff00", "Preset Recall", "3", type, time, {}};
}

QString setCommand(const QList<pageEvent> &events)
{
    // Builds the set_scheduler command with one action element per event and its exceptions as
    // except children, all in list order.
    QDomDocument document;
    QDomElement root = document.createElement("cmd");
    root.setAttribute("cmd", "set_scheduler");
    document.appendChild(root);
    for (const pageEvent &event : events) {
        QDomElement element = document.createElement("action");
        for (const auto &[name, value] : {std::pair{"no", event.no}, {"label", event.label},
                 {"color", event.color}, {"action", event.action}, {"val", event.val},
                 {"type", event.type}, {"time", event.time}})
            element.setAttribute(name, value);
        for (const auto &[kind, value] : event.excepts) {
            QDomElement exception = document.createElement("except");
            exception.setAttribute("type", kind);
            exception.setAttribute("val", value);
            element.appendChild(exception);
        }
        root.appendChild(element);
    }
    // An indent of -1 adds no whitespace, so the command has no text nodes between its elements.
    return document.toString(-1);
}

QJsonArray objects(const QList<pageEvent> &events)
{
    QJsonArray array;
    for (const pageEvent &event : events)
        array.append(event.object());
    return array;
}

class SchedulerPages : public presetPagesFixture
{
protected:
    // Both go through the page connection and return the reply parsed as a JSON object.
    QJsonObject set(const QList<pageEvent> &events) { return parsed(ask(setCommand(events))); }
    QJsonObject get() { return parsed(ask(R"(<cmd cmd="get_scheduler"/>)")); }

    QList<QVariantMap> stored()
    {
        QVariantMap keys;
        QList<QVariantMap> events;
        EXPECT_TRUE(hub->getList("cmd_Scd", keys, events));
        return events;
    }
    bool storeDirectly(QList<QVariantMap> events)
    {
        QVariantMap keys;
        // Writes the list past the page handler, to plant events a page could not have sent.
        return hub->setList("cmd_Scd", keys, events);
    }
    // Whether the list was written since the last call.
    bool written()
    {
        // The modified flag shows as an ntf_ModifyFlag notification among the names the receiver
        // recorded.
        const bool modified = receiver.names.contains("ntf_ModifyFlag");
        QVariantMap none;
        // Saving the project and clearing the recorded names set up the next call, which then
        // reports only notifications raised after this one.
        EXPECT_TRUE(hub->set("cmd_SaveProject", none));
        receiver.clear();
        return modified;
    }
    // Sets the events and expects them answered and read back unchanged.
    void roundTrip(const QList<pageEvent> &events)
    {
        // The set reply must echo the whole list and a fresh read must give the same, so a model
        // that alters any field fails both comparisons.
        const QJsonObject reply = set(events);
        EXPECT_EQ(reply.value("cmd"), "set_scheduler_reply");
        EXPECT_EQ(reply.value("result"), "ok");
        EXPECT_EQ(reply.value("actions").toArray(), objects(events));
        const QJsonObject read = get();
        EXPECT_EQ(read.value("result"), "ok");
        EXPECT_EQ(read.value("actions").toArray(), objects(events));
    }
};

TEST_F(SchedulerPages, nothingStoredGivesAnEmptyListThatIsWhole)
{
    // Compared as exact text, so the reply's spacing and its guid A are part of what is checked.
    EXPECT_EQ(ask(R"(<cmd cmd="get_scheduler"/>)"),
        R"({"cmd":"get_scheduler_reply", "guid":"A", "result":"ok", "actions":[]})");
}

// Every type, every exception kind and every action goes to the model and
// comes back as the page gave it.
TEST_F(SchedulerPages, everyTypeKindAndActionReadsBackAsItWasSent)
{
    // One event per type 0 to 7, the first carrying one exception of each kind 0 to 5, and the
    // actions covering Preset Recall, GPI Out and SD Play.
    const QList<pageEvent> events{
        {"1", "Once", "#ff0000", "Preset Recall", "12", "0", "2024,12,31,23,59,0",
            {{"0", "2025"}, {"1", "June"}, {"2", "Last"}, {"3", "Sat/Sun"}, {"4", "2024,2,29"},
                {"5", "23"}}},
        {"2", "Yearly", "#00ff00", "GPI Out", "0,1,2", "1", "*,2,29,8,0,0", {}},
        {"3", "Week of a month", "blue", "SD Play", "music/song.mp3|0|1", "2",
            "*,3,Last,Friday/Monday,8,0,0", {}},
        {"4", "Monthly", "#0000ff", "SD Play", "", "3", "*,*,31,1,2,3", {}},
        {"5", "Weekday of a month", "#0000ff", "Preset Recall", "0", "4", "*,*,First,Sunday,0,0,0",
            {}},
        {"6", "Weekly", "#0000ff", "Preset Recall", "1", "5", "*,*,Sat/Sun,6,30,0", {}},
        {"7", "Daily", "#0000ff", "Preset Recall", "1", "6", "*,*,*,23,59,59", {}},
        {"8", "Hourly", "#0000ff", "Preset Recall", "1", "7", "*,*,*,*,15,30", {}},
    };
    roundTrip(events);
    // The first write of a list raises the modified flag.
    EXPECT_TRUE(written());

    const QList<QVariantMap> model = stored();
    ASSERT_EQ(model.size(), events.size());
    // The page's comma time becomes the slash fields, and Preset Recall's val 12 becomes scnNo 12.
    EXPECT_EQ(model[0].value("scdDateTime"), "2024/12/31///23/59/0");
    EXPECT_EQ(model[0].value("scnNo").toUInt(), 12u);
    EXPECT_EQ(model[0].value("scdExcepts").toList().value(4).toMap().value("scdDateTime"),
        "2024/2/29/////");
    // GPI Out's codes 0,1,2 are stored slash-separated in reverse order, 2/1/0.
    EXPECT_EQ(model[1].value("gpiOutChs"), "2/1/0");
    EXPECT_EQ(model[2].value("scdDateTime"), "/3//254/34/8/0/0");
    // SD Play's val splits at the bars, and only the part after the path's last slash, song.mp3,
    // lands in mp3_name.
    EXPECT_EQ(model[2].value("mp3_name"), "song.mp3");
    EXPECT_EQ(model[2].value("mem").toUInt(), 512u);
    EXPECT_EQ(model[2].value("cpt").toUInt(), 50003u);
    // An SD Play event with an empty val is accepted and stores mp3_startStop false.
    EXPECT_FALSE(model[3].value("mp3_startStop").toBool());
}

// The list is written only when the page changed something it was shown.
TEST_F(SchedulerPages, theListIsWrittenOnlyWhenSomethingChanged)
{
    // Event 2 lists Fri before Mon, latest day first as mask 34 reads back, so its round trip
    // compares equal.
    QList<pageEvent> events{preset("1", "6", "*,*,*,8,0,0"),
        {"2", "Song", "#123456", "SD Play", "a/b.mp3|1|0", "5", "*,*,Fri/Mon,8,0,0",
            {{"3", "Sat/Sun"}}},
        preset("3", "7", "*,*,*,*,0,0")};
    roundTrip(events);
    ASSERT_TRUE(written());

    // Sending exactly what was read back changes no field, so nothing is written.
    roundTrip(events);
    EXPECT_FALSE(written());

    const struct
    {
        const char *change;
        std::function<void(QList<pageEvent> &)> apply;
    } rows[] = {
        {"a label", [](QList<pageEvent> &list) { list[2].label = "Renamed"; }},
        {"the exceptions",
            [](QList<pageEvent> &list) {
                // Sun alone replaces Sat/Sun: the same count of exceptions with a different value.
                list[1].excepts = {{"3", "Sun"}};
            }},
        {"a new number with the same count", [](QList<pageEvent> &list) { list[0].no = "9"; }},
        {"the song", [](QList<pageEvent> &list) { list[1].val = "a/c.mp3|1|0"; }},
        {"one event fewer", [](QList<pageEvent> &list) { list.removeLast(); }},
    };
    // Each change applies to the list the row before left, so rows accumulate; the last row drops
    // event 3 and leaves two events.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.change);
        row.apply(events);
        roundTrip(events);
        EXPECT_TRUE(written());
        // The stored count follows the page's list, including after an event is removed.
        EXPECT_EQ(stored().size(), events.size());
    }
}

// Dates and times that never occur, names no table holds and values that
// are no numbers are refused with nothing written.
TEST_F(SchedulerPages, anImpossibleEventIsRefusedAndNothingIsWritten)
{
    // One accepted event is the baseline that every refused row must leave in place.
    const QList<pageEvent> before{preset("1", "6", "*,*,*,8,0,0")};
    roundTrip(before);
    ASSERT_TRUE(written());

    pageEvent exceptionFor = preset("2", "6", "*,*,*,8,0,0");
    // Copies a valid event and gives it exactly one exception, so the exception alone makes the
    // row bad.
    auto withException = [&exceptionFor](const QString &kind, const QString &val) {
        pageEvent event = exceptionFor;
        event.excepts = {{kind, val}};
        return event;
    };
    pageEvent emptyColor = preset("2", "6", "*,*,*,8,0,0");
    emptyColor.color.clear();
    pageEvent letters = preset("2", "6", "*,*,*,8,0,0");
    // Base for the action variants below: each copy changes action or val from this event with val
    // abc.
    letters.val = "abc";
    pageEvent noPreset = letters;
    // An empty preset number is refused for Preset Recall, although an empty SD Play val was
    // accepted in an earlier test.
    noPreset.val.clear();
    pageEvent unknownAction = letters;
    // Action names match case exactly.
    unknownAction.action = "preset recall";
    pageEvent badGpi = letters;
    badGpi.action = "GPI Out";
    // Codes 0, 1 and 2 are accepted in an earlier test; 3 is not.
    badGpi.val = "0,3";
    pageEvent badSong = letters;
    badSong.action = "SD Play";
    // An SD Play val of two bar-separated fields is refused; the accepted ones have three or are
    // empty.
    badSong.val = "a.mp3|0";
    // Rows cover dates that never occur (31 February, 29 February 2023, 30 February yearly),
    // out-of-range or non-numeric fields, unknown or repeated weekday names, wrong type codes and
    // position counts, bad exceptions and bad action values.
    const struct
    {
        const char *title;
        pageEvent event;
    } rows[] = {
        {"31 February", preset("2", "0", "2024,2,31,8,0,0")},
        {"29 February of a common year", preset("2", "0", "2023,2,29,8,0,0")},
        {"30 February every year", preset("2", "1", "*,2,30,8,0,0")},
        {"month 13", preset("2", "1", "*,13,1,8,0,0")},
        {"month 0", preset("2", "0", "2024,0,1,8,0,0")},
        {"year 0", preset("2", "0", "0,1,1,8,0,0")},
        {"day 32 of every month", preset("2", "3", "*,*,32,8,0,0")},
        {"hour 24", preset("2", "6", "*,*,*,24,0,0")},
        {"minute 60", preset("2", "6", "*,*,*,8,60,0")},
        {"second 60", preset("2", "7", "*,*,*,*,0,60")},
        {"hour 8a", preset("2", "6", "*,*,*,8a,0,0")},
        {"hour +8", preset("2", "6", "*,*,*,+8,0,0")},
        {"an empty hour", preset("2", "6", "*,*,*,,0,0")},
        {"the Sixth week", preset("2", "4", "*,*,Sixth,Monday,8,0,0")},
        {"a long name for every week", preset("2", "5", "*,*,Monday,8,0,0")},
        {"an unknown short name", preset("2", "5", "*,*,Mon/Xyz,8,0,0")},
        {"a day named twice", preset("2", "5", "*,*,Mon/Mon,8,0,0")},
        {"no weekday", preset("2", "2", "*,3,First,,8,0,0")},
        {"type x", preset("2", "x", "2024,1,1,8,0,0")},
        {"type 8", preset("2", "8", "*,*,*,8,0,0")},
        {"too few positions", preset("2", "2", "*,3,Last,Monday,8,0")},
        {"exception month june", withException("1", "june")},
        {"exception date 29 February 2023", withException("4", "2023,2,29")},
        {"exception hour 24", withException("5", "24")},
        {"exception year x", withException("0", "x")},
        {"exception kind 6", withException("6", "1")},
        {"exception kind x", withException("x", "2024")},
        {"exception week Sixth", withException("2", "Sixth")},
        {"preset abc", letters},
        {"no preset", noPreset},
        {"an action in other case", unknownAction},
        {"a GPI code of 3", badGpi},
        {"a song of two fields", badSong},
        {"an empty colour", emptyColor},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        // The bad event travels with the valid baseline, so the whole set is refused: the reply
        // carries no actions, nothing is written and a read still gives the baseline.
        const QJsonObject reply = set({before[0], row.event});
        EXPECT_EQ(reply.value("result"), "ng");
        EXPECT_EQ(reply.value("actions").toArray(), QJsonArray());
        EXPECT_FALSE(written());
        EXPECT_EQ(get().value("actions").toArray(), objects(before));
    }
}

TEST_F(SchedulerPages, theEdgesOfTheCalendarAreAccepted)
{
    // The outermost moments accepted: a leap day in 2024 and in every year, 23:59:59, years 1 and
    // 9999, and day 31 of every month, each read back unchanged.
    for (const auto &[type, time] :
        {std::pair{"0", "2024,2,29,0,0,0"}, {"1", "*,2,29,0,0,0"}, {"6", "*,*,*,23,59,59"},
            {"0", "9999,12,31,0,0,0"}, {"0", "1,1,1,0,0,0"}, {"3", "*,*,31,0,0,0"}}) {
        SCOPED_TRACE(time);
        roundTrip({preset("1", type, time)});
    }
}

// Events of the kinds the pages cannot show (none, a parameter value) come
// from elsewhere: they do not hide the others, the read answers "ng" while
// they are stored, and a page's save replaces them with the page's list.
TEST_F(SchedulerPages, eventsThePagesCannotShowGoWhenAPageSaves)
{
    // scdAssign 4 is the assignment the test later looks for to show that this parameter event is
    // gone after a page's save.
    const QVariantMap parameterEvent{{"no", "7"}, {"name", "Level"}, {"scdColor", "#000000"},
        {"scdDateTime", "/////8/0/0"}, {"scdAssign", 4u}, {"scdExcepts", QVariantList()},
        {"mem", "0"}, {"cpt", "20012"}, {"elm", "1"}, {"xPos", "2"}, {"yPos", "3"}, {"prmNo", "4"},
        {"index", "5"}, {"type", "11"}, {"val", "-3.5"}};
    // Matches preset("1", "6", "*,*,*,8,0,0") field for field: scnNo 3 is the preset's val 3 and
    // /////8/0/0 its daily time, so the read lists it as that page event.
    const QVariantMap shown{{"no", "1"}, {"name", "Event 1"}, {"scdColor", "#00ff00"},
        {"scdDateTime", "/////8/0/0"}, {"scdAssign", 1u}, {"scnNo", 3u},
        {"scdExcepts", QVariantList()}};
    QVariantMap second = shown;
    second.insert("no", "2");
    second.insert("name", "Event 2");
    const QList<pageEvent> showable{
        preset("1", "6", "*,*,*,8,0,0"), preset("2", "6", "*,*,*,8,0,0")};

    // The page saves what it was shown, or something else: either way the
    // list is the page's.
    const struct
    {
        const char *save;
        QList<pageEvent> events;
    } rows[] = {
        {"what it was shown", showable},
        {"something else", {preset("1", "6", "*,*,*,9,0,0"), preset("3", "7", "*,*,*,*,1,0")}},
        {"nothing", {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.save);
        // Each row starts from the same planted list; the written call after it discards the flag
        // that planting raised.
        ASSERT_TRUE(storeDirectly({parameterEvent, shown, second}));
        written();
        const QJsonObject read = get();
        // The read answers ng because the parameter event cannot be shown, yet still lists both
        // showable events.
        EXPECT_EQ(read.value("result"), "ng");
        EXPECT_EQ(read.value("actions").toArray(), objects(showable));

        // Even saving exactly what was shown is a write, because it removes the parameter event.
        EXPECT_EQ(set(row.events).value("result"), "ok");
        EXPECT_TRUE(written());
        const QList<QVariantMap> model = stored();
        ASSERT_EQ(model.size(), row.events.size());
        for (const QVariantMap &event : model)
            EXPECT_NE(event.value("scdAssign").toUInt(), 4u);
        const QJsonObject after = get();
        EXPECT_EQ(after.value("result"), "ok");
        EXPECT_EQ(after.value("actions").toArray(), objects(row.events));
    }
}

// An event whose number matches the one no page can show still replaces it.
TEST_F(SchedulerPages, aPageEventWithTheNumberOfAnEventItCannotShowReplacesIt)
{
    // Number 1 with scdAssign 0, an event no page can show, so the read below answers ng.
    const QVariantMap silent{{"no", "1"}, {"name", "None"}, {"scdColor", "#000000"},
        {"scdDateTime", "/////8/0/0"}, {"scdAssign", 0u}, {"scdExcepts", QVariantList()}};
    ASSERT_TRUE(storeDirectly({silent}));
    written();
    EXPECT_EQ(get().value("result"), "ng");
    roundTrip({preset("1", "6", "*,*,*,8,0,0")});
    EXPECT_TRUE(written());
    // The replacement takes Preset Recall's assignment 1, as the shown map in the previous test
    // had.
    EXPECT_EQ(stored().value(0).value("scdAssign").toUInt(), 1u);
}

// Hours, minutes, seconds, dates and codes as the page writes them, zero
// padded or not: numbers are read for their value, and the texts are kept
// as the page gave them.
TEST_F(SchedulerPages, numbersWithLeadingZerosAreTakenAsThePageWroteThem)
{
    // Times keep their zeros in the fields, as the stored values below show; day 029 is still 29
    // February, and 09 is the ninth of each month.
    const QList<pageEvent> events{
        preset("1", "6", "*,*,*,08,05,00"),
        preset("2", "6", "*,*,*,8,05,0"),
        preset("3", "0", "2024,02,29,07,00,00"),
        preset("4", "1", "*,02,029,23,59,59"),
        preset("5", "2", "*,03,Last,Monday,08,00,00"),
        preset("6", "3", "*,*,09,0,0,0"),
        preset("7", "7", "*,*,*,*,05,09"),
        {"8", "Exceptions", "#000000", "Preset Recall", "7", "6", "*,*,*,8,0,0",
            {{"0", "02025"}, {"4", "2024,02,29"}, {"5", "08"}}},
    };
    roundTrip(events);
    EXPECT_TRUE(written());
    const QList<QVariantMap> model = stored();
    ASSERT_EQ(model.size(), events.size());
    EXPECT_EQ(model[0].value("scdDateTime"), "/////08/05/00");
    EXPECT_EQ(model[1].value("scdDateTime"), "/////8/05/0");
    EXPECT_EQ(model[2].value("scdDateTime"), "2024/02/29///07/00/00");
    // Monday gives mask 2, while every other field keeps its zeros.
    EXPECT_EQ(model[4].value("scdDateTime"), "/03//254/2/08/00/00");
    EXPECT_EQ(model[7].value("scdExcepts").toList().value(2).toMap().value("scdDateTime"),
        "/////08//");

    // Codes and preset numbers with leading zeros are the same numbers; the
    // reply gives them as the model reads them back.
    pageEvent padded = preset("1", "06", "*,*,*,08,05,00");
    padded.val = "007";
    padded.excepts = {{"05", "23"}};
    const QJsonObject reply = set({padded});
    EXPECT_EQ(reply.value("result"), "ok");
    pageEvent shown = padded;
    shown.type = "6";
    shown.val = "7";
    shown.excepts = {{"5", "23"}};
    EXPECT_EQ(reply.value("actions").toArray(), objects({shown}));
    EXPECT_EQ(get().value("actions").toArray(), objects({shown}));
    // The set replaced the whole list, so the only stored event is the padded one.
    EXPECT_EQ(stored().value(0).value("scdDateTime"), "/////08/05/00");
}

// Labels come back in the page's quote form; colours and labels that hold
// JSON's own characters keep the reply valid.
TEST_F(SchedulerPages, textsFromThePageKeepTheReplyValid)
{
    // Sent with the &quot; entity, stored with a plain quote, and expected back in entity form by
    // roundTrip's comparison with the sent label.
    pageEvent quoted = preset("1", "6", "*,*,*,8,0,0");
    quoted.label = R"(a&quot;b\c)";
    // A quote in the number, a tab in the label, and a quote and backslash in the colour must all
    // be escaped, or parsing the reply fails.
    pageEvent awkward = preset("2\"", "6", "*,*,*,8,0,0");
    awkward.label = "tab\there";
    awkward.color = R"(#"1\)";
    roundTrip({quoted, awkward});
    const QList<QVariantMap> model = stored();
    ASSERT_EQ(model.size(), 2);
    EXPECT_EQ(model[0].value("name"), R"(a"b\c)");
    EXPECT_EQ(model[1].value("name"), "tab\there");
}

TEST_F(SchedulerPages, malformedEventsAreRefusedAndABigListIsAnswered)
{
    // Children other than action elements, and bare text, are refused before anything is written.
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="set_scheduler"><a/><b/></cmd>)")).value("result"), "ng");
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="set_scheduler">text</cmd>)")).value("result"), "ng");
    EXPECT_FALSE(written());

    // The first section keeps everything after the first <action, the second stops before </cmd>,
    // and prepend restores the <action the split removed, leaving the one action element.
    const QString element = setCommand({preset("1", "6", "*,*,*,8,0,0")})
                                .section("<action", 1)
                                .section("</cmd>", 0, 0)
                                .prepend("<action");
    // The frame built from the command name and this element must still get a set_scheduler_reply,
    // leave the page connection open and allow a later read.
    const QJsonObject reply = parsed(ask(frameAtCap("set_scheduler", element)));
    EXPECT_EQ(reply.value("cmd"), "set_scheduler_reply");
    EXPECT_FALSE(list->isClosed());
    EXPECT_EQ(get().value("cmd"), "get_scheduler_reply");
}

} // namespace
