/*
 * Tests cvtFile_alertLog::toCsv, which turns a device alert log of fixed-size records, plus an
 * optional restore document, into CSV lines. Each test builds alertRecord values, joins their
 * bytes, converts with the C locale, and compares whole lines or single comma-separated columns.
 * The fixture requires the English alert translation to be loaded and installs an extra translator
 * for two message codes, used to check trimming at "/" and quoting. The tests cover the header on
 * request, dropped partial records, field texts for edge values, quoting, the venue from the
 * restore file, and line order.
 */
#include "files/cvtFile_alertLog.h"

#include "../support/alertListBuilder.h"
#include "../support/englishAlertTranslation.h"

#include <QDate>
#include <QTime>
#include <QTranslator>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Messages the product translation does not have: several "/" and quotes.
class standInAlerts : public QTranslator
{
public:
    // Answers only in context "QObject" for the two codes. An empty result means no translation,
    // so other lookups fall through to the other installed translators.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (QByteArray(context) != "QObject")
            return {};
        if (QByteArray(source) == "0x0000FF01")
            return QStringLiteral("first/second/measures");
        if (QByteArray(source) == "0x0000FF02")
            return QStringLiteral("say \"hi\"\nnow/measures");
        return {};
    }
    bool isEmpty() const override { return false; }
};

// A venue name with a comma, which forces the venue column to be quoted.
const QByteArray venueFile = R"(<Configuration venueNo="7" venueName="Hall, east"/>)";

class alertLogConverterTest : public testing::Test
{
protected:
    // The translator installed last is consulted first. TearDown removes it so it does not reach
    // later tests.
    void SetUp() override
    {
        ASSERT_TRUE(m_english.loaded());
        QCoreApplication::installTranslator(&m_standIn);
    }
    void TearDown() override { QCoreApplication::removeTranslator(&m_standIn); }

    // The output starts as "stale", so every use also checks that toCsv replaces its output rather
    // than appending to it. The header is off unless asked for.
    static QByteArray csvOf(const QList<alertRecord> &records, const QByteArray &restore = {},
                            bool withHeader = false)
    {
        QByteArray log;
        for (const alertRecord &record : records)
            log += record.bytes();
        QByteArray csv = "stale";
        EXPECT_TRUE(cvtFile_alertLog::toCsv(csv, restore, log, withHeader, QLocale::c()));
        return csv;
    }

    // The field of a single line in a column, the line known to quote nothing.
    static QByteArray column(const QByteArray &csv, int index)
    {
        // Splits at every comma, quoted or not; an index past the last field gives an empty array.
        return csv.split(',').value(index);
    }

private:
    englishAlertTranslation m_english;
    standInAlerts m_standIn;
};

// The header ends with a trailing comma before CRLF. A 43-byte log gives no line, and a whole
// record followed by one extra byte gives exactly one, so a trailing partial record is dropped.
TEST_F(alertLogConverterTest, HeaderOnlyWhenAskedAndOnlyWholeRecords)
{
    QByteArray csv = "stale";
    EXPECT_TRUE(cvtFile_alertLog::toCsv(csv, {}, {}, true, QLocale::c()));
    EXPECT_EQ(csv, "Venue,Log ID,Alert No,Alert Type,Alert,Status,Model,ID,Date,Time,Count,\r\n");
    EXPECT_TRUE(cvtFile_alertLog::toCsv(csv, {}, QByteArray(43, '\1'), false, QLocale::c()));
    EXPECT_EQ(csv, "");
    EXPECT_TRUE(cvtFile_alertLog::toCsv(
        csv, {}, alertRecord().bytes() + QByteArray(1, '\1'), false, QLocale::c()));
    EXPECT_EQ(csv.count("\r\n"), 1);
}

// Traced from the expected line: logId 4000000000 prints unsigned, and code 0x21A prints as
// lowercase hex "21a". Unit 5 prints as "05", severity 2 as "Error", status 1 as "Occurred", and
// count 3 as "3". With no restore file the venue is "unknown".
TEST_F(alertLogConverterTest, EveryFieldOfARecord)
{
    alertRecord record;
    record.logId = 4000000000u;
    record.code = 0x21A;
    record.severity = 2;
    record.status = 1;
    record.count = 3;
    record.unit = 5;
    const QString date = QLocale::c().toString(QDate(2024, 3, 9), QLocale::ShortFormat);
    const QString time = QLocale::c().toString(QTime(7, 8, 9), QLocale::ShortFormat);
    EXPECT_EQ(csvOf({record}), "unknown,4000000000,21a,Error,unknown message.,Occurred,QAD2470,05,"
                                   + date.toLatin1() + ',' + time.toLatin1() + ",3,\r\n");
}

// Edge values give empty or fallback texts: an unlisted device type gives "unknown device", and
// month 0 or hour 24 blank the date and time. Severity 5 blanks the type. The alert text loses
// everything after its last "/", so "first/second/measures" becomes "first/second".
TEST_F(alertLogConverterTest, FieldTexts)
{
    struct Row { const char *name; alertRecord record; int column; QByteArray expected; };
    alertRecord unknownModel;
    unknownModel.deviceType = 0x100;
    alertRecord impossibleDate;
    impossibleDate.month = 0;
    impossibleDate.hour = 24;
    alertRecord recalled;
    recalled.code = 0x217;
    recalled.kind = 3;
    recalled.parameter1 = 12;
    alertRecord twoSlashes;
    twoSlashes.code = 0xFF01;
    alertRecord severityBeyond;
    severityBeyond.severity = 5;
    const Row rows[] = {
        {"model", unknownModel, 6, "unknown device"},
        {"date", impossibleDate, 8, ""},
        {"time", impossibleDate, 9, ""},
        {"measuresLeftOut", recalled, 4, "Preset number 12 was recalled."},
        {"twoSlashes", twoSlashes, 4, "first/second"},
        {"severity", severityBeyond, 3, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(column(csvOf({row.record}), row.column), row.expected);
    }
}

// A field is quoted when it holds a comma, quote or line break, and inner quotes are doubled. For
// example, say "hi"<LF>now becomes "say ""hi""<LF>now". Parameter1 2 shows as ch3 in the
// protection text.
TEST_F(alertLogConverterTest, FieldsWithCommasQuotesOrLineBreaksAreQuoted)
{
    alertRecord protection;
    protection.code = 0x102;
    protection.kind = 1;
    protection.parameter1 = 2;
    alertRecord quoted;
    quoted.code = 0xFF02;
    const QByteArray csv = csvOf({protection, quoted}, venueFile);
    EXPECT_TRUE(csv.startsWith(
        "\"Hall, east\",1,102,Information,\"Protection has been activated, and the "
        "limiter[ch3] is in operation.\",Resolved,QAD2470,01,"))
        << csv.toStdString();
    EXPECT_TRUE(csv.contains("\r\n\"Hall, east\",1,ff02,Information,\"say \"\"hi\"\"\nnow\","
                             "Resolved,"))
        << csv.toStdString();
}

// No restore data, a non-Configuration root or text that is not XML give "unknown". A
// Configuration without venueName gives an empty venue.
TEST_F(alertLogConverterTest, VenueFromTheRestoreFile)
{
    const std::pair<QByteArray, QByteArray> rows[] = {
        {{}, "unknown"},
        {"<Security/>", "unknown"},
        {"not xml", "unknown"},
        {R"(<Configuration venueNo="7"/>)", ""},
        {R"(<Configuration venueName="Hall"/>)", "Hall"},
    };
    for (const auto &[restore, venue] : rows) {
        SCOPED_TRACE(restore.toStdString());
        EXPECT_EQ(column(csvOf({alertRecord()}, restore), 0), venue);
    }
}

// Lines are ordered by unit, then device type, keeping file order inside each group. Unit 0x01
// yields 4 (type 0x101) and then 2 and 5 (0x102); unit 0x0A yields 1 and 3, giving 4,2,5,1,3.
TEST_F(alertLogConverterTest, GroupsByUnitAndModelInKeyOrderKeepingFileOrderInside)
{
    const auto record = [](quint32 id, quint16 unit, quint16 type) {
        alertRecord r;
        r.logId = id;
        r.unit = unit;
        r.deviceType = type;
        return r;
    };
    const QByteArray csv = csvOf({record(1, 0x0A, 0x102), record(2, 0x01, 0x102),
        record(3, 0x0A, 0x102), record(4, 0x01, 0x101), record(5, 0x01, 0x102)});
    QList<QByteArray> ids;
    // Splitting at '\n' leaves the '\r' on each line's last field, which does not affect column 1.
    for (const QByteArray &line : csv.split('\n')) {
        if (!line.isEmpty())
            ids << column(line, 1);
    }
    EXPECT_EQ(ids, (QList<QByteArray> {"4", "2", "5", "1", "3"}));
}

} // namespace
