// The common parts of the graphs: the frequency grid, the value axes, the
// graph text and the filter sections, against graphs.golden (written by
// graphsGolden.py from the analogue prototypes) and the values quoted for them.

#include "BaseGraph.h"
#include "FilterSection.h"
#include "FrequencyGrid.h"
#include "goldenTable.h"
#include "GraphAxis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

// Used for the 2 pi turn when comparing phases and for the expected phases of the corner, centre
// and delay cases.
constexpr double pi = 3.14159265358979323846;
// Put into one input field at a time in the refused cases, so each field's check is tested on its
// own.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Reads graphs.golden once, on the first call, into a function-local static; after that each call
// only selects the rows of one kind.
const QList<QStringList> &golden(const char *kind)
{
    static const GoldenRows rows = readGoldenTable(QStringLiteral("graphs.golden"));
    return goldenRowsOf(rows, kind);
}

// Parses as double, then narrows to float: the golden text is rounded once into the section's
// single-precision fields.
float toFloat(const QString &field)
{
    return float(field.toDouble());
}

TEST(FrequencyGrid, matchesTheGoldenGridsExactly)
{
    // Each golden grid row holds the point count, the index and the expected frequency in Hz as an
    // integer, and must match exactly.
    for (const int points : {2, 298, 628}) {
        SCOPED_TRACE(points);
        const FrequencyGrid grid(points);
        ASSERT_TRUE(grid.isValid());
        ASSERT_EQ(grid.size(), points);
        int rows = 0;
        for (const QStringList &row : golden("grid")) {
            if (row[0].toInt() != points)
                continue;
            EXPECT_EQ(grid.at(row[1].toInt()), row[2].toInt()) << goldenTrace(row);
            ++rows;
        }
        // The golden table must hold exactly one row per point of this size, so a missing or extra
        // row fails instead of being skipped.
        EXPECT_EQ(rows, points);
        // Whatever the point count, the grid ends at 200 and 200000.
        EXPECT_EQ(grid.at(0), 200);
        EXPECT_EQ(grid.at(points - 1), 200000);
    }
    EXPECT_EQ(FrequencyGrid(298).at(148), 6251);
}

// Every curve is an array of 1000 entries: a grid that does not fit is none.
TEST(FrequencyGrid, outsideTwoToAThousandPointsIsRefused)
{
    // 1 and 1001 lie just outside the accepted range; 2 and 1000 are the accepted ends.
    for (const int points : {-1, 0, 1, 1001, 100000})
        EXPECT_FALSE(FrequencyGrid(points).isValid()) << points;
    EXPECT_TRUE(FrequencyGrid(1000).isValid());
    EXPECT_EQ(FrequencyGrid(1000).at(999), 200000);
}

TEST(GraphAxis, levelInTenthsAndPhaseInHundredthsOfARadian)
{
    // level takes dB and stores tenths: 20 and -40 give 200 and -400, and a range of top minus
    // bottom, 600.
    const GraphAxis level = GraphAxis::level(20, -40);
    EXPECT_EQ(level.top, 200);
    EXPECT_EQ(level.bottom, -400);
    EXPECT_EQ(level.range, 600);
    // phase takes degrees and stores hundredths of a radian: 180 degrees is 3.14159 rad, giving
    // 314; 90 degrees is 1.5708, giving 157.
    const GraphAxis phase = GraphAxis::phase(180, -180);
    EXPECT_EQ(phase.top, 314);
    EXPECT_EQ(phase.bottom, -314);
    EXPECT_EQ(phase.range, 628);
    EXPECT_EQ(GraphAxis::phase(90, 0).top, 157); // 157.0796
    // Ties round away from zero, not to even: -2.5 gives -3 and 2.5 gives 3.
    EXPECT_EQ(roundHalfAway(-2.5f), -3);
    EXPECT_EQ(roundHalfAway(2.5f), 3);
}

TEST(GraphText, integerPointsAreWrittenUnchangedOutsideTheFrame)
{
    // Output is overwritten, not appended, in the form "/x:y".
    QString out = QStringLiteral("replaced");
    EXPECT_TRUE(BaseGraph::pointText(out, 0, -20));
    EXPECT_EQ(out, "/0:-20");
    EXPECT_TRUE(BaseGraph::pointText(out, 98, 40000));
    EXPECT_EQ(out, "/98:40000");
    // The widest numbers there are still fit.
    const int widest = std::numeric_limits<int>::min();
    // INT_MIN has the longest decimal form, 11 characters, for each coordinate.
    EXPECT_TRUE(BaseGraph::pointText(out, widest, widest));
    EXPECT_EQ(out, "/-2147483648:-2147483648");
}

TEST(GraphText, realPointsHaveAtMostSixSignificantDigits)
{
    const struct
    {
        float value;
        const char *text;
    } rows[] = {{62.5f, "62.5"}, {98.0f, "98"}, {76.666664f, "76.6667"}, {0.00001f, "1e-05"},
        {1234567.0f, "1.23457e+06"}, {-20.0f, "-20"}, {0.0001f, "0.0001"}, {999999.0f, "999999"},
        {58.90625f, "58.9062"}, {60.15625f, "60.1562"}, {0.5f, "0.5"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        QString out;
        EXPECT_TRUE(BaseGraph::realPointText(out, row.value, 0.0f));
        EXPECT_EQ(out, QStringLiteral("/%1:0").arg(QLatin1String(row.text)));
    }
}

TEST(GraphText, lockWalkStopsAtTheFirstLockedPart)
{
    // An empty list gives 0; the second argument carries the result of earlier parts into the
    // walk, so {0} after 1 stays 1.
    EXPECT_EQ(BaseGraph::lockOf({}), 0);
    EXPECT_EQ(BaseGraph::lockOf({0, 0x1000, 0}), 1);
    EXPECT_EQ(BaseGraph::lockOf({0x1000, 0x2000}), 2);
    EXPECT_EQ(BaseGraph::lockOf({0x2000, 0x1000}), 2);
    EXPECT_EQ(BaseGraph::lockOf({0x0fff, 0x4000}), 0);
    EXPECT_EQ(BaseGraph::lockOf({0}, 1), 1); // the walk goes on from the previous parts
}

// Owners may hold graphs of every family as the base and delete them so.
static_assert(std::has_virtual_destructor_v<BaseGraph>);

// A graph that renders its curves per way keeps the base's operations.
class PerWayGraph : public BaseGraph
{
};

TEST(GraphText, aGraphWithoutItsOwnPointsGivesAnEmptyTextAndFails)
{
    PerWayGraph graph;
    QString text = QStringLiteral("old");
    int enable = 7;
    int visible = 7;
    int lock = 7;
    EXPECT_FALSE(graph.getGraphText(text, enable, visible, lock));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(graph.xMax(), 0);
    EXPECT_EQ(graph.yMax(), 0);
    EXPECT_FALSE(graph.getEnable(enable, visible));
    EXPECT_EQ(enable, 0);
    EXPECT_EQ(visible, 0);
    EXPECT_FALSE(graph.getLock(lock));
    EXPECT_EQ(lock, 2);
    EXPECT_FALSE(graph.calculate());
    EXPECT_FALSE(graph.sumCurves(0));
}

// ---- filter sections ---------------------------------------------------------

// Phases are compared modulo 2 pi: the prototypes' arguments and the sections'
// arctangents may lie a turn apart.
double phaseDistance(double a, double b)
{
    // std::remainder gives a difference in [-pi, pi], so two phases a whole turn apart have a
    // distance of 0.
    return std::fabs(std::remainder(a - b, 2.0 * pi));
}

TEST(FilterSectionGolden, everyKindMatchesItsPrototype)
{
    const auto &rows = golden("section");
    ASSERT_EQ(rows.size(), 16 * 5 * 3 * 6);
    for (const QStringList &row : rows) {
        SCOPED_TRACE(goldenTrace(row));
        FilterSection section;
        section.kind = std::uint8_t(row[0].toInt());
        section.gain = toFloat(row[1]);
        section.q = toFloat(row[2]);
        section.freq = toFloat(row[3]);
        section.f0 = toFloat(row[4]);
        ASSERT_TRUE(calcFilterSection(section));
        // Level must be within 1e-3 and phase within 1e-5 rad after the 2 pi fold.
        EXPECT_NEAR(section.level, row[5].toDouble(), 1e-3);
        EXPECT_LE(phaseDistance(section.phase, row[6].toDouble()), 1e-5) << section.phase;
    }
}

// x is the frequency as a multiple of f0, which the test fixes at 1000 Hz.
struct QuotedSection
{
    const char *name;
    std::uint8_t kind;
    float gain;
    float q;
    float x;
    float level;
    float phase;
};

// Lets gtest print the row's name in failure messages, not its raw bytes.
void PrintTo(const QuotedSection &row, std::ostream *os)
{
    *os << row.name;
}

class FilterSectionQuoted : public testing::TestWithParam<QuotedSection>
{
};

TEST_P(FilterSectionQuoted, givesTheQuotedValueExactly)
{
    const QuotedSection &row = GetParam();
    FilterSection section;
    section.kind = row.kind;
    section.f0 = 1000.0f;
    section.freq = row.x * 1000.0f;
    section.gain = row.gain;
    section.q = row.q;
    ASSERT_TRUE(calcFilterSection(section));
    EXPECT_EQ(section.level, row.level);
    EXPECT_EQ(section.phase, row.phase);
}

// Rounded to float once, so the expected corner phases match a float result bit for bit.
constexpr float halfPi = float(pi / 2);

INSTANTIATE_TEST_SUITE_P(Sections, FilterSectionQuoted,
    testing::Values(QuotedSection{"peakingWithoutGainAtTheCentre", 1, 0.0f, 1.0f, 1.0f, 0, 0},
        QuotedSection{"peakingWithoutGainBelow", 1, 0.0f, 1.0f, 0.3f, 0, 0},
        QuotedSection{"peakingWithoutGainAbove", 1, 0.0f, 4.0f, 7.0f, 0, 0},
        QuotedSection{"shelfWithoutGain", 8, 0.0f, 1.0f, 0.3f, 0, 0},
        QuotedSection{"highPassAtTheCorner", 3, 0.0f, 1.0f, 1.0f, 0, halfPi},
        QuotedSection{"lowPassAtTheCorner", 5, 0.0f, 1.0f, 1.0f, 0, -halfPi},
        QuotedSection{"bandPassAtTheCentre", 6, 0.0f, 2.0f, 1.0f, 0, 0},
        QuotedSection{"notchAtTheCentre", 7, 0.0f, 4.0f, 1.0f, -50.0f, -halfPi},
        QuotedSection{"allPassAtTheCentre", 13, 0.0f, 1.0f, 1.0f, 0, -2.0f * halfPi},
        QuotedSection{"flat", 0, 6.0f, 1.0f, 3.0f, 0, 0}),
    [](const testing::TestParamInfo<QuotedSection> &info) { return info.param.name; });

TEST(FilterSection, boostsAtTheCentreAndShelvesAtTheirEnds)
{
    // Aggregate order is kind, f0, freq, gain, q, level, phase: a peaking section at its own
    // centre, 6 dB and q 4.
    FilterSection peak{1, 1000.0f, 1000.0f, 6.0f, 4.0f, 0, 0};
    ASSERT_TRUE(calcFilterSection(peak));
    EXPECT_FLOAT_EQ(peak.level, 6.0f);
    EXPECT_EQ(peak.phase, 0.0f);

    // With freq far below f0 the shelf gives its full 12 dB; far above it, 0 dB.
    FilterSection shelf{8, 1000.0f, 0.001f, 12.0f, 0, 0, 0};
    ASSERT_TRUE(calcFilterSection(shelf));
    EXPECT_NEAR(shelf.level, 12.0f, 1e-4);
    shelf.freq = 1e7f;
    ASSERT_TRUE(calcFilterSection(shelf));
    EXPECT_NEAR(shelf.level, 0.0f, 1e-4);
}

TEST(FilterSection, aDelayOfOneMillisecondTurnsAFullCircleAtOneKilohertz)
{
    // For kind 15, f0 holds the delay in ms: the phase is -2 pi times 1000 Hz times 0.001 s, a
    // full turn. Level and phase start at 5 to show that both are written.
    FilterSection delay{15, 1.0f, 1000.0f, 0, 0, 5.0f, 5.0f};
    ASSERT_TRUE(calcFilterSection(delay));
    EXPECT_EQ(delay.level, 0.0f);
    EXPECT_FLOAT_EQ(delay.phase, float(-2.0 * pi));
    delay.f0 = 0.0f; // no delay, no phase: the delay divides by nothing
    ASSERT_TRUE(calcFilterSection(delay));
    EXPECT_EQ(delay.phase, 0.0f);
}

struct RefusedSection
{
    const char *name;
    FilterSection section;
};

void PrintTo(const RefusedSection &row, std::ostream *os)
{
    *os << row.name;
}

class FilterSectionRefused : public testing::TestWithParam<RefusedSection>
{
};

// The record is left as it was, down to the results it held.
TEST_P(FilterSectionRefused, leavesTheRecordUnchanged)
{
    FilterSection section = GetParam().section;
    // Level 11 and phase 22 are sentinels that a refused call must leave in place.
    const FilterSection before = section;
    EXPECT_FALSE(calcFilterSection(section));
    EXPECT_EQ(section.kind, before.kind);
    EXPECT_EQ(section.level, 11.0f);
    EXPECT_EQ(section.phase, 22.0f);
}

// Refused: kinds beyond 15; q of zero or below; f0 of zero or below; NaN in any input; an infinite
// delay. Also refused: inputs whose product (3e38 times 3e38) or ratio (3e38 over 1e-30) exceeds
// the float range.
INSTANTIATE_TEST_SUITE_P(Sections, FilterSectionRefused,
    testing::Values(RefusedSection{"kind16", {16, 1000, 500, 6, 1, 11, 22}},
        RefusedSection{"kind255", {255, 1000, 500, 6, 1, 11, 22}},
        RefusedSection{"peakingQZero", {1, 1000, 500, 6, 0, 11, 22}},
        RefusedSection{"highPassQNegative", {3, 1000, 500, 0, -1, 11, 22}},
        RefusedSection{"shelfF0Zero", {8, 0, 500, 6, 1, 11, 22}},
        RefusedSection{"lowPassF0Negative", {4, -1, 500, 0, 1, 11, 22}},
        RefusedSection{"nanFrequency", {2, 1000, nan, 0, 1, 11, 22}},
        RefusedSection{"nanGain", {1, 1000, 500, nan, 1, 11, 22}},
        RefusedSection{"nanQ", {13, 1000, 500, 0, nan, 11, 22}},
        RefusedSection{"nanF0", {0, nan, 500, 0, 1, 11, 22}},
        RefusedSection{
            "infiniteDelay", {15, std::numeric_limits<float>::infinity(), 5, 0, 0, 11, 22}},
        RefusedSection{"delayBeyondSinglePrecision", {15, 3e38f, 3e38f, 0, 0, 11, 22}},
        RefusedSection{"ratioBeyondSinglePrecision", {3, 1e-30f, 3e38f, 0, 1, 11, 22}}),
    [](const testing::TestParamInfo<RefusedSection> &info) { return info.param.name; });

} // namespace
