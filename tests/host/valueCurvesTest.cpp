/*
 * The conversions between curve points, frequencies, level-table indexes and bandwidth texts are
 * checked against a golden table read once, then against hand-picked quoted values and edge
 * inputs. Each golden test takes the rows of one kind, traces each row, and calls the conversion
 * with its output preset to a sentinel. It then compares the result code or flag, the output and,
 * for text readers, the record's "type" field. The sentinels show whether a call wrote at all,
 * which is how refusals are told apart from results.
 */
#include "valueCurves.h"

#include "goldenTable.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace {

// The result code expected when a conversion refuses its input; code() of the returned value is
// compared against it.
constexpr quint32 failed = 0x80000000u;

// The golden table written by valueCurvesGolden.py from the definitions of the
// curves alone.
const QList<QStringList> &golden(const char *kind)
{
    // Function-local static: the file is read and parsed on the first call only, and every later
    // call just selects the rows of one kind.
    static const GoldenRows rows = readGoldenTable(QStringLiteral("valueCurves.golden"));
    return goldenRowsOf(rows, kind);
}

int toInt(const QString &field)
{
    // toLongLong yields 0 for a field that does not parse, and no failure is raised here, unlike
    // toFloat.
    return int(field.toLongLong());
}

// Through double: QString::toFloat calls the nine-digit form of the largest
// float an overflow.
float toFloat(const QString &field)
{
    bool ok = false;
    const double value = field.toDouble(&ok);
    // A field that does not parse fails the test at once and names the field, rather than passing
    // 0 on.
    EXPECT_TRUE(ok) << field.toStdString();
    return float(value);
}

std::string trace(const QStringList &row)
{
    return goldenTrace(row);
}

// A record whose "type" shows whether a text function wrote to it.
QVariantMap frequencyRecord(double min, double max)
{
    // The "type" of -1 is the sentinel; the text readers are expected to set it to 10 on success
    // and leave it on refusal.
    return {{"min", min}, {"max", max}, {"type", -1}};
}

TEST(ValueCurvesGolden, everyCurvePointHasItsSinglePrecisionFrequency)
{
    const auto &rows = golden("point");
    // The exact row count guards against a truncated table before any row is compared.
    ASSERT_EQ(rows.size(), 308);
    for (const QStringList &row : rows) {
        SCOPED_TRACE(trace(row));
        // -1 is never a frequency the curve gives, so a call that returned 0 without writing would
        // fail the comparison.
        float hz = -1;
        EXPECT_EQ(code(curvePointToFrequency(hz, toInt(row[0]))), 0u);
        EXPECT_EQ(hz, toFloat(row[1])); // exact: every rounding step is single precision
    }
}

TEST(ValueCurvesGolden, frequenciesRoundToTheNearestCurvePointAndBelowTheCurveFail)
{
    const auto &rows = golden("hzToPoint");
    ASSERT_GT(rows.size(), 1000);
    for (const QStringList &row : rows) {
        SCOPED_TRACE(trace(row));
        int point = -1;
        // Column 0 is the frequency, column 1 the result code and column 2 the point expected,
        // including on failure.
        EXPECT_EQ(code(frequencyToCurvePoint(point, toFloat(row[0]))), row[1].toUInt());
        EXPECT_EQ(point, toInt(row[2]));
    }
}

TEST(ValueCurvesGolden, tableIndexesGiveTheirLevelsInHundredthsOfADecibel)
{
    const auto &rows = golden("indexLevel");
    ASSERT_EQ(rows.size(), 2 * 1030);
    for (const QStringList &row : rows) {
        SCOPED_TRACE(trace(row));
        int level = 1;
        // The minimum does not choose the table: both start at -138.01 dB.
        EXPECT_EQ(code(tableIndexToLevel(level, toInt(row[1]), -13801, toInt(row[0]))), 0u);
        // Column 0 is the table's maximum, column 1 the index and column 2 the level in hundredths
        // of a decibel.
        EXPECT_EQ(level, toInt(row[2]));
        EXPECT_EQ(code(tableIndexToLevel(level, toInt(row[1]), 0, toInt(row[0]))), 0u);
        EXPECT_EQ(level, toInt(row[2]));
    }
}

// The golden table finds the nearest entry by scanning all 1024; the function bisects.
TEST(ValueCurvesGolden, levelsFindTheNearestTableIndexAndTiesGoUp)
{
    const auto &rows = golden("levelIndex");
    ASSERT_GT(rows.size(), 2 * 3000);
    for (const QStringList &row : rows) {
        SCOPED_TRACE(trace(row));
        int index = -1;
        // Column 0 is the maximum, column 1 the level and column 2 the index the scan found.
        EXPECT_EQ(code(levelToTableIndex(index, toInt(row[1]), -13801, toInt(row[0]))), 0u);
        EXPECT_EQ(index, toInt(row[2]));
    }
}

TEST(ValueCurvesGolden, bandwidthTextsOfEveryQIndexShowThreeDecimals)
{
    const auto &rows = golden("bw");
    ASSERT_EQ(rows.size(), qTableSize + 2);
    for (const QStringList &row : rows) {
        SCOPED_TRACE(trace(row));
        QString text = QStringLiteral("untouched");
        // A text of "-" marks a row the call must refuse, leaving the text at its sentinel.
        const bool refused = row[1] == QLatin1String("-");
        EXPECT_EQ(bandwidthText(text, toInt(row[0]), qTableSize - 1), !refused);
        EXPECT_EQ(text, refused ? QStringLiteral("untouched") : row[1]);
    }
}

TEST(ValueCurvesGolden, bandwidthTextsReadBackToTheNearestQIndex)
{
    const auto &rows = golden("bwToQ");
    ASSERT_GT(rows.size(), 200);
    for (const QStringList &row : rows) {
        SCOPED_TRACE(trace(row));
        // Column 1 is "1" when the text is accepted; an accepted text gives the whole-number index
        // from column 2 and sets "type" to 5.
        const bool ok = row[1] == QLatin1String("1");
        float qIndex = -1;
        QVariantMap address{{"type", -1}};
        EXPECT_EQ(bandwidthTextToQIndex(qIndex, address, row[0]), ok);
        EXPECT_EQ(qIndex, ok ? float(toInt(row[2])) : -1.0f);
        EXPECT_EQ(address.value("type").toInt(), ok ? 5 : -1);
    }
}

TEST(ValueCurvesGolden, frequencyTextsAreLimitedAndPlacedOnTheCurve)
{
    const auto &rows = golden("textToHz");
    ASSERT_GT(rows.size(), 20);
    for (const QStringList &row : rows) {
        SCOPED_TRACE(trace(row));
        // The columns are minimum, maximum, text, accepted flag and the frequency expected.
        const bool ok = row[3] == QLatin1String("1");
        float hz = -1;
        QVariantMap address = frequencyRecord(row[0].toDouble(), row[1].toDouble());
        EXPECT_EQ(frequencyTextToHz(hz, address, row[2]), ok);
        EXPECT_EQ(hz, ok ? toFloat(row[4]) : -1.0f);
        EXPECT_EQ(address.value("type").toInt(), ok ? 10 : -1);
    }
}

// The values the curves are known by, rounded as they are usually quoted.
TEST(ValueCurves, curvePointsHaveTheirQuotedFrequencies)
{
    const struct
    {
        int point;
        double hz;
        double within;
    } cases[] = {{0, 15.85, 0.005}, {8, 19.95, 0.005}, {128, 630.96, 0.005}, {144, 1000, 0},
        {147, 1090.2, 0.05}, {158, 1496.2, 0.05}, {168, 1995.26, 0.005}, {248, 19952.6, 0.05},
        {255, 24406.2, 0.05}, {300, 24406.2, 0.05}, {-5, 15.85, 0.005}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.point);
        float hz = 0;
        curvePointToFrequency(hz, c.point);
        EXPECT_NEAR(hz, c.hz, c.within);
    }
}

TEST(ValueCurves, frequenciesHaveTheirQuotedCurvePoints)
{
    const struct
    {
        float hz;
        quint32 result;
        int point;
    } cases[] = {{1000, 0, 144}, {20, 0, 8}, {20000, 0, 248}, {30000, 0, 262}, {1500, 0, 158},
        {15.63f, 0, 0}, {15.62f, failed, 0}, {0, failed, 0}, {-20, failed, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hz);
        int point = -1;
        EXPECT_EQ(code(frequencyToCurvePoint(point, c.hz)), c.result);
        EXPECT_EQ(point, c.point);
    }
}

TEST(ValueCurves, levelsHaveTheirQuotedTableIndexes)
{
    const struct
    {
        int level;
        int max;
        int index;
    } cases[] = {{0, 1000, 823}, {0, 0, 1023}, {-13700, 0, 2}, {-13650, 1000, 2}, {-13801, 0, 0},
        {-13801, 1000, 0}, {-7780, 0, 84}, {-7780, 1000, 34}, {-20000, 0, 0}, {0, 600, 823}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " max " << c.max);
        int index = -1;
        levelToTableIndex(index, c.level, -13801, c.max);
        EXPECT_EQ(index, c.index);
    }
    int level = 0;
    // Index 512 under maximum 1000 reads back as -1555, that is -15.55 dB.
    tableIndexToLevel(level, 512, -13801, 1000);
    EXPECT_EQ(level, -1555);
    tableIndexToLevel(level, 0, -13801, 0);
    EXPECT_EQ(level, -13801);
}

// Bisecting up to one past the last entry read beyond the table for a level above the top.
TEST(ValueCurves, levelAboveTheTopStaysInsideTheTable)
{
    for (const int max : {0, 1000}) {
        // Levels from one above the maximum up to INT_MAX must all give the last entry,
        // levelTableSize - 1.
        for (const int level : {max + 1, max + 5000, INT_MAX}) {
            SCOPED_TRACE(testing::Message() << level << " max " << max);
            int index = -1;
            levelToTableIndex(index, level, -13801, max);
            EXPECT_EQ(index, levelTableSize - 1);
        }
    }
}

TEST(ValueCurves, bandwidthTextsHaveTheirQuotedValues)
{
    const struct
    {
        int qIndex;
        const char *text;
    } cases[]
        = {{112, "0.023"}, {46, "1.010"}, {40, "1.388"}, {24, "3.023"}, {1, "6.534"}, {0, "6.672"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.qIndex);
        QString text;
        EXPECT_TRUE(bandwidthText(text, c.qIndex, qTableSize - 1));
        EXPECT_EQ(text, QLatin1String(c.text));
    }
}

TEST(ValueCurves, bandwidthTextsReadBackToTheirQuotedQIndexes)
{
    const struct
    {
        const char *text;
        float qIndex;
    } cases[] = {{"1.388", 40}, {"0.5", 58}, {"10", 0}, {"0.01", 112}, {"6.54", 1}, {"0.257", 70}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        float qIndex = -1;
        QVariantMap address;
        EXPECT_TRUE(bandwidthTextToQIndex(qIndex, address, QLatin1String(c.text)));
        EXPECT_EQ(qIndex, c.qIndex);
    }
}

TEST(ValueCurves, frequencyTextsHaveTheirQuotedValues)
{
    const struct
    {
        const char *text;
        double hz;
    } cases[] = {{"1k", 1000}, {"1.5k", 1496.2}, {"1K", 19.95}, {"50000", 19952.6}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        float hz = 0;
        QVariantMap address = frequencyRecord(20, 20000);
        EXPECT_TRUE(frequencyTextToHz(hz, address, QLatin1String(c.text)));
        EXPECT_NEAR(hz, c.hz, 0.05);
    }
}

// Entry qMax - qIndex used to be taken from the table whatever its number.
TEST(ValueCurves, bandwidthEntryOutsideTheTableIsRefused)
{
    const struct
    {
        int qIndex;
        int qMax;
    } cases[] = {{-1, 112}, {113, 112}, {0, 113}, {0, -1}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.qIndex << " of " << c.qMax);
        QString text = QStringLiteral("untouched");
        EXPECT_FALSE(bandwidthText(text, c.qIndex, c.qMax));
        EXPECT_EQ(text, QStringLiteral("untouched"));
    }
}

TEST(ValueCurves, nonFiniteNumbersAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float hz : {nan, inf, -inf}) {
        SCOPED_TRACE(hz);
        int point = -1;
        EXPECT_EQ(code(frequencyToCurvePoint(point, hz)), failed);
        EXPECT_EQ(point, 0);
    }

    // Four hundred nines overflow to infinity as a number; refusing it as a bandwidth must not
    // write "type" into the empty record.
    const QString overflowing = QString(400, QLatin1Char('9'));
    float qIndex = -1;
    QVariantMap address;
    EXPECT_FALSE(bandwidthTextToQIndex(qIndex, address, overflowing));
    EXPECT_TRUE(address.isEmpty());

    // A number that overflows, or limits that let an infinite number through, fail;
    // limits that compare false (nan) leave the number as it is.
    const struct
    {
        QString text;
        double min;
        double max;
        bool ok;
    } cases[]
        = {{overflowing, 20, 20000, false}, {overflowing + QLatin1Char('k'), 20, 20000, false},
            {QStringLiteral("1000"), double(inf), double(inf), false},
            {QStringLiteral("1000"), 1e300, 1e300, false},
            {QStringLiteral("1000"), 20, double(inf), true},
            {QStringLiteral("1000"), double(nan), double(nan), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(
            testing::Message() << c.text.left(8).toStdString() << " " << c.min << " .. " << c.max);
        float hz = -1;
        QVariantMap record = frequencyRecord(c.min, c.max);
        EXPECT_EQ(frequencyTextToHz(hz, record, c.text), c.ok);
        // Accepted cases give exactly 1000.0f, the frequency of point 144, so placing 1000 on the
        // curve leaves it unchanged.
        EXPECT_EQ(hz, c.ok ? 1000.0f : -1.0f);
        EXPECT_EQ(record.value("type").toInt(), c.ok ? 10 : -1);
    }
}

} // namespace
