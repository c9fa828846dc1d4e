/*
 * Checks the alert text helpers: message texts taken from the English alert translation, with runs
 * of stars replaced by formatted parameters, the per-kind formatting of a single parameter, and
 * the short texts for code, severity, status, unit ID, model, date and time. The message tests
 * share one translation loaded once per suite; the field tests need none.
 */
#include "alertTexts.h"

#include "../support/englishAlertTranslation.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>

namespace {

class AlertMessage : public testing::Test
{
protected:
    // The translation is loaded once for the whole suite and released after it; SetUp stops each
    // test early if loading failed.
    static void SetUpTestSuite() { s_translation = std::make_unique<englishAlertTranslation>(); }
    static void TearDownTestSuite() { s_translation.reset(); }
    void SetUp() override { ASSERT_TRUE(s_translation->loaded()); }
    static std::unique_ptr<englishAlertTranslation> s_translation;
};
std::unique_ptr<englishAlertTranslation> AlertMessage::s_translation;

TEST_F(AlertMessage, runsOfStarsTakeTheParametersOfTheirKind)
{
    struct Row { quint32 code; quint16 kind, p1, p2; QString expected; };
    // Each row gives a code, a parameter kind and two parameters. Kind 1 shows p1 plus one, so 2
    // becomes "ch3"; kind 5 with 0 inserts nothing; and code 0x111 has a single run of stars, so
    // p2 is dropped.
    const Row rows[] = {
        {0x102, 1, 2, 0,
         "Protection has been activated, and the limiter[ch3] is in operation./For details on "
         "the reason that protection was activated, refer to the event log."},
        {0x106, 6, 3, 0,
         "The temperature of the amp section (heat sink) has changed, and the speaker output is "
         "now Mute./"},
        {0x106, 5, 0, 0,
         "The temperature of the amp section (heat sink) has changed, and the speaker output is "
         "now ./"},
        {0x217, 3, 12, 0, "Preset number 12 was recalled./"},
        // One run only: the second parameter has nowhere to go.
        {0x111, 4, 7, 9,
         "There was a continuous high current flow at the channel 7 speaker output connector, "
         "so the limiter has operated./Make sure that the speaker impedance does not get too "
         "low."},
        {0x200, 1, 0, 0, "The power to the device has been turned on./"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(alertMessageText(row.code, row.kind, row.p1, row.p2, "default"), row.expected);
    }
}

TEST_F(AlertMessage, everyCodeOfTheTranslationHasExactlyOneSlash)
{
    // Every translated code range; the first range runs across 0xA to 0xF, which the loop skips.
    const quint32 ranges[][2] = {{0x1, 0x17}, {0x20, 0x27}, {0x30, 0x30}, {0x40, 0x44},
        {0x50, 0x53}, {0x56, 0x56}, {0x58, 0x58}, {0x60, 0x64}, {0x70, 0x71},
        {0x100, 0x106}, {0x110, 0x118}, {0x120, 0x121}, {0x200, 0x209}, {0x210, 0x219}};
    int count = 0;
    for (const auto &range : ranges) {
        for (quint32 code = range[0]; code <= range[1]; ++code) {
            if (code > 0x9 && code < 0x10)
                continue;
            SCOPED_TRACE(code);
            const QString text = alertMessageText(code, 0, 0, 0, "untranslated");
            EXPECT_EQ(text.count(QLatin1Char('/')), 1) << text.toStdString();
            ++count;
        }
    }
    // 17 codes from the first range after the skip plus 65 from the others, so any change to the
    // range table shows up here.
    EXPECT_EQ(count, 82);
}

TEST_F(AlertMessage, untranslatedCodeGivesTheDefaultUntouched)
{
    // Codes just outside the ranges and the largest code: the default comes back with its stars
    // untouched and the parameters ignored.
    for (const quint32 code : {0x18u, 0x1Au, 0x21Au, 0xFFFFFFFFu}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(alertMessageText(code, 1, 4, 5, "device text * with ** stars"),
                  "device text * with ** stars");
    }
}

TEST(AlertParameterText, eachKindFormatsTheChosenParameter)
{
    struct Row { int index; quint16 kind, p1, p2; const char *expected; };
    // Index 0 picks p1, and both other indexes shown, 1 and 5, pick p2. Kinds 0, 1, 9 and 65535
    // add one, with no 16-bit wrap at 65535. Kinds 3, 4, 7 and 8 print the value as it is. Kinds
    // 2, 5 and 6 map to fixed texts and give an empty string outside their table.
    const Row rows[] = {
        {0, 1, 2, 9, "3"}, {1, 1, 2, 9, "10"}, {5, 1, 2, 9, "10"},
        {0, 2, 0, 0, "A"}, {0, 2, 25, 0, "Z"}, {0, 2, 26, 0, ""},
        {0, 3, 12, 0, "12"}, {0, 4, 0, 0, "0"}, {0, 7, 65535, 0, "65535"}, {1, 8, 0, 8, "8"},
        {0, 5, 0, 0, ""}, {0, 5, 1, 0, "LOW"}, {0, 5, 4, 0, "VHIGH"}, {0, 5, 5, 0, ""},
        {0, 6, 0, 0, "0dB"}, {0, 6, 2, 0, "-2dB"}, {0, 6, 3, 0, "Mute"}, {0, 6, 4, 0, ""},
        {0, 0, 0, 0, "1"}, {0, 9, 65535, 0, "65536"}, {0, 65535, 4, 0, "5"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " index " << row.index);
        EXPECT_EQ(alertParameterText(row.index, row.kind, row.p1, row.p2), row.expected);
    }
}

TEST(AlertFieldTexts, codeSeverityStatusAndUnit)
{
    // Codes print as lowercase hex, without padding or prefix.
    EXPECT_EQ(alertCodeText(0x102), "102");
    EXPECT_EQ(alertCodeText(0x21A), "21a");
    EXPECT_EQ(alertCodeText(0), "0");
    EXPECT_EQ(alertCodeText(0xFFFFFFFF), "ffffffff");

    // Severities 0 to 4 are named; 5 and 65535 give an empty text.
    const char *const severities[] = {"Unknown", "Fault", "Error", "Warning", "Information", ""};
    for (quint16 severity = 0; severity < 6; ++severity)
        EXPECT_EQ(alertSeverityText(severity), severities[severity]) << severity;
    EXPECT_EQ(alertSeverityText(65535), "");

    // Only 0 reads as resolved; 1 and 65535 both read as occurred.
    EXPECT_EQ(alertStatusText(0), "Resolved");
    EXPECT_EQ(alertStatusText(1), "Occurred");
    EXPECT_EQ(alertStatusText(65535), "Occurred");

    // Unit IDs print as uppercase hex, padded to at least two digits.
    EXPECT_EQ(unitIdText(5), "05");
    EXPECT_EQ(unitIdText(0x0A), "0A");
    EXPECT_EQ(unitIdText(0x1AB), "1AB");
}

TEST(AlertFieldTexts, modelNames)
{
    // Types outside the table fall back to the unknown name, including 0x100, which lies between
    // known types.
    const std::pair<quint16, const char *> rows[] = {
        {0x10, "ZOR2"}, {0x20, "ZOR4-D"}, {0x41, "RV3P"}, {0x42, "RV3Q"}, {0x81, "TW3P"},
        {0x82, "TW3Q"}, {0x101, "QAD2390"}, {0x102, "QAD2470"}, {0x103, "QAD2390-D"},
        {0x104, "QAD2470-D"}, {0x201, "QAD6390"}, {0x202, "QAD6470"}, {0x203, "QAD6390-D"},
        {0x204, "QAD6470-D"}, {0x100, "unknown device"}, {0, "unknown device"},
        {0x205, "unknown device"}};
    for (const auto &[type, name] : rows)
        EXPECT_EQ(deviceModelName(type), name) << type;
}

TEST(AlertFieldTexts, dateAndTimeInTheGivenLocaleEmptyWhenImpossible)
{
    const QLocale c = QLocale::c();
    struct Row { alertDateTime group; QString date, time; };
    // The fields are year, month, day, hour, minute and second, and date and time are validated
    // separately: month 0 empties only the date, 2023-02-29 is not a leap day, and hour 24, minute
    // 60 or second 60 empty the time.
    const Row rows[] = {
        {{2024, 2, 29, 13, 5, 9}, c.toString(QDate(2024, 2, 29), QLocale::ShortFormat),
         c.toString(QTime(13, 5, 9), QLocale::ShortFormat)},
        {{2024, 0, 1, 0, 0, 0}, QString(), c.toString(QTime(0, 0, 0), QLocale::ShortFormat)},
        {{2023, 2, 29, 24, 0, 0}, QString(), QString()},
        {{2024, 13, 1, 23, 60, 0}, QString(), QString()},
        {{2024, 1, 0, 23, 59, 60}, QString(), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.date.toStdString());
        EXPECT_EQ(alertDateText(row.group, c), row.date);
        EXPECT_EQ(alertTimeText(row.group, c), row.time);
    }
    // The locale decides the format; the US English short date gives "2/29/24".
    EXPECT_EQ(alertDateText({2024, 2, 29, 0, 0, 0}, QLocale(QLocale::English, QLocale::UnitedStates)),
              "2/29/24");
}

} // namespace
