/*
 * Checks the static conversions of ntvcmd_scheduler between a stored moment and what a page sends.
 * A moment is a map whose scdDateTime holds eight slash-separated fields (year, month, day, week
 * ordinal, weekday mask, hour, minute, second). A page gives an event as a type code plus a
 * comma-separated time, and an exception as a kind code plus a value. Each test builds page input
 * as QDomElement attributes, runs a conversion one way or both, and compares strings exactly.
 * Refused input must return false and leave the output untouched, which the tests check by
 * pre-filling outputs with a kept value.
 */
#include "ntvcmd_scheduler.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

using forms = ntvcmd_scheduler;

// Builds the map form the conversions take or give here: the fields under the scdDateTime key and
// nothing else.
QVariantMap moment(const QString &fields)
{
    return {{"scdDateTime", fields}};
}

// A page element as a page sends it.
QDomElement pageElement(const QString &xml)
{
    static QDomDocument document; // keeps the element's nodes alive
    // Each call replaces the shared document's content; every caller here passes the returned
    // element straight to a conversion.
    document.setContent(xml);
    return document.documentElement();
}

QDomElement pageEvent(const QString &type, const QString &time)
{
    return pageElement(QStringLiteral(R"(<e type="%1" time="%2"/>)").arg(type, time));
}

QDomElement pageException(const QString &kind, const QString &val)
{
    return pageElement(QStringLiteral(R"(<x type="%1" val="%2"/>)").arg(kind, val));
}

// Fields, type and page time that convert into each other both ways.
TEST(schedulerForms, everyTypeConvertsToThePageAndBack)
{
    // One row per type 0 to 7: type 0 is a full date and time, type 7 keeps only minute and
    // second. For type 2, fields /3//254/34/8/0/0 give *,3,Last,Friday/Monday,8,0,0, since mask 34
    // is the Friday bit 32 plus the Monday bit 2 and 254 is the ordinal table's Last.
    const struct
    {
        const char *fields;
        const char *type;
        const char *time;
    } rows[] = {
        {"2024/12/31///23/59/0", "0", "2024,12,31,23,59,0"},
        {"/2/29///8/0/0", "1", "*,2,29,8,0,0"},
        {"/3//254/34/8/0/0", "2", "*,3,Last,Friday/Monday,8,0,0"},
        {"//15///1/2/3", "3", "*,*,15,1,2,3"},
        {"///1/127/0/0/0", "4",
            "*,*,First,Saturday/Friday/Thursday/Wednesday/Tuesday/Monday/Sunday,0,0,0"},
        {"////65/6/30/0", "5", "*,*,Sat/Sun,6,30,0"},
        {"/////12/0/0", "6", "*,*,*,12,0,0"},
        {"//////15/30", "7", "*,*,*,*,15,30"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fields);
        QString type;
        QString time;
        ASSERT_TRUE(forms::eventTimeToPage(moment(row.fields), type, time));
        EXPECT_EQ(type, row.type);
        EXPECT_EQ(time, row.time);
        // Pre-filled with another key to show that the conversion adds scdDateTime and keeps what
        // the map already held.
        QVariantMap event{{"other", 1}};
        ASSERT_TRUE(forms::pageTimeToEvent(pageEvent(row.type, row.time), event));
        EXPECT_EQ(event, QVariantMap({{"other", 1}, {"scdDateTime", row.fields}}));
    }
}

// Page times as pages may send them: other name orders, unused positions,
// names no table holds, a type that is no number.
TEST(schedulerForms, aPageTimeStoresItsFieldsAsTheyCome)
{
    // Rows that are accepted without keeping their text: a weekday order other than latest first,
    // positions a type does not use (a,b,c,d under type 7), names missing from the tables, and the
    // non-numeric type x, which stores date and time as type 0 would.
    const struct
    {
        const char *type;
        const char *time;
        const char *fields;
    } rows[] = {
        {"2", "*,3,Last,Monday/Friday,8,0,0", "/3//254/34/8/0/0"},
        {"5", "*,*,Mon/Fri,8,0,0", "////34/8/0/0"},
        {"7", "a,b,c,d,15,30", "//////15/30"},
        {"4", "*,*,Sixth,Monday,8,0,0", "////2/8/0/0"},
        {"5", "*,*,Monday,8,0,0", "////0/8/0/0"},
        {"x", "2024,1,1,0,0,0", "2024/1/1///0/0/0"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.time);
        QVariantMap event;
        ASSERT_TRUE(forms::pageTimeToEvent(pageEvent(row.type, row.time), event));
        EXPECT_EQ(event.value("scdDateTime").toString(), row.fields);
    }
    // "Sixth" leaves the week empty, so the moment reads back as type 5.
    QString type;
    QString time;
    // A mask with neither ordinal nor day reads back as type 5, and the Monday bit 2 gives the
    // short name Mon.
    ASSERT_TRUE(forms::eventTimeToPage(moment("////2/8/0/0"), type, time));
    EXPECT_EQ(type, "5");
    EXPECT_EQ(time, "*,*,Mon,8,0,0");
    // A mask of 0 names no day, leaving the weekday position empty; the type is not checked again
    // here.
    ASSERT_TRUE(forms::eventTimeToPage(moment("////0/8/0/0"), type, time));
    EXPECT_EQ(time, "*,*,,8,0,0");
}

TEST(schedulerForms, aPageTimeOfTheWrongShapeChangesNothing)
{
    // Each row has a position count that does not fit its type (type 2 needs seven positions, type
    // 0 six), a type outside 0 to 7, or an empty type or time.
    const struct
    {
        const char *type;
        const char *time;
    } rows[] = {
        {"2", "*,3,Last,Monday,8,0"},
        {"4", "*,*,Last,Monday,8,0"},
        {"0", "2024,12,31,23,59,0,0"},
        {"8", "*,*,*,*,15,30"},
        {"-1", "*,*,*,*,15,30"},
        {"", "*,*,*,*,15,30"},
        {"7", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.type) + " " + row.time);
        // The kept value shows that a refused conversion writes nothing into the map.
        QVariantMap event{{"scdDateTime", "kept"}};
        EXPECT_FALSE(forms::pageTimeToEvent(pageEvent(row.type, row.time), event));
        EXPECT_EQ(event, QVariantMap({{"scdDateTime", "kept"}}));
    }
}

TEST(schedulerForms, aMomentOfNoPatternHasNeitherTypeNorKind)
{
    // Wrong field counts and mixes no type or kind uses, such as a year and day with no month,
    // give false for both lookups.
    for (const char *fields :
        {"2024/12/31//////", "//////15", "//////15/30/0", "2024//31//4/8/0/0", "", "////////"}) {
        SCOPED_TRACE(fields);
        QString type = "kept";
        QString kind = "kept";
        EXPECT_FALSE(forms::scheduleType(moment(fields), type));
        EXPECT_FALSE(forms::exceptionKind(moment(fields), kind));
        EXPECT_EQ(type, "kept");
        EXPECT_EQ(kind, "kept");
    }
    QString code;
    // An empty map has no scdDateTime at all and is refused too.
    EXPECT_FALSE(forms::scheduleType({}, code));
    // A date alone is no event but a date exception.
    EXPECT_FALSE(forms::scheduleType(moment("2024/12/31/////"), code));
    ASSERT_TRUE(forms::exceptionKind(moment("2024/12/31/////"), code));
    EXPECT_EQ(code, "4");
}

TEST(schedulerForms, everyExceptionKindConvertsToThePageAndBack)
{
    // Kinds 0 to 5 each fill one field: year, month name, ordinal name, short weekday names, a
    // three-position date, or hour.
    const struct
    {
        const char *fields;
        const char *kind;
        const char *val;
    } rows[] = {
        {"2025///////", "0", "2025"},
        {"/6//////", "1", "June"},
        {"///254////", "2", "Last"},
        {"////65///", "3", "Sat/Sun"},
        {"2024/2/29/////", "4", "2024,2,29"},
        {"/////23//", "5", "23"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fields);
        QString kind;
        QString val;
        ASSERT_TRUE(forms::exceptionToPage(moment(row.fields), kind, val));
        EXPECT_EQ(kind, row.kind);
        EXPECT_EQ(val, row.val);
        QVariantMap exception;
        ASSERT_TRUE(forms::pageToException(pageException(row.kind, row.val), exception));
        EXPECT_EQ(exception.value("scdDateTime").toString(), row.fields);
    }
    QString kind;
    QString val;
    // Mask 5 is the Tuesday bit 4 plus the Sunday bit 1; names come latest day first, so Tue
    // precedes Sun.
    ASSERT_TRUE(forms::exceptionToPage(moment("////5///"), kind, val));
    EXPECT_EQ(val, "Tue/Sun");
}

TEST(schedulerForms, exceptionsTheTablesDoNotKnow)
{
    QVariantMap exception;
    // Names in the opposite order still give mask 65, since the mask is a sum of bits: Saturday 64
    // plus Sunday 1.
    ASSERT_TRUE(forms::pageToException(pageException("3", "Sun/Sat"), exception));
    EXPECT_EQ(exception.value("scdDateTime").toString(), "////65///");
    // Month names match case exactly, so june fills no field; the conversion still succeeds with
    // eight empty fields, which exceptionKind then rejects.
    ASSERT_TRUE(forms::pageToException(pageException("1", "june"), exception));
    EXPECT_EQ(exception.value("scdDateTime").toString(), "///////");
    QString kind;
    EXPECT_FALSE(forms::exceptionKind(exception, kind));

    // A date of two positions, kind 6, and an empty year are refused outright and leave the kept
    // value.
    for (const auto &[kindText, val] : {std::pair{"4", "2024,2"}, {"6", "1"}, {"0", ""}}) {
        SCOPED_TRACE(std::string(kindText) + " " + val);
        QVariantMap kept{{"scdDateTime", "kept"}};
        EXPECT_FALSE(forms::pageToException(pageException(kindText, val), kept));
        EXPECT_EQ(kept.value("scdDateTime").toString(), "kept");
    }
}

TEST(schedulerForms, theNameTablesAreExactAndTheirOrderGivesTheLatestDayFirst)
{
    // Lookups give an empty string for anything not in a table: names compare case-sensitively and
    // numbers as exact text, so 01 is no month.
    EXPECT_EQ(forms::monthNameToNumber("June"), "6");
    EXPECT_EQ(forms::monthNameToNumber("june"), "");
    EXPECT_EQ(forms::monthNumberToName("12"), "December");
    EXPECT_EQ(forms::monthNumberToName("01"), "");
    EXPECT_EQ(forms::ordinalNameToNumber("Last"), "254");
    EXPECT_EQ(forms::ordinalNumberToName("254"), "Last");
    EXPECT_EQ(forms::ordinalNumberToName("6"), "");
    EXPECT_EQ(forms::shortWeekdayNamesToMask("Sun/Sat"), "65");
    EXPECT_EQ(forms::weekdayNamesToMask("Monday/Friday"), "34");
    EXPECT_EQ(forms::weekdayNamesToMask("Friday/Monday"), "34");
    // An unknown name adds no bit and yields 0 rather than an empty string, while the reverse
    // lookups give empty for a mask of 0, a negative one or one that is no number.
    EXPECT_EQ(forms::weekdayNamesToMask("Mon"), "0");
    EXPECT_EQ(forms::weekdayMaskToShortNames("65"), "Sat/Sun");
    EXPECT_EQ(forms::weekdayMaskToShortNames("5"), "Tue/Sun");
    EXPECT_EQ(forms::weekdayMaskToNames("34"), "Friday/Monday");
    EXPECT_EQ(forms::weekdayMaskToNames("0"), "");
    EXPECT_EQ(forms::weekdayMaskToNames("-1"), "");
    EXPECT_EQ(forms::weekdayMaskToNames("x"), "");
    EXPECT_EQ(forms::weekdayMaskToNames("200"),
        "Saturday/Friday/Thursday/Wednesday/Tuesday/Monday/Sunday");
    EXPECT_EQ(forms::scheduleMonthTable.size(), 12);
    EXPECT_EQ(forms::scheduleOrdinalTable.size(), 6);
}

} // namespace
