// The phase of each way's delay: whole samples at 48 kHz, -2 pi f t at the
// grid frequencies in whole hertz (graphs.golden), and the quoted points.

#include "DelayPhaseGraph.h"
#include "goldenTable.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The 628 points are drawn at x 0 to 627, as the header checked in wayYs shows, and zero phase
// sits at y 314 (see lessThanHalfASampleIsNoDelay).
constexpr int points = 628;

// The y of every point of a way, as its graph text gives it.
QList<int> wayYs(DelayPhaseGraph &graph, int way, int *enable = nullptr)
{
    // The outputs start at -1, so a call that never writes them fails the checks below instead of
    // passing on a leftover value.
    QString text;
    int on = -1;
    int visible = -1;
    int lock = -1;
    // sumCurves fills the way's points, and getWayGraphText reads them, so it has to run first.
    EXPECT_TRUE(graph.sumCurves(way));
    EXPECT_TRUE(graph.getWayGraphText(text, on, visible, lock, way));
    EXPECT_EQ(visible, 1);
    if (enable)
        *enable = on;
    // The text is "xMAX:627/yMAX:628" followed by one "x:y" part per point; section 1 of each
    // point part is its y.
    const QStringList parts = text.split(QLatin1Char('/'));
    EXPECT_EQ(parts.mid(0, 2).join(QLatin1Char('/')), "xMAX:627/yMAX:628");
    QList<int> ys;
    for (const QString &point : parts.mid(2))
        ys.append(point.section(QLatin1Char(':'), 1, 1).toInt());
    EXPECT_EQ(ys.size(), points);
    return ys;
}

TEST(DelayPhaseGraph, oneMillisecondIsFortyEightSamplesAndFallsFromTheTop)
{
    DelayPhaseGraph graph(2, points, 180, -180);
    bool changed = false;
    // 1000 microseconds is 48 samples at 48 kHz, which reads back as exactly 1.0 ms.
    ASSERT_TRUE(graph.setDelayTime(changed, 1000.0f, 0, 1));
    EXPECT_TRUE(changed);
    EXPECT_FLOAT_EQ(graph.delayTime(1), 1.0f);
    const QList<int> ys = wayYs(graph, 1);
    // -0.12566 rad over 1 ms puts the first grid frequency at 20 Hz: 2 pi x 20 x 0.001 gives
    // 12.566 hundredths, about 13, and 314 - 13 = 301.
    EXPECT_EQ(ys.first(), 301); // -0.12566 rad: -13 hundredths above -314
    // At 20000 Hz: -2 pi x 20000 x 0.001 = -125.66 rad, so y is about -12566 + 314 = -12252.
    EXPECT_LT(ys.last(), -12000); // unwrapped, far below the frame
}

TEST(DelayPhaseGraph, lessThanHalfASampleIsNoDelay)
{
    DelayPhaseGraph graph(1, points, 180, -180);
    bool changed = false;
    // 10 microseconds is 0.48 samples, which rounds to 0.
    graph.setDelayTime(changed, 10.0f, 0, 0);
    EXPECT_EQ(graph.delayTime(0), 0.0f);
    for (const int y : wayYs(graph, 0))
        ASSERT_EQ(y, 314);
    // 21 microseconds is 1.008 samples, which rounds to 1 sample, or 1/48 ms.
    graph.setDelayTime(changed, 21.0f, 0, 0);
    EXPECT_EQ(graph.delayTime(0), 1.0f / 48.0f); // 0.0208333 ms
}

TEST(DelayPhaseGraph, changedComparesWholeSamples)
{
    DelayPhaseGraph graph(1, points, 180, -180);
    bool changed = false;
    graph.setDelayTime(changed, 1000.0f, 0, 0);
    EXPECT_TRUE(changed);
    graph.setDelayTime(changed, 1000.0f, 0, 0);
    EXPECT_FALSE(changed);
    // changed compares the rounded sample count, not the microseconds given.
    graph.setDelayTime(changed, 1005.0f, 0, 0); // 48.24 samples: still 48
    EXPECT_FALSE(changed);
    // Same 48 samples, but the extension bits differ, and that alone counts as a change.
    graph.setDelayTime(changed, 1005.0f, 0x1000, 0);
    EXPECT_TRUE(changed);
    graph.setDelayTime(changed, 1021.0f, 0x1000, 0); // 49 samples
    EXPECT_TRUE(changed);
}

TEST(DelayPhaseGraph, negativeOrNonFiniteTimesAreNoDelayAndLongOnesAreLimited)
{
    DelayPhaseGraph graph(1, points, 180, -180);
    bool changed = false;
    for (const float us : {-5.0f, -1e30f, std::numeric_limits<float>::quiet_NaN(),
             std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(us);
        // Setting 1000 first means every case moves the way back to zero, so it tests the refusal
        // rather than a value that was already zero.
        graph.setDelayTime(changed, 1000.0f, 0, 0);
        graph.setDelayTime(changed, us, 0, 0);
        EXPECT_EQ(graph.delayTime(0), 0.0f);
    }
    for (const float us : {1e12f, 3e38f}) {
        SCOPED_TRACE(us);
        graph.setDelayTime(changed, us, 0, 0);
        // The limit is 10000 ms, which is 480000 samples.
        EXPECT_FLOAT_EQ(graph.delayTime(0), 10000.0f);
        const QList<int> ys = wayYs(graph, 0);
        // -2 pi x 20000 Hz x 10 s, in hundredths of a radian: no overflow
        EXPECT_NEAR(ys.last(), -125663706 + 314, 200);
    }
}

TEST(DelayPhaseGraph, aWaySwitchedOffIsDrawnButNotEnabled)
{
    DelayPhaseGraph graph(3, points, 180, -180);
    bool changed = false;
    graph.setDelayTime(changed, 1000.0f, 0, 2);
    // Way 2 keeps its 1 ms delay from the line above; only its switch is set here.
    ASSERT_TRUE(graph.setDelayOn(changed, 1, 0, 2));
    EXPECT_TRUE(changed);
    int enable = -1;
    wayYs(graph, 2, &enable);
    EXPECT_EQ(enable, 1);
    graph.setDelayOn(changed, 0, 0, 2);
    const QList<int> ys = wayYs(graph, 2, &enable);
    EXPECT_EQ(enable, 0);
    // Switching the way off leaves its curve the same as a 1 ms delay that is on.
    EXPECT_EQ(ys.first(), 301);
}

TEST(DelayPhaseGraph, lockWalksEachWaysTimeThenSwitch)
{
    DelayPhaseGraph graph(3, points, 180, -180);
    bool changed = false;
    int lock = -1;
    EXPECT_TRUE(graph.getLock(lock));
    EXPECT_EQ(lock, 0);
    // After a switch with bits 0x1000, getLock gives 1; after a time with bits 0x2000 on another
    // way, it gives 2.
    graph.setDelayOn(changed, 1, 0x1000, 0);
    graph.getLock(lock);
    EXPECT_EQ(lock, 1);
    graph.setDelayTime(changed, 0.0f, 0x2000, 2);
    graph.getLock(lock);
    EXPECT_EQ(lock, 2);
}

// A graph of another number of ways has none: nothing is written past the
// arrays of six.
TEST(DelayPhaseGraph, waysOutsideOneToSixAreRefused)
{
    for (const int ways : {0, 7, -1}) {
        SCOPED_TRACE(ways);
        DelayPhaseGraph graph(ways, points, 180, -180);
        bool changed = false;
        QString text;
        int enable = 0;
        int visible = 0;
        int lock = 0;
        // A graph built with a way count outside 1 to 6 reports zero ways.
        EXPECT_EQ(graph.ways(), 0);
        for (const int way : {-1, 0, 5, 6}) {
            EXPECT_FALSE(graph.setDelayTime(changed, 1000.0f, 0, way));
            EXPECT_FALSE(graph.setDelayOn(changed, 1, 0, way));
            EXPECT_FALSE(graph.sumCurves(way));
            EXPECT_FALSE(graph.getWayPoints(text, way));
            EXPECT_FALSE(graph.getWayGraphText(text, enable, visible, lock, way));
        }
        // None of the refused calls wrote into text.
        EXPECT_TRUE(text.isEmpty());
    }
    DelayPhaseGraph six(6, points, 180, -180);
    bool changed = false;
    // Way 5 is the last valid index of a six-way graph.
    EXPECT_TRUE(six.setDelayTime(changed, 1.0f, 0, 5));
    EXPECT_FALSE(six.setDelayTime(changed, 1.0f, 0, 6));
    EXPECT_TRUE(six.calculate());
}

TEST(DelayPhaseGraph, hasNoCommonGraphText)
{
    DelayPhaseGraph graph(1, points, 180, -180);
    QString text = QStringLiteral("old");
    int enable = 0;
    int visible = 0;
    int lock = 0;
    // The refusal also empties the text that was passed in.
    EXPECT_FALSE(graph.getGraphText(text, enable, visible, lock));
    EXPECT_TRUE(text.isEmpty());
}

// -2 pi f t / 1000 at f = grid / 10 in whole hertz, t from the sample
// rounding, in hundredths of a radian above the bottom, within one.
TEST(DelayPhaseGraphGolden, followsTheDelaysPhaseWithinOneHundredth)
{
    // static: the table is read once, however many times the test runs.
    static const GoldenRows rows = readGoldenTable(QStringLiteral("graphs.golden"));
    const auto &golden = goldenRowsOf(rows, "delay");
    ASSERT_FALSE(golden.isEmpty());
    DelayPhaseGraph graph(1, points, 180, -180);
    QString current;
    QList<int> ys;
    for (const QStringList &row : golden) {
        SCOPED_TRACE(goldenTrace(row));
        // Each row holds the delay in microseconds, a point index and the expected y. The rows are
        // grouped by delay, so the curve is recomputed only when the delay changes.
        if (row[0] != current) {
            current = row[0];
            bool changed = false;
            graph.setDelayTime(changed, row[0].toFloat(), 0, 0);
            ys = wayYs(graph, 0);
        }
        EXPECT_NEAR(ys[row[1].toInt()], row[2].toInt(), 1);
    }
}

} // namespace
