// The level and phase of crossover ways: every filter of every type code
// against graphs.golden (written from the textbook alignments), the quoted
// values, how ways are summed, and the inputs that build no filter.

#include "CrossOverGraph.h"
#include "CrossOverPhaseGraph.h"
#include "goldenTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// Number of points every graph here is built with; the frame test shows the level graph's x axis
// running 0..627 and the phase graph's height being this same 628 with its zero at 314.
constexpr int points = 628;

// One way's eight setter inputs. The defaults (both types 0 at 1000 Hz, no polarity, no gain) draw
// a flat line, as the flat-gain test shows.
struct WaySettings
{
    int hpfType = 0;
    int hpfFreq = 1000; // hertz
    int hpfShape = 0;
    int lpfType = 0;
    int lpfFreq = 1000;
    int lpfShape = 0;
    int polarity = 0;
    int gain = 0; // hundredths of a dB
};

// Pushes every field into the given way with lock 0. The ASSERT_TRUEs are fatal only to this void
// helper, so a refused setter records a failure and returns here while the calling test runs on.
void configure(CrossOverGraph &graph, int way, const WaySettings &s)
{
    bool changed = false;
    ASSERT_TRUE(graph.setHpfType(changed, s.hpfType, 0, way));
    ASSERT_TRUE(graph.setHpfFreq(changed, s.hpfFreq, 0, way));
    ASSERT_TRUE(graph.setHpfShape(changed, s.hpfShape, 0, way));
    ASSERT_TRUE(graph.setLpfType(changed, s.lpfType, 0, way));
    ASSERT_TRUE(graph.setLpfFreq(changed, s.lpfFreq, 0, way));
    ASSERT_TRUE(graph.setLpfShape(changed, s.lpfShape, 0, way));
    ASSERT_TRUE(graph.setPolarity(changed, s.polarity, 0, way));
    ASSERT_TRUE(graph.setWayGain(changed, s.gain, 0, way));
}

// The way's curve as its graph text gives it (y above the axis bottom).
QList<int> wayYs(CrossOverGraph &graph, int way)
{
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    EXPECT_TRUE(graph.getWayGraphText(text, enable, visible, lock, way));
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(visible, 1);
    QList<int> ys;
    // The text's first two sections are the xMAX and yMAX headers; mid(2) leaves the "x:y" points,
    // and section 1 of each is its y.
    for (const QString &point : text.split(QLatin1Char('/')).mid(2))
        ys.append(point.section(QLatin1Char(':'), 1, 1).toInt());
    return ys;
}

// Sums the way's curves before reading them; wayYs alone returns what the way last stored, which
// the unbuildable-filter test relies on.
QList<int> drawnWay(CrossOverGraph &graph, int way)
{
    EXPECT_TRUE(graph.sumCurves(way));
    return wayYs(graph, way);
}

TEST(CrossOverGraph, framesOfTheLevelAndPhaseGraphs)
{
    // Level graph from 20 dB to -40 dB in tenths: yMAX is (20 - -40) * 10 = 600 and 0 dB sits 400
    // above the bottom, the 400 that later tests add to their expected tenths.
    CrossOverGraph level(2, points, 20, -40);
    // Phase graph from 180 to -180: the frame is 628 high with its zero line at 314.
    CrossOverPhaseGraph phase(2, points, 180, -180);
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    ASSERT_TRUE(level.calculate());
    ASSERT_TRUE(level.getWayGraphText(text, enable, visible, lock, 0));
    EXPECT_TRUE(text.startsWith("xMAX:627/yMAX:600/0:400/1:400/"));
    ASSERT_TRUE(phase.calculate());
    ASSERT_TRUE(phase.getWayGraphText(text, enable, visible, lock, 1));
    EXPECT_TRUE(text.startsWith("xMAX:627/yMAX:628/0:314/1:314/"));
    // Two headers and 628 points are joined by '/' with none trailing, so 1 + points separators.
    EXPECT_EQ(text.count(QLatin1Char('/')), 1 + points);
}

TEST(CrossOverGraph, bothFiltersNoneDrawTheGainFlat)
{
    CrossOverGraph graph(1, points, 20, -40);
    WaySettings s;
    // -250 hundredths is -25 tenths, drawn at 400 - 25 = 375 at every point.
    s.gain = -250;
    configure(graph, 0, s);
    for (const int y : drawnWay(graph, 0))
        ASSERT_EQ(y, 375); // -25 tenths above -400
}

// A low-pass code and shape with its expected level, in tenths of a dB, at its own frequency.
struct QuotedLowPass
{
    int type;
    int shape;
    int tenths; // at the crossover frequency
};

class CrossOverQuoted : public testing::TestWithParam<QuotedLowPass>
{
};

// The setters take whole hertz: a grid frequency that is one.
int wholeHertzGridIndex()
{
    const FrequencyGrid grid(points);
    int at = 300;
    while (grid.at(at) % 10 != 0)
        ++at;
    return at;
}

TEST_P(CrossOverQuoted, lowPassAtItsGridFrequency)
{
    const int at = wholeHertzGridIndex();
    CrossOverGraph graph(1, points, 20, -40);
    WaySettings s;
    s.lpfType = GetParam().type;
    s.lpfShape = GetParam().shape;
    s.lpfFreq = FrequencyGrid(points).at(at) / 10;
    configure(graph, 0, s);
    // Expected y is the 0 dB line plus the quoted tenths, e.g. code 10: 400 - 30 = 370.
    EXPECT_EQ(drawnWay(graph, 0)[at], 400 + GetParam().tenths);
}

// Code 9 with shape -6 and -3 matches fixed codes 12 and 10 in the next test, so it quotes the
// same -60 and -30.
INSTANTIATE_TEST_SUITE_P(Codes, CrossOverQuoted,
    testing::Values(QuotedLowPass{10, 0, -30}, QuotedLowPass{12, 0, -60}, QuotedLowPass{9, -6, -60},
        QuotedLowPass{9, -3, -30}));

// A variable type selects the Q table's column from its shape.
TEST(CrossOverGraph, variableCodesEqualTheirFixedAlignments)
{
    // Each row: a variable code, the shape chosen for it, and the fixed code it must equal.
    const struct
    {
        int variable;
        int shape;
        int fixed;
    } rows[] = {{9, -6, 12}, {9, -3, 10}, {2, -6, 5}, {2, -3, 3}, {16, -6, 19}, {16, -3, 17},
        {6, -3, 7}, {13, -3, 14}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.variable);
        // Both graph kinds are driven through the base-class pointer so one body checks level and
        // phase alike.
        for (const bool phase : {false, true}) {
            std::unique_ptr<CrossOverGraph> a;
            std::unique_ptr<CrossOverGraph> b;
            if (phase) {
                a = std::make_unique<CrossOverPhaseGraph>(1, points, 180, -180);
                b = std::make_unique<CrossOverPhaseGraph>(1, points, 180, -180);
            } else {
                a = std::make_unique<CrossOverGraph>(1, points, 20, -40);
                b = std::make_unique<CrossOverGraph>(1, points, 20, -40);
            }
            WaySettings s;
            s.hpfType = row.variable;
            s.hpfShape = row.shape;
            s.hpfFreq = 300;
            s.lpfType = row.variable;
            s.lpfShape = row.shape;
            s.lpfFreq = 4000;
            configure(*a, 0, s);
            s.hpfType = row.fixed;
            s.lpfType = row.fixed;
            // Shapes unlike the variable row's own, so a match shows the fixed code does not read
            // them.
            s.hpfShape = 5; // ignored by a fixed code
            s.lpfShape = -5;
            configure(*b, 0, s);
            EXPECT_EQ(drawnWay(*a, 0), drawnWay(*b, 0)) << phase;
        }
    }
}

TEST(CrossOverGraph, frequenciesAreLimitedToTheGrid)
{
    const struct
    {
        int hz;
        int same;
    } rows[] = {{10, 20}, {-5, 20}, {30000, 20000}, {2147483647, 20000}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.hz);
        CrossOverGraph a(1, points, 20, -40);
        CrossOverGraph b(1, points, 20, -40);
        WaySettings s;
        s.hpfType = 10;
        s.lpfType = 10;
        s.hpfFreq = row.hz;
        s.lpfFreq = row.hz;
        configure(a, 0, s);
        s.hpfFreq = row.same;
        s.lpfFreq = row.same;
        configure(b, 0, s);
        EXPECT_EQ(drawnWay(a, 0), drawnWay(b, 0));
    }
}

// With several ways the top one reaches the end of the band: high-pass only.
TEST(CrossOverGraph, theTopWayOfSeveralHasNoLowPass)
{
    for (const bool phase : {false, true}) {
        SCOPED_TRACE(phase);
        std::unique_ptr<CrossOverGraph> three;
        std::unique_ptr<CrossOverGraph> alone;
        std::unique_ptr<CrossOverGraph> withoutLowPass;
        if (phase) {
            three = std::make_unique<CrossOverPhaseGraph>(3, points, 180, -180);
            alone = std::make_unique<CrossOverPhaseGraph>(1, points, 180, -180);
            withoutLowPass = std::make_unique<CrossOverPhaseGraph>(1, points, 180, -180);
        } else {
            three = std::make_unique<CrossOverGraph>(3, points, 20, -40);
            alone = std::make_unique<CrossOverGraph>(1, points, 20, -40);
            withoutLowPass = std::make_unique<CrossOverGraph>(1, points, 20, -40);
        }
        // High-pass code 12 at 2000 Hz, low-pass code 12 at 500 Hz, shapes 0, normal polarity,
        // gain 300 hundredths.
        WaySettings s{12, 2000, 0, 12, 500, 0, 0, 300};
        configure(*three, 2, s);
        configure(*alone, 0, s); // one way: high-pass and low-pass
        const QList<int> top = drawnWay(*three, 2);
        const QList<int> both = drawnWay(*alone, 0);
        s.lpfType = 0;
        configure(*withoutLowPass, 0, s);
        EXPECT_EQ(top, drawnWay(*withoutLowPass, 0));
        // The single way differs from the top way, so it does apply its low-pass.
        EXPECT_NE(top, both);
        // a lower way of several keeps both of its filters
        configure(*three, 1, {12, 2000, 0, 12, 500, 0, 0, 300});
        EXPECT_EQ(drawnWay(*three, 1), both);
    }
}

TEST(CrossOverPhaseGraph, polarityTurnsTheWayByHalfACircleBeforeRounding)
{
    CrossOverPhaseGraph normal(1, points, 180, -180);
    CrossOverPhaseGraph inverted(1, points, 180, -180);
    // A band from a 100 Hz high-pass to a 5000 Hz low-pass, both code 10.
    WaySettings s{10, 100, 0, 10, 5000, 0, 0, 0};
    configure(normal, 0, s);
    s.polarity = 1;
    configure(inverted, 0, s);
    const QList<int> a = drawnWay(normal, 0);
    const QList<int> b = drawnWay(inverted, 0);
    ASSERT_EQ(a.size(), points);
    for (int i = 0; i < points; ++i)
        EXPECT_NEAR(b[i] - a[i], 314, 1) << i; // 314.15926 rounded with the sum
    CrossOverPhaseGraph flat(1, points, 180, -180);
    // No filters and inverted polarity: zero phase moved up by 314 from the 314 zero line, 628,
    // the top of the frame.
    configure(flat, 0, {0, 1000, 0, 0, 1000, 0, 1, 0});
    for (const int y : drawnWay(flat, 0))
        ASSERT_EQ(y, 314 + 314);
}

TEST(CrossOverGraph, wayGainIsTruncatedToTenthsOfADecibel)
{
    CrossOverGraph graph(1, points, 20, -40);
    WaySettings s;
    // Hundredths are truncated toward zero: -259 gives -25, 259 gives 25 and 9 gives 0.
    for (const auto &[hundredths, tenths] :
        {std::pair{-250, -25}, {-259, -25}, {259, 25}, {9, 0}}) {
        s.gain = hundredths;
        configure(graph, 0, s);
        EXPECT_EQ(drawnWay(graph, 0).first(), 400 + tenths) << hundredths;
    }
}

// An unbuildable filter fails its way and leaves its curve as it was,
// instead of drawing what another way left in the working curves.
TEST(CrossOverGraph, anUnbuildableFilterFailsAndKeepsTheWaysCurve)
{
    // Each row spoils an otherwise buildable way so that building its filter fails.
    const struct
    {
        const char *name;
        std::function<void(WaySettings &)> spoil;
    } rows[] = {{"high-pass code 20", [](WaySettings &s) { s.hpfType = 20; }},
        {"low-pass code 20", [](WaySettings &s) { s.lpfType = 20; }},
        {"code 256 wraps to none in 8 bits", [](WaySettings &s) { s.lpfType = 256; }},
        {"negative code", [](WaySettings &s) { s.hpfType = -1; }},
        {"shape 7", [](WaySettings &s) { s.lpfType = 9, s.lpfShape = 7; }},
        {"shape -7", [](WaySettings &s) { s.hpfType = 2, s.hpfShape = -7; }},
        {"shape 250 is column 0 in 8 bits",
            [](WaySettings &s) { s.hpfType = 2, s.hpfShape = 250; }}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool phase : {false, true}) {
            std::unique_ptr<CrossOverGraph> graph;
            if (phase)
                graph = std::make_unique<CrossOverPhaseGraph>(3, points, 180, -180);
            else
                graph = std::make_unique<CrossOverGraph>(3, points, 20, -40);
            // Way 1 is first drawn flat at -1 dB, then way 0 is drawn with different filters,
            // polarity and gain, so the working curves no longer hold way 1's.
            configure(*graph, 1, {0, 1000, 0, 0, 1000, 0, 0, -100});
            const QList<int> before = drawnWay(*graph, 1);
            configure(*graph, 0, {19, 100, 0, 17, 800, 0, 1, 600});
            drawnWay(*graph, 0);
            WaySettings spoilt{3, 500, 0, 3, 3000, 0, 0, 0};
            row.spoil(spoilt);
            configure(*graph, 1, spoilt);
            EXPECT_FALSE(graph->sumCurves(1));
            // calculate also fails while one of its ways cannot be built.
            EXPECT_FALSE(graph->calculate());
            EXPECT_EQ(wayYs(*graph, 1), before);
        }
    }
}

TEST(CrossOverGraph, calcCurveRefusesCodesAboveNineteenAndColumnsAboveTwelve)
{
    CrossOverGraph graph(1, points, 20, -40);
    // Code 20 and column 7 are refused, while shape -6 passed as its 8-bit value 250 is accepted.
    EXPECT_FALSE(graph.calcCurve(1, 20, 0, 10000, 1));
    EXPECT_FALSE(graph.calcCurve(0, 9, 7, 10000, 1));
    EXPECT_TRUE(graph.calcCurve(0, 9, std::uint8_t(-6), 10000, 1));
    CrossoverFilter filter;
    EXPECT_FALSE(makeCrossoverFilter(0, 20, 0, 1000.0f, filter));
    ASSERT_TRUE(makeCrossoverFilter(1, 16, std::uint8_t(-6), 1000.0f, filter));
    // Code 16 with shape -6 builds a sixth-order filter from column 0.
    EXPECT_EQ(filter.column, 0);
    EXPECT_EQ(filter.order, 6);
    filter.freq = 1000.0f;
    CrossoverFilter refused = filter;
    refused.column = 13;
    EXPECT_FALSE(calcCrossoverFilter(refused));
    // A refused filter leaves its level at 0.
    EXPECT_EQ(refused.level, 0.0f);
    refused = filter;
    refused.order = 7;
    EXPECT_FALSE(calcCrossoverFilter(refused));
    refused = filter;
    refused.family = 2;
    EXPECT_FALSE(calcCrossoverFilter(refused));
    ASSERT_TRUE(calcCrossoverFilter(filter));
    // The unspoilt copy builds and is -6.02 dB at its own frequency.
    EXPECT_NEAR(filter.level, -6.02, 0.01); // Linkwitz-Riley at its frequency
}

TEST(CrossOverGraph, waysOutsideOneToSixAreRefused)
{
    for (const int ways : {0, 7, -3}) {
        SCOPED_TRACE(ways);
        // A way count outside 1..6 leaves the graph with no ways, so every per-way call fails for
        // every index tried.
        CrossOverPhaseGraph graph(ways, points, 180, -180);
        bool changed = false;
        QString text;
        int enable = 0;
        int visible = 0;
        int lock = 0;
        EXPECT_EQ(graph.ways(), 0);
        for (const int way : {-1, 0, 6}) {
            EXPECT_FALSE(graph.setHpfType(changed, 3, 0, way));
            EXPECT_FALSE(graph.setHpfFreq(changed, 100, 0, way));
            EXPECT_FALSE(graph.setHpfShape(changed, 0, 0, way));
            EXPECT_FALSE(graph.setLpfType(changed, 3, 0, way));
            EXPECT_FALSE(graph.setLpfFreq(changed, 100, 0, way));
            EXPECT_FALSE(graph.setLpfShape(changed, 0, 0, way));
            EXPECT_FALSE(graph.setPolarity(changed, 1, 0, way));
            EXPECT_FALSE(graph.setWayGain(changed, 100, 0, way));
            EXPECT_FALSE(graph.sumCurves(way));
            EXPECT_FALSE(graph.getWayPoints(text, way));
            EXPECT_FALSE(graph.getWayGraphText(text, enable, visible, lock, way));
        }
        // None of the failing getters wrote into text.
        EXPECT_TRUE(text.isEmpty());
    }
    // Six ways are accepted, indexed 0..5.
    CrossOverGraph six(6, points, 20, -40);
    bool changed = false;
    EXPECT_TRUE(six.setWayGain(changed, 100, 0, 5));
    EXPECT_FALSE(six.setWayGain(changed, 100, 0, 6));
    EXPECT_TRUE(six.calculate());
}

TEST(CrossOverGraph, settersStoreTheirUnitsAndReportChanges)
{
    CrossOverGraph graph(2, points, 20, -40);
    bool changed = false;
    EXPECT_TRUE(graph.setLpfFreq(changed, 1000, 0, 1));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(graph.setLpfFreq(changed, 1000, 0, 1));
    EXPECT_FALSE(changed);
    // The same frequency with a different lock word still reports a change.
    EXPECT_TRUE(graph.setLpfFreq(changed, 1000, 0x1000, 1));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(graph.setWayGain(changed, 101, 0, 1));
    EXPECT_TRUE(changed);
    // 101 and 109 hundredths both truncate to 10 tenths, so the stored value is unchanged.
    EXPECT_TRUE(graph.setWayGain(changed, 109, 0, 1)); // both 10 tenths
    EXPECT_FALSE(changed);
}

// Lock words set on single ways show in getLock: 0x1000 on way 2 reads 1, then 0x2000 on way 1
// reads 2.
TEST(CrossOverGraph, lockWalksEveryWaysEightBits)
{
    CrossOverGraph graph(3, points, 20, -40);
    bool changed = false;
    int lock = -1;
    EXPECT_TRUE(graph.getLock(lock));
    EXPECT_EQ(lock, 0);
    graph.setWayGain(changed, 0, 0x1000, 2);
    graph.getLock(lock);
    EXPECT_EQ(lock, 1);
    graph.setPolarity(changed, 0, 0x2000, 1);
    graph.getLock(lock);
    EXPECT_EQ(lock, 2);
}

TEST(CrossOverGraph, hasNoCommonGraphText)
{
    CrossOverGraph graph(1, points, 20, -40);
    QString text = QStringLiteral("old");
    int enable = 0;
    int visible = 0;
    int lock = 0;
    // The crossover graph gives only per-way text: the common getter fails and empties the text.
    EXPECT_FALSE(graph.getGraphText(text, enable, visible, lock));
    EXPECT_TRUE(text.isEmpty());
}

// Each filter of every type code, alone in its way (the other filter none),
// against the textbook alignments: level within 1 tenth of a dB, phase within
// 1 hundredth of a radian; Bessel within 2, its factors being rounded.
TEST(CrossOverGraphGolden, everyFilterFollowsItsAlignment)
{
    // Static, so the table is read once however often the test runs.
    static const GoldenRows rows = readGoldenTable(QStringLiteral("graphs.golden"));
    const auto &golden = goldenRowsOf(rows, "xfilter");
    ASSERT_FALSE(golden.isEmpty());
    QString current;
    QList<int> levels;
    QList<int> phases;
    for (const QStringList &row : golden) {
        SCOPED_TRACE(goldenTrace(row));
        // pass type shape hertz family index level phase
        const QString key = row.mid(0, 4).join(QLatin1Char(' '));
        if (key != current) {
            current = key;
            WaySettings s;
            // "1" marks a high-pass; the other filter keeps type 0, none.
            const bool highPass = row[0] == "1";
            (highPass ? s.hpfType : s.lpfType) = row[1].toInt();
            (highPass ? s.hpfShape : s.lpfShape) = row[2].toInt();
            (highPass ? s.hpfFreq : s.lpfFreq) = row[3].toInt();
            CrossOverGraph level(1, points, 20, -40);
            CrossOverPhaseGraph phase(1, points, 180, -180);
            configure(level, 0, s);
            configure(phase, 0, s);
            levels = drawnWay(level, 0);
            phases = drawnWay(phase, 0);
        }
        // Bessel rows allow 2 rather than 1, since their factors are rounded.
        const int tolerance = row[4] == "bessel" ? 2 : 1;
        const int i = row[5].toInt();
        EXPECT_NEAR(levels[i] - 400, row[6].toInt(), tolerance);
        // Adding -314 measures each phase point from the zero line before comparing it with the
        // golden value.
        EXPECT_NEAR(phases[i] + -314, row[7].toInt(), tolerance);
    }
}

} // namespace
