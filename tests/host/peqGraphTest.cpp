// The equaliser graphs: their curves against graphs.golden (the bands'
// analogue prototypes on the frequency grid), their band records and setters,
// their control points and the conversion of a dragged control point.

#include "PeqGraph.h"
#include "goldenTable.h"
#include "PeqPhaseGraph.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// The table is read once, through a function-local static, and shared by every test. goldenRowsOf
// picks out the rows of one kind: header, band, curve or control.
const QList<QStringList> &golden(const char *kind)
{
    static const GoldenRows rows = readGoldenTable(QStringLiteral("graphs.golden"));
    return goldenRowsOf(rows, kind);
}

// One band record with the keys the graph reads; bypass defaults to 0.
QVariantMap band(int type, int qual, double freq, int gain, int bypass = 0)
{
    return {{"type", type}, {"qual", qual}, {"freq", freq}, {"gain", gain}, {"bypass", bypass}};
}

// "level298" is 298 points from +20 to -20, and "level628" is 628 points from +20 to -40. Any
// other name gets a phase graph of 628 points from +180 to -180.
std::unique_ptr<PeqGraph> makeGraph(const QString &name)
{
    if (name == QLatin1String("level298"))
        return std::make_unique<PeqGraph>(298, 20, -20);
    if (name == QLatin1String("level628"))
        return std::make_unique<PeqGraph>(628, 20, -40);
    return std::make_unique<PeqPhaseGraph>(628, 180, -180);
}

// The band records as the graph's owner hands them over, then made current.
bool load(PeqGraph &graph, const QList<QVariantMap> &records)
{
    // The chain stops at the first step that fails. bandRecords() is fed back into loadBands as
    // the owner does, then calculate builds the curve.
    return graph.setBands(records, 1, 1) && graph.loadBands(graph.bandRecords())
        && graph.calculate();
}

QString graphText(PeqGraph &graph)
{
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    // EXPECT rather than ASSERT, so a failed call still returns the empty text to the caller.
    EXPECT_TRUE(graph.getGraphText(text, enable, visible, lock));
    return text;
}

// The y of every point of a graph text, checking that x runs 0, 1, 2, ...
QList<int> pointYs(const QString &text)
{
    // Parts 0 and 1 are xMAX and yMAX, and the points begin at part 2.
    // "xMAX:297/yMAX:20480/0:10240/1:10240" gives {10240, 10240}.
    const QStringList parts = text.split(QLatin1Char('/'));
    QList<int> ys;
    for (int i = 2; i < parts.size(); ++i) {
        const QStringList xy = parts[i].split(QLatin1Char(':'));
        EXPECT_EQ(xy.value(0).toInt(), i - 2);
        ys.append(xy.value(1).toInt());
    }
    return ys;
}

QList<QVariantMap> fixtureRecords(const QString &fixture)
{
    QList<QVariantMap> records;
    for (const QStringList &row : golden("band")) {
        // Column 0 is the fixture; columns 2 to 6 are type, qual, freq, gain and bypass.
        if (row[0] == fixture)
            records.append(band(
                row[2].toInt(), row[3].toInt(), row[4].toDouble(), row[5].toInt(), row[6].toInt()));
    }
    return records;
}

TEST(PeqGraphGolden, curvesAndControlPointsMatchTheReference)
{
    const auto &headers = golden("header");
    // Nine fixture and graph pairs, each with its bands, curve and control points.
    ASSERT_EQ(headers.size(), 9);
    for (const QStringList &header : headers) {
        const QString fixture = header[0];
        const QString name = header[1];
        SCOPED_TRACE(goldenTrace(header));
        const QList<QVariantMap> records = fixtureRecords(fixture);
        ASSERT_FALSE(records.isEmpty());
        auto graph = makeGraph(name);
        ASSERT_TRUE(load(*graph, records));
        const QString text = graphText(*graph);
        // Header columns 2 and 3 give the expected xMAX and yMAX.
        EXPECT_TRUE(text.startsWith(QStringLiteral("xMAX:%1/yMAX:%2/").arg(header[2], header[3])));
        const QList<int> ys = pointYs(text);
        int compared = 0;
        for (const QStringList &row : golden("curve")) {
            if (row[0] != fixture || row[1] != name)
                continue;
            SCOPED_TRACE(goldenTrace(row));
            // Column 2 is the point index, 3 the expected y, and 4 the tolerance.
            const int i = row[2].toInt();
            ASSERT_LT(i, ys.size());
            // Each band drawn may be one step off: single-precision sections
            // against double-precision prototypes, each truncated or rounded.
            EXPECT_LE(std::abs(ys[i] - row[3].toInt()), row[4].toInt());
            ++compared;
        }
        // The table lists as many curve rows as the text has points.
        EXPECT_EQ(compared, ys.size());
        for (const QStringList &row : golden("control")) {
            if (row[0] != fixture || row[1] != name)
                continue;
            QString point;
            bool enable = false;
            int lock = -1;
            ASSERT_TRUE(graph->getControlPointText(point, enable, lock, row[2].toInt()));
            // In "xMAX:297/yMAX:400/169:320" the third section on '/' is "169:320", and its first
            // part on ':' is "169". Only the x is compared.
            EXPECT_EQ(point.section(QLatin1Char('/'), 2).section(QLatin1Char(':'), 0, 0), row[3])
                << goldenTrace(row);
        }
    }
}

// The owner renders and deletes every family through the base.
TEST(PeqGraph, isRenderedAndDeletedThroughTheBase)
{
    // Deleting through a base pointer is well defined only with a virtual destructor; reset() does
    // exactly that here.
    std::unique_ptr<BaseGraph> graph = std::make_unique<PeqPhaseGraph>(628, 180, -180);
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = -1;
    ASSERT_TRUE(graph->getGraphText(text, enable, visible, lock));
    // A phase graph without bands sits at 314, half of its 628.
    EXPECT_TRUE(text.startsWith("xMAX:627/yMAX:628/0:314/"));
    graph.reset();
}

TEST(PeqGraph, withoutBandsDrawsAFlatLineAtZeroDecibels)
{
    PeqGraph graph(298, 20, -20);
    // With no bands, every one of the 298 points lies at 10240, half of yMAX 20480.
    QString expected = QStringLiteral("xMAX:297/yMAX:20480");
    for (int i = 0; i < 298; ++i)
        expected += QStringLiteral("/%1:10240").arg(i);
    EXPECT_TRUE(graph.calculate());
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = -1;
    ASSERT_TRUE(graph.getGraphText(text, enable, visible, lock));
    EXPECT_EQ(text, expected);
    // A new graph is enabled, visible and unlocked.
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(lock, 0);

    PeqPhaseGraph phase(628, 180, -180);
    const QString phaseText = graphText(phase);
    EXPECT_TRUE(phaseText.startsWith("xMAX:627/yMAX:628/0:314/1:314/"))
        << phaseText.left(40).toStdString();
    EXPECT_TRUE(phaseText.endsWith("/627:314"));
}

// Every curve is an array of 1000 entries: a graph on a grid that does not fit
// does nothing at all.
TEST(PeqGraph, aGridOutsideTwoToAThousandPointsRefusesEveryOperation)
{
    // One below 2 and one above 1000.
    for (const int points : {1, 1001}) {
        SCOPED_TRACE(points);
        PeqGraph graph(points, 20, -20);
        QString text;
        int enable = 0;
        int visible = 0;
        int lock = 0;
        bool changed = false;
        bool pointEnable = false;
        float freq = 0;
        qint16 gain = 0;
        // Every operation of both graph types must return false.
        EXPECT_FALSE(graph.setBands({band(0, 40, 1000, 600)}, 1, 1));
        EXPECT_FALSE(graph.loadBands({band(0, 40, 1000, 600)}));
        EXPECT_FALSE(graph.calculate());
        EXPECT_FALSE(graph.calcCurve(1.0f, 10000, 60, 0, 0));
        EXPECT_FALSE(graph.sumCurves(0));
        EXPECT_FALSE(graph.getGraphText(text, enable, visible, lock));
        EXPECT_FALSE(graph.getEnable(enable, visible));
        EXPECT_FALSE(graph.getLock(lock));
        EXPECT_FALSE(graph.setEnable(changed, 0));
        EXPECT_FALSE(graph.setVisible(changed, 0));
        EXPECT_FALSE(graph.setBandGain(changed, 0, 0, 0));
        EXPECT_FALSE(graph.getControlPointText(text, pointEnable, lock, 0));
        EXPECT_FALSE(graph.convertControlPoint(freq, gain, "0.5:0.5", 0));
        PeqPhaseGraph phase(points, 180, -180);
        EXPECT_FALSE(phase.calcCurve(1.0f, 10000, 60, 0, 0));
        EXPECT_FALSE(phase.getGraphText(text, enable, visible, lock));
    }
}

TEST(PeqGraph, setBandsTakesOneToEightRecordsAndKeepsTheCountOtherwise)
{
    PeqGraph graph(298, 20, -20);
    // An empty list is refused and the count stays 0.
    EXPECT_FALSE(graph.setBands({}, 1, 1));
    EXPECT_EQ(graph.bandCount(), 0);
    ASSERT_TRUE(graph.setBands({band(0, 40, 1000, 600), band(0, 40, 2000, 600)}, 1, 1));
    EXPECT_EQ(graph.bandCount(), 2);
    // Nine records are refused, yet the enable and visible of 0 are stored, as the next check
    // shows.
    EXPECT_FALSE(graph.setBands(QList<QVariantMap>(9, band(0, 40, 1000, 600)), 0, 0));
    EXPECT_EQ(graph.bandCount(), 2);
    int enable = -1;
    int visible = -1;
    EXPECT_TRUE(graph.getEnable(enable, visible)); // stored all the same
    EXPECT_EQ(enable, 0);
    EXPECT_EQ(visible, 0);
    EXPECT_FALSE(graph.setBands({}, 1, 1));
    EXPECT_EQ(graph.bandCount(), 2);
}

// The refused list is shorter than the count it left: the bands read only the
// records there are, and the setters find no record to change.
TEST(PeqGraph, aRefusedShorterListIsNotReadPastItsEnd)
{
    PeqGraph graph(298, 20, -20);
    // The refused empty list leaves the count at 2. Loading what bandRecords() returns must still
    // draw the same curve, and setBandGain must leave changed as it was.
    ASSERT_TRUE(load(graph, {band(0, 40, 1000, 1200), band(0, 40, 4000, 600)}));
    const QString before = graphText(graph);
    EXPECT_FALSE(graph.setBands({}, 1, 1));
    EXPECT_TRUE(graph.loadBands(graph.bandRecords()));
    EXPECT_TRUE(graph.calculate());
    EXPECT_EQ(graphText(graph), before);
    bool changed = true;
    EXPECT_FALSE(graph.setBandGain(changed, 0, 0, 0));
    EXPECT_TRUE(changed);
}

// Drawn as the band types say, or not at all.
TEST(PeqGraph, bandsAreDrawnAsTheirTypeSays)
{
    PeqGraph highPass(298, 20, -20);
    PeqGraph plainHighPass(298, 20, -20); // q 0.7 is entry 34 of the Q table
    // The two bands differ in Q index (40 against 34) and in gain (600 against 0), yet they must
    // draw alike, so neither changes a type 5 band.
    ASSERT_TRUE(load(highPass, {band(5, 40, 200, 600)}));
    ASSERT_TRUE(load(plainHighPass, {band(5, 34, 200, 0)}));
    EXPECT_EQ(graphText(highPass), graphText(plainHighPass));

    // Limited to 20 kHz before it becomes tenths of a hertz, which 32 bits
    // would not hold.
    PeqGraph high(298, 20, -20);
    PeqGraph top(298, 20, -20);
    // 3e8 Hz is 3e9 tenths, beyond the 2147483647 a signed 32-bit integer holds, so it must draw
    // exactly as 20000 Hz does.
    ASSERT_TRUE(load(high, {band(0, 40, 3e8, 600)}));
    ASSERT_TRUE(load(top, {band(0, 40, 20000, 600)}));
    EXPECT_EQ(graphText(high), graphText(top));

    PeqGraph between(298, 20, -20);
    PeqGraph onGrid(298, 20, -20);
    ASSERT_TRUE(load(between, {band(0, 40, 620.0, 600)})); // grid 147 is 610.9 Hz, 148 is 625.1 Hz
    ASSERT_TRUE(load(onGrid, {band(0, 40, 625.1, 600)}));
    EXPECT_EQ(graphText(between), graphText(onGrid));
    QString point;
    bool enable = false;
    int lock = 0;
    ASSERT_TRUE(between.getControlPointText(point, enable, lock, 0));
    // The band is moved to grid point 148. Its y of 260 is 200 plus the gain of 600 over 10; a
    // gain of 1200 gives 320, as a later test shows.
    EXPECT_EQ(point, "xMAX:297/yMAX:400/148:260");
    EXPECT_TRUE(enable);
}

struct BypassedBand
{
    const char *name;
    QVariantMap record;
};

void PrintTo(const BypassedBand &row, std::ostream *os)
{
    *os << row.name;
}

class PeqGraphBypassed : public testing::TestWithParam<BypassedBand>
{
};

// An unknown type, a Q index past the table, or a number no integer holds:
// the band adds nothing and its control point is disabled.
TEST_P(PeqGraphBypassed, addsNothingAndItsControlPointIsDisabled)
{
    PeqGraph graph(298, 20, -20);
    PeqGraph empty(298, 20, -20);
    // One band that must come out bypassed.
    ASSERT_TRUE(graph.setBands({GetParam().record}, 1, 1));
    ASSERT_TRUE(graph.loadBands(graph.bandRecords()));
    EXPECT_TRUE(graph.calculate());
    EXPECT_EQ(graphText(graph), graphText(empty));
    QString point;
    bool enable = true;
    int lock = -1;
    ASSERT_TRUE(graph.getControlPointText(point, enable, lock, 0));
    EXPECT_FALSE(enable);
}

// 113 is one past the last Q index the graph accepts. 3e9 Hz and a gain of 1e12 are too large for
// a 32-bit integer, and NaN and infinity are not finite.
INSTANTIATE_TEST_SUITE_P(Bands, PeqGraphBypassed,
    testing::Values(BypassedBand{"bypassed", band(0, 40, 1000, 1200, 1)},
        BypassedBand{"type12", band(12, 40, 1000, 1200)},
        BypassedBand{"typeNegative", band(-1, 40, 1000, 1200)},
        BypassedBand{"qual113", band(0, 113, 1000, 1200)},
        BypassedBand{"qualNegative", band(0, -1, 1000, 1200)},
        BypassedBand{"freqNotFinite", band(0, 40, std::numeric_limits<double>::quiet_NaN(), 1200)},
        BypassedBand{"freqInfinite", band(0, 40, std::numeric_limits<double>::infinity(), 1200)},
        BypassedBand{"freqBeyond32Bits", band(0, 40, 3e9, 1200)},
        BypassedBand{"gainBeyond32Bits",
            QVariantMap{{"type", 0}, {"qual", 40}, {"freq", 1000}, {"gain", 1e12}}}),
    [](const testing::TestParamInfo<BypassedBand> &info) { return info.param.name; });

TEST(PeqGraph, levelsAreLimitedPerBandAndTheSumSaturates)
{
    PeqGraph deep(298, 20, -20);
    // -7000 on one band and 6300 on each of two bands at the same frequency.
    ASSERT_TRUE(load(deep, {band(0, 40, 1000, -7000)}));
    PeqGraph loud(298, 20, -20);
    ASSERT_TRUE(load(loud, {band(0, 40, 1000, 6300), band(0, 40, 1000, 6300)}));
    QString point;
    bool enable = false;
    int lock = 0;
    ASSERT_TRUE(deep.getControlPointText(point, enable, lock, 0));
    // The band's grid x, read from its control point, so both curves are checked at the band's own
    // frequency.
    const int at = point.section('/', 2).section(':', 0, 0).toInt();
    // The level is limited to the qint16 minimum of -32768 before the 10240 offset is added. The
    // two loud bands' sum is limited to 32767 in the same way.
    EXPECT_EQ(pointYs(graphText(deep)).value(at), -32768 + 10240);
    EXPECT_EQ(pointYs(graphText(loud)).value(at), 32767 + 10240);
}

struct BandSetter
{
    const char *name;
    // Adapts each setter to a single signature; the value is cast to the setter's own type.
    bool (*set)(PeqGraph &, bool &changed, double value, int exbit, int band);
    const char *key;
    // Every row's value matches band(0, 40, 1000, 600); for bypass that is the default 0.
    double same; // the record's value, as the setter compares it
    // A value different from the record's, so the setter must report a change.
    double other;
};

void PrintTo(const BandSetter &row, std::ostream *os)
{
    *os << row.name;
}

class PeqGraphSetter : public testing::TestWithParam<BandSetter>
{
};

TEST_P(PeqGraphSetter, changesOnlyWhenTheValueOrItsBitsDiffer)
{
    const BandSetter &row = GetParam();
    PeqGraph graph(298, 20, -20);
    QVariantMap record = band(0, 40, 1000, 600);
    // The exbit is set to 0x10 under "<key>Exbit", so the first call below repeats the stored
    // value and its bits exactly.
    record.insert(QString::fromLatin1(row.key) + "Exbit", 0x10);
    ASSERT_TRUE(load(graph, {record, band(0, 40, 2000, 0)}));
    const QString exbitKey = QString::fromLatin1(row.key) + "Exbit";

    bool changed = true;
    EXPECT_TRUE(row.set(graph, changed, row.same, 0x10, 0));
    EXPECT_FALSE(changed);
    EXPECT_EQ(graph.bandRecords().at(0), record);

    // Same value but new bits: the change is reported, and the bits are stored in the record.
    EXPECT_TRUE(row.set(graph, changed, row.same, 0x1000, 0));
    EXPECT_TRUE(changed);
    EXPECT_EQ(graph.bandRecords().at(0).value(exbitKey).toInt(), 0x1000);
    int lock = -1;
    EXPECT_TRUE(graph.getLock(lock));
    // A lock of 1 follows from an exbit of 0x1000 only if the records were loaded again.
    EXPECT_EQ(lock, 1); // the bands were loaded again

    EXPECT_TRUE(row.set(graph, changed, row.other, 0x1000, 0));
    EXPECT_TRUE(changed);
    EXPECT_EQ(graph.bandRecords().at(0).value(row.key).toDouble(), row.other);
    // The second band's record stays exactly as loaded.
    EXPECT_EQ(graph.bandRecords().at(1), band(0, 40, 2000, 0));

    changed = false;
    const QList<QVariantMap> records = graph.bandRecords();
    // Band 2 lies past the count of two, 8 past the limit of eight bands, and -1 below zero. Each
    // must fail with changed left false and no record touched.
    EXPECT_FALSE(row.set(graph, changed, row.other, 0, 2)); // beyond the count
    EXPECT_FALSE(row.set(graph, changed, row.other, 0, 8));
    EXPECT_FALSE(row.set(graph, changed, row.other, 0, -1));
    EXPECT_FALSE(changed);
    EXPECT_EQ(graph.bandRecords(), records);
}

// Each row sets one record key through its own setter.
INSTANTIATE_TEST_SUITE_P(Bands, PeqGraphSetter,
    testing::Values(BandSetter{"type",
                        [](PeqGraph &g, bool &c, double v, int e, int b) {
                            return g.setBandType(c, int(v), e, b);
                        },
                        "type", 0, 3},
        BandSetter{"qual",
            [](PeqGraph &g, bool &c, double v, int e, int b) {
                return g.setBandQual(c, float(v), e, b);
            },
            "qual", 40, 52},
        BandSetter{"freq",
            [](PeqGraph &g, bool &c, double v, int e, int b) {
                return g.setBandFreq(c, float(v), e, b);
            },
            "freq", 1000, 1500.5},
        BandSetter{"gain",
            [](PeqGraph &g, bool &c, double v, int e, int b) {
                return g.setBandGain(c, int(v), e, b);
            },
            "gain", 600, -300},
        BandSetter{"bypass",
            [](PeqGraph &g, bool &c, double v, int e, int b) {
                return g.setBandBypass(c, int(v), e, b);
            },
            "bypass", 0, 1}),
    [](const testing::TestParamInfo<BandSetter> &info) { return info.param.name; });

TEST(PeqGraph, enableAndVisibleReportWhetherTheyChanged)
{
    PeqGraph graph(298, 20, -20);
    bool changed = true;
    // Enable is already 1, so no change is reported; visible goes from 1 to 0 and is reported.
    EXPECT_TRUE(graph.setEnable(changed, 1));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(graph.setVisible(changed, 0));
    EXPECT_TRUE(changed);
    int enable = -1;
    int visible = -1;
    EXPECT_TRUE(graph.getEnable(enable, visible));
    EXPECT_EQ(enable, 1);
    EXPECT_EQ(visible, 0);
}

TEST(PeqGraph, aLockedPartBesideAPartlyLockedOneLocksTheGraph)
{
    PeqGraph graph(298, 20, -20);
    QVariantMap partly = band(0, 40, 1000, 600);
    partly.insert("gainExbit", 0x1000);
    QVariantMap locked = band(0, 40, 2000, 600);
    locked.insert("bypassExbit", 0x2000);
    // A gain exbit of 0x1000 beside an unlocked band gives a lock of 1.
    ASSERT_TRUE(load(graph, {partly, band(0, 40, 1500, 0)}));
    int lock = -1;
    EXPECT_TRUE(graph.getLock(lock));
    EXPECT_EQ(lock, 1);
    // With a bypass exbit of 0x2000 on the other band, the whole graph reports 2, and getGraphText
    // reports the same.
    ASSERT_TRUE(load(graph, {partly, locked}));
    EXPECT_TRUE(graph.getLock(lock));
    EXPECT_EQ(lock, 2);
    QString text;
    int enable = 0;
    int visible = 0;
    ASSERT_TRUE(graph.getGraphText(text, enable, visible, lock));
    EXPECT_EQ(lock, 2);
}

TEST(PeqGraph, controlPointsAreInTenthsOfADecibelAndOnlyForExistingBands)
{
    PeqGraph graph(298, 20, -20);
    ASSERT_TRUE(load(graph, {band(0, 40, 1000, 1200)}));
    QString text;
    bool enable = false;
    int lock = -1;
    ASSERT_TRUE(graph.getControlPointText(text, enable, lock, 0));
    // 1000 Hz falls on grid point 169; a gain of 1200 gives 200 + 1200 / 10 = 320.
    EXPECT_EQ(text, "xMAX:297/yMAX:400/169:320");
    EXPECT_TRUE(enable);
    EXPECT_EQ(lock, 0);
    text = QStringLiteral("untouched");
    // There is no band 1 and no band -1; both fail and leave the text as it was.
    EXPECT_FALSE(graph.getControlPointText(text, enable, lock, 1));
    EXPECT_FALSE(graph.getControlPointText(text, enable, lock, -1));
    EXPECT_EQ(text, "untouched");
}

struct ControlPointCase
{
    const char *name;
    int points;
    int bottom;
    int type;
    const char *text;
    bool ok;
    // Compared as text, so a float's last digits cannot make the check flaky.
    const char *hz; // six significant digits
    qint16 gain;
};

void PrintTo(const ControlPointCase &row, std::ostream *os)
{
    *os << row.name;
}

class PeqGraphControlPoint : public testing::TestWithParam<ControlPointCase>
{
};

TEST_P(PeqGraphControlPoint, convertsAPositionToAFrequencyOnTheCurveAndAGain)
{
    const ControlPointCase &row = GetParam();
    // The top is always +20; the row chooses the point count and the bottom.
    PeqGraph graph(row.points, 20, row.bottom);
    ASSERT_TRUE(load(graph, {band(row.type, 40, 1000, 600)}));
    float hz = -1;
    qint16 gain = 1234;
    // On failure, hz keeps its -1 and gain keeps 1234. For types 5 to 8, gain keeps 1234 even on
    // success.
    EXPECT_EQ(graph.convertControlPoint(hz, gain, QString::fromLatin1(row.text), 0), row.ok);
    EXPECT_EQ(QString::number(double(hz), 'g', 6), QLatin1String(row.hz));
    EXPECT_EQ(gain, row.gain);
}

// The frequency axis runs from 19.9526 Hz (10^1.3) to 19952.6 Hz (10^4.3), so x 0.5 gives 10^2.8,
// 630.957 Hz. On the -40 to +20 axis, y 0.75 is -40 + 0.75 × 60 = 5 dB, which gives 500. The gain
// is held to ±1800, and y 0.9 on ±20 gives 1590 in single precision.
INSTANTIATE_TEST_SUITE_P(Positions, PeqGraphControlPoint,
    testing::Values(ControlPointCase{"middle", 298, -20, 0, "0.5:0.5", true, "630.957", 0},
        ControlPointCase{"topOfTheDeeperAxis", 628, -40, 0, "0.5:1", true, "630.957", 1800},
        ControlPointCase{"ninthsAreSinglePrecision", 298, -20, 0, "0.5:0.9", true, "630.957", 1590},
        ControlPointCase{"bottomIsLimited", 298, -20, 0, "0:0", true, "19.9526", -1800},
        ControlPointCase{"topRight", 298, -20, 0, "1:1", true, "19952.6", 1800},
        ControlPointCase{"speakerThreeQuarters", 628, -40, 0, "0.5:0.75", true, "630.957", 500},
        ControlPointCase{"highPassKeepsItsGain", 298, -20, 5, "0.5:0.9", true, "630.957", 1234},
        ControlPointCase{"lowPassKeepsItsGain", 298, -20, 6, "0.5:0.9", true, "630.957", 1234},
        ControlPointCase{"allPassKeepsItsGain", 298, -20, 7, "0.5:0.9", true, "630.957", 1234},
        ControlPointCase{"allPass2KeepsItsGain", 298, -20, 8, "0.5:0.9", true, "630.957", 1234},
        ControlPointCase{"farOutsideIsLimited", 298, -20, 0, "1e30:-1e30", true, "19952.6", -1800},
        ControlPointCase{"threeParts", 298, -20, 0, "1:2:3", false, "-1", 1234},
        ControlPointCase{"onePart", 298, -20, 0, "12", false, "-1", 1234},
        ControlPointCase{"empty", 298, -20, 0, "", false, "-1", 1234},
        ControlPointCase{"letters", 298, -20, 0, "a:0.5", false, "-1", 1234},
        ControlPointCase{"notANumber", 298, -20, 0, "nan:0", false, "-1", 1234},
        ControlPointCase{"infinite", 298, -20, 0, "0.5:inf", false, "-1", 1234},
        ControlPointCase{"beyondSinglePrecision", 298, -20, 0, "1e39:0", false, "-1", 1234},
        ControlPointCase{"missingSecondNumber", 298, -20, 0, "0.5:", false, "-1", 1234}),
    [](const testing::TestParamInfo<ControlPointCase> &info) { return info.param.name; });

TEST(PeqGraph, aControlPointOfABandThatIsNotThereIsNotConverted)
{
    PeqGraph graph(298, 20, -20);
    ASSERT_TRUE(load(graph, {band(0, 40, 1000, 600)}));
    float hz = -1;
    qint16 gain = 1234;
    // There is no band 1: the call fails and neither output changes.
    EXPECT_FALSE(graph.convertControlPoint(hz, gain, "0.5:0.5", 1));
    EXPECT_EQ(hz, -1.0f);
    EXPECT_EQ(gain, 1234);
}

} // namespace
