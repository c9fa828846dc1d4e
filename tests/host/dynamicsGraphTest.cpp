// The static transfer curves of compressors, gates and duckers: the quoted
// texts, the closed-form curve of graphs.golden, and the inputs that have no
// curve of their own (ratios below 1:1, negative knees, unknown modes).

#include "CompressorGraph.h"
#include "GateGraph.h"
#include "goldenTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// The units follow from the quoted rows: threshold in dB, ratio in tenths (40 is 4:1), and gain in
// hundredths of a dB (600 adds 6.0).
struct CompressorSettings
{
    int threshold;
    int ratio; // tenths, or the maximum
    int knee;
    int gain;
};

// ratioMax is stored as CompressorGraph::infiniteRatio; ratioMin of 10 is 1:1.
constexpr int ratioMax = 200;
constexpr int ratioMin = 10;

void configure(CompressorGraph &graph, const CompressorSettings &s)
{
    bool changed = false;
    graph.setThreshold(changed, s.threshold, 0);
    // setRatio is the only setter that can refuse its range, so it alone is asserted.
    ASSERT_TRUE(graph.setRatio(changed, s.ratio, ratioMax, ratioMin, 0));
    graph.setKnee(changed, s.knee, 0);
    graph.setGain(changed, s.gain, 0);
}

QString textOf(BaseGraph &graph)
{
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    // calculate builds the points that getGraphText then reads.
    EXPECT_TRUE(graph.calculate());
    EXPECT_TRUE(graph.getGraphText(text, enable, visible, lock));
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(visible, 1);
    return text;
}

struct QuotedCompressor
{
    CompressorSettings settings;
    const char *text;
};

class CompressorQuoted : public testing::TestWithParam<QuotedCompressor>
{
};

TEST_P(CompressorQuoted, rendersTheQuotedText)
{
    CompressorGraph graph;
    configure(graph, GetParam().settings);
    EXPECT_EQ(textOf(graph).toStdString(), GetParam().text);
}

// The frame's x 0 to 98 is -80 to 18 dB. At threshold -20 (x 60) and 4:1, input 18 gives -20 +
// 38/4 = -10.5, which is y 69.5. At the maximum ratio the output stays at the threshold: -10, y
// 70. Gain 300 lifts both ends by 3.
INSTANTIATE_TEST_SUITE_P(Curves, CompressorQuoted,
    testing::Values(QuotedCompressor{{-20, 40, 0, 0}, "xMAX:98/yMAX:98/0:0/60:60/98:69.5"},
        QuotedCompressor{{-10, ratioMax, 0, 0}, "xMAX:98/yMAX:98/0:0/70:70/98:70"},
        QuotedCompressor{{-20, 40, 1, 0},
            "xMAX:98/yMAX:98/0:0/58:58/59:58.9062/60:59.625/61:60.1562/62:60.5/98:69.5"},
        // a hard knee at the top of the frame never bends
        QuotedCompressor{{18, 40, 0, 0}, "xMAX:98/yMAX:98/0:0/98:98"},
        QuotedCompressor{{30, 40, 0, 300}, "xMAX:98/yMAX:98/0:3/98:101"}));

// Below the knee x + G, above it T + (x - T)/R + G, the quadratic inside,
// written by graphsGolden.py; every drawn point lies on it.
TEST(CompressorGraphGolden, everyPointLiesOnTheClosedFormCurve)
{
    static const GoldenRows rows = readGoldenTable(QStringLiteral("graphs.golden"));
    const auto &points = goldenRowsOf(rows, "compressor");
    ASSERT_FALSE(points.isEmpty());
    // The key is "threshold ratio knee gain" from the row's first four fields; field 4 is the
    // input in dB and field 5 the expected output.
    QHash<QString, QHash<int, double>> curves; // settings -> x -> y
    for (const QStringList &row : points)
        curves[row.mid(0, 4).join(QLatin1Char(' '))][row[4].toInt()] = row[5].toDouble();
    for (auto it = curves.cbegin(); it != curves.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QStringList s = it.key().split(QLatin1Char(' '));
        CompressorGraph graph;
        configure(graph, {s[0].toInt(), s[1].toInt(), s[2].toInt(), s[3].toInt()});
        // 99 inputs: every whole dB from -80 to 18.
        ASSERT_EQ(it->size(), 99);
        for (int x = -80; x <= 18; ++x)
            EXPECT_NEAR(graph.compressorLevel(float(x)), it->value(x), 1e-3) << x;
        const QStringList drawn = textOf(graph).split(QLatin1Char('/')).mid(2);
        ASSERT_GE(drawn.size(), 2);
        EXPECT_EQ(drawn.first().section(QLatin1Char(':'), 0, 0), "0");
        EXPECT_EQ(drawn.last().section(QLatin1Char(':'), 0, 0), "98");
        for (const QString &point : drawn) {
            // The drawn x and y are offset by 80 from dB.
            const int x = point.section(QLatin1Char(':'), 0, 0).toInt() - 80;
            const double y = point.section(QLatin1Char(':'), 1, 1).toDouble() - 80.0;
            EXPECT_NEAR(y, it->value(x), 1e-3) << point.toStdString();
        }
    }
}

TEST(CompressorGraph, makeUpGainRaisesEveryPointBySixDecibels)
{
    for (const int knee : {0, 1, 3}) {
        SCOPED_TRACE(knee);
        CompressorGraph flat;
        CompressorGraph raised;
        configure(flat, {-30, 60, knee, 0});
        configure(raised, {-30, 60, knee, 600});
        flat.calculate();
        raised.calculate();
        QString a;
        QString b;
        flat.getPoints(a);
        raised.getPoints(b);
        // getPoints starts with "/", so the empty first part is dropped.
        const QStringList low = a.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QStringList high = b.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        ASSERT_EQ(low.size(), high.size());
        for (int i = 0; i < low.size(); ++i) {
            EXPECT_EQ(
                low[i].section(QLatin1Char(':'), 0, 0), high[i].section(QLatin1Char(':'), 0, 0));
            EXPECT_NEAR(high[i].section(QLatin1Char(':'), 1, 1).toDouble(),
                low[i].section(QLatin1Char(':'), 1, 1).toDouble() + 6.0, 1e-3);
        }
    }
}

TEST(CompressorGraph, ratioBelowOneToOneIsDrawnAsTheStraightLine)
{
    // Ratios at or below 1:1 give the straight line shifted by the 1.5 dB gain, including 0, which
    // would otherwise be a division by zero.
    for (const int ratio : {0, -5, 5, 10}) {
        SCOPED_TRACE(ratio);
        CompressorGraph graph;
        configure(graph, {-20, ratio, 2, 150});
        EXPECT_EQ(graph.ratio(), ratio); // stored as given
        const QString text = textOf(graph);
        EXPECT_EQ(text.toStdString(), "xMAX:98/yMAX:98/0:1.5/98:99.5");
        EXPECT_FALSE(text.contains("nan") || text.contains("inf"));
    }
}

TEST(CompressorGraph, negativeKneeIsAHardKnee)
{
    CompressorGraph graph;
    configure(graph, {-20, 40, -3, 0});
    // This is the same text as the hard-knee -20, 4:1 row above.
    EXPECT_EQ(textOf(graph).toStdString(), "xMAX:98/yMAX:98/0:0/60:60/98:69.5");
}

TEST(CompressorGraph, setRatioRefusesARangeWithoutWidthAndMarksTheMaximumInfinite)
{
    CompressorGraph graph;
    bool changed = false;
    ASSERT_TRUE(graph.setRatio(changed, 40, ratioMax, ratioMin, 0));
    changed = true;
    // A range with max equal to min, or max below min, is refused and the stored ratio stays at
    // 40.
    EXPECT_FALSE(graph.setRatio(changed, 80, 50, 50, 0));
    EXPECT_FALSE(graph.setRatio(changed, 80, 40, 50, 0));
    EXPECT_EQ(graph.ratio(), 40);
    // A ratio equal to the maximum is stored as infiniteRatio.
    EXPECT_TRUE(graph.setRatio(changed, ratioMax, ratioMax, ratioMin, 0));
    EXPECT_TRUE(changed);
    EXPECT_EQ(graph.ratio(), CompressorGraph::infiniteRatio);
}

// changed follows the value and the extension bits, for every setter.
TEST(CompressorGraph, settersReportAChangeOfValueOrBits)
{
    using Setter = bool (*)(CompressorGraph &, bool &, int, int);
    // Capture-less lambdas convert to the plain function pointer type Setter.
    const Setter setters[] = {
        [](CompressorGraph &g, bool &c, int v, int b) { return g.setThreshold(c, v, b); },
        [](CompressorGraph &g, bool &c, int v, int b) { return g.setRatio(c, v, 200, 10, b); },
        [](CompressorGraph &g, bool &c, int v, int b) { return g.setKnee(c, v, b); },
        [](CompressorGraph &g, bool &c, int v, int b) { return g.setGain(c, v, b); },
    };
    for (std::size_t i = 0; i < std::size(setters); ++i) {
        SCOPED_TRACE(i);
        CompressorGraph graph;
        bool changed = false;
        EXPECT_TRUE(setters[i](graph, changed, 30, 0));
        EXPECT_TRUE(changed);
        EXPECT_TRUE(setters[i](graph, changed, 30, 0));
        EXPECT_FALSE(changed);
        // Same value, new extension bits: still a change.
        EXPECT_TRUE(setters[i](graph, changed, 30, 0x1000));
        EXPECT_TRUE(changed);
    }
}

TEST(CompressorGraph, lockWalksThresholdRatioKneeAndGain)
{
    CompressorGraph graph;
    bool changed = false;
    // Starting at 7 shows that getLock writes 0 itself.
    int lock = 7;
    EXPECT_TRUE(graph.getLock(lock));
    EXPECT_EQ(lock, 0);
    // Bits 0x1000 on the gain give lock 1; bits 0x2000 on the threshold give 2.
    graph.setGain(changed, 0, 0x1000);
    graph.getLock(lock);
    EXPECT_EQ(lock, 1);
    graph.setThreshold(changed, 0, 0x2000);
    graph.getLock(lock);
    EXPECT_EQ(lock, 2);
}

TEST(CompressorGraph, isRenderedAndDeletedThroughTheBase)
{
    // The defaults draw the straight line, reached through the BaseGraph interface and deleted
    // through it as well.
    std::unique_ptr<BaseGraph> graph = std::make_unique<CompressorGraph>();
    EXPECT_EQ(textOf(*graph).toStdString(), "xMAX:98/yMAX:98/0:0/98:98");
}

// ---- gates and duckers ---------------------------------------------------------

struct GateRow
{
    int mode;
    int threshold;
    int range;
    const char *text;
};

class GateQuoted : public testing::TestWithParam<GateRow>
{
};

TEST_P(GateQuoted, rendersItsPointsExactly)
{
    GateGraph graph;
    bool changed = false;
    EXPECT_TRUE(graph.setMode(GetParam().mode));
    graph.setThreshold(changed, GetParam().threshold, 0);
    graph.setRange(changed, GetParam().range, 0);
    EXPECT_EQ(textOf(graph).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Curves, GateQuoted,
    testing::Values(GateRow{0, -40, -20, "xMAX:98/yMAX:98/0:-20/40:20/40:40/98:98"},
        GateRow{1, -30, -10, "xMAX:98/yMAX:98/0:0/50:50/50:40/98:88"},
        GateRow{0, -40, 0, "xMAX:98/yMAX:98/0:0/98:98"},
        GateRow{1, -30, 0, "xMAX:98/yMAX:98/0:0/98:98"},
        GateRow{0, 30, -80, "xMAX:98/yMAX:98/0:-80/110:30/110:110/98:18"},
        // sums of stored values that do not fit 32 bits are held at the limit
        GateRow{
            0, 0, -2147483647 - 1, "xMAX:98/yMAX:98/0:-2147483568/80:-2147483568/80:80/98:98"}));

TEST(GateGraphGolden, gatesAndDuckersRenderTheReferenceTextExactly)
{
    static const GoldenRows rows = readGoldenTable(QStringLiteral("graphs.golden"));
    const auto &gates = goldenRowsOf(rows, "gate");
    ASSERT_FALSE(gates.isEmpty());
    for (const QStringList &row : gates) {
        SCOPED_TRACE(goldenTrace(row));
        GateGraph graph;
        bool changed = false;
        // Rows hold the mode, threshold, range and expected text.
        graph.setMode(row[0].toInt());
        graph.setThreshold(changed, row[1].toInt(), 0);
        graph.setRange(changed, row[2].toInt(), 0);
        EXPECT_EQ(textOf(graph), row[3]);
        // A zero range draws the two-point straight line; any other range draws the four-point
        // curve.
        EXPECT_EQ(graph.pointCount(), row[2] == "0" ? 2 : 4);
    }
}

TEST(GateGraph, anUnknownModeFailsAndKeepsThePreviousCurve)
{
    GateGraph graph;
    bool changed = false;
    graph.setThreshold(changed, -40, 0);
    graph.setRange(changed, -20, 0);
    ASSERT_EQ(textOf(graph).toStdString(), "xMAX:98/yMAX:98/0:-20/40:20/40:40/98:98");
    for (const int mode : {2, -1}) {
        // Modes 2 and -1 are unknown. A zero range would draw a straight line, but calculate
        // fails, so the points from the first curve remain.
        graph.setMode(mode);
        graph.setRange(changed, 0, 0);
        int y = 0;
        EXPECT_FALSE(graph.gateLevel(0, y));
        EXPECT_FALSE(graph.calculate());
        QString text;
        // getPoints still returns the last curve that was calculated.
        EXPECT_TRUE(graph.getPoints(text));
        EXPECT_EQ(text.toStdString(), "/0:-20/40:20/40:40/98:98");
    }
}

TEST(GateGraph, settersReportChangesAndLockWalksThresholdThenRange)
{
    GateGraph graph;
    bool changed = false;
    EXPECT_TRUE(graph.setThreshold(changed, -40, 0));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(graph.setThreshold(changed, -40, 0));
    EXPECT_FALSE(changed);
    // The value is unchanged from the default here, so only the bits mark this as changed.
    EXPECT_TRUE(graph.setRange(changed, 0, 0x1000));
    EXPECT_TRUE(changed);
    int lock = 0;
    EXPECT_TRUE(graph.getLock(lock));
    EXPECT_EQ(lock, 1);
    graph.setThreshold(changed, -40, 0x2000);
    graph.getLock(lock);
    EXPECT_EQ(lock, 2);
}

} // namespace
