// The equaliser graph items through the Abstractor's own entry points: the
// registration that makes the graphs, a read of a graph item, a change that
// redraws them and the write of a dragged control point, with the parameter
// memory behind the signals. The curves themselves are the graphs' tests'.

#include "Abstractor.h"
#include "abstractorTableFixture.h"
#include "graphItemFixture.h"
#include "valueCurves.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

constexpr int peqCpt = 6; // "PEQ_2": 2 channels of 8 bands
constexpr int hpfCpt = 10; // "PreInputSection_1": HPF before a PEQ, 2 channels
constexpr int spkCpt = 11; // "SpeakerProcessor": PEQ element 4, 2 channels of 3 bands

constexpr int qualType = 4;
constexpr int freqType = 10;
constexpr int gainType = 2;
constexpr int switchType = 4;

// Builds one parameter record with its text taken from the value, flags 0 and step 1. The range
// follows the type: frequency runs 20 to 20000, gain -1800 to 1800, and every other type 0 to 72.
// qualType and switchType are both 4, so Q and the switches share that last range.
QVariantMap prmValue(int type, const QVariant &val, int exbit = 0)
{
    QVariantMap prm{{"type", type}, {"val", val}, {"exbit", exbit}, {"flags", 0u}, {"step", 1},
        {"str", val.toString()}, {"unit", ""}};
    if (type == freqType)
        prm.insert({{"min", 20}, {"max", 20000}});
    else if (type == gainType)
        prm.insert({{"min", -1800}, {"max", 1800}});
    else
        prm.insert({{"min", 0}, {"max", 72}});
    return prm;
}

// Holds one band's five seeded values. The defaults give a 1000 Hz band at gain 0, not bypassed,
// of type 0 and with no extension bits.
struct band
{
    float freq = 1000;
    int gain = 0;
    int bypass = 0;
    int type = 0;
    // Given to each of the band's parameters. SetUp uses 0x1000 and 0x2000 on channel 1, and reads
    // then report lock 2.
    int exbit = 0;
};

// Writes a band as parameters 0 to 4 at channel x and band b of the element: Q, always 20, then
// frequency, gain, bypass and type, in the order the PEQ rows number them.
void seedBand(memoryStandIn &memory, int cpt, int elm, int x, int b, const band &values)
{
    memory.addPrm(cpt, elm, x, 0, prmValue(qualType, 20, values.exbit), b);
    memory.addPrm(cpt, elm, x, 1, prmValue(freqType, values.freq, values.exbit), b);
    memory.addPrm(cpt, elm, x, 2, prmValue(gainType, values.gain, values.exbit), b);
    memory.addPrm(cpt, elm, x, 3, prmValue(switchType, values.bypass, values.exbit), b);
    memory.addPrm(cpt, elm, x, 4, prmValue(switchType, values.type, values.exbit), b);
}

// The graph rows view-only on the band frequency; the plain rows name the
// related functions that follow them.
QStringList equaliserRows(const QString &qFunctions)
{
    const QString peq = QStringLiteral("PEQ");
    const QString hpf = QStringLiteral("PreInputSection");
    const QString spk = QStringLiteral("SpeakerProcessor");
    const QString peqGraph = related("PeqGraph");
    const QString spkGraphs = related("SpkProcPeqLevelGraph SpkProcPeqPhaseGraph");
    // Each row's element, channel count, band count and parameter number follow SetUp's shapes and
    // seedBand's layout. The PEQ bands sit at element 0 with eight bands and its channel switches
    // at element 1. The input section's HPF is at element 1 with one band. The speaker processor's
    // PEQ is at element 4 and its mute at element 6.
    return {
        row("PEQ_PEQ_GraphLine", peq, 0, 2, 1, 1, freqType, 101, viewOnly),
        row("PEQ_PEQ_GraphCtrlPoint", peq, 0, 2, 8, 1, freqType, 102, viewOnly),
        row("PEQ_Q", peq, 0, 2, 8, 0, qualType, 0, related(qFunctions)),
        row("PEQ_Freq", peq, 0, 2, 8, 1, freqType, 2, peqGraph),
        row("PEQ_Gain", peq, 0, 2, 8, 2, gainType, 0, peqGraph),
        row("PEQ_Bypass", peq, 0, 2, 8, 3, switchType, 0, peqGraph),
        row("PEQ_Type", peq, 0, 2, 8, 4, switchType, 0, related("PeqGraph HpfGraph")),
        row("PEQ_On", peq, 1, 2, 1, 0, switchType, 0, peqGraph),
        row("PEQ_Odd", peq, 1, 2, 1, 3, switchType, 0, peqGraph),
        row("PreInputSection_HPF_GraphLine", hpf, 1, 2, 1, 0, freqType, 101, viewOnly),
        row("PreInputSection_HPF_GraphCtrlPoint", hpf, 1, 2, 1, 0, freqType, 102, viewOnly),
        row("HPF_Freq", hpf, 1, 2, 1, 0, freqType, 2, related("HpfGraph")),
        row("HPF_On", hpf, 1, 2, 1, 1, switchType, 0, related("HpfGraph")),
        row("SpeakerProcessor_PEQ_Level_GraphLine", spk, 4, 2, 1, 1, freqType, 108, viewOnly),
        // One band more than the element has.
        row("SpeakerProcessor_PEQ_Level_GraphCtrlPoint", spk, 4, 2, 4, 1, freqType, 109, viewOnly),
        row("SpeakerProcessor_PEQ_Phase_GraphLine", spk, 4, 2, 1, 1, freqType, 110, viewOnly),
        row("SP_PEQ_Gain", spk, 4, 2, 3, 2, gainType, 0, spkGraphs),
        row("SP_Mute", spk, 6, 2, 1, 2, switchType, 0, spkGraphs),
    };
}

// Gives the frequency of a curve point. hz starts at 0 so the result stays defined if the
// conversion leaves it untouched.
float curveFrequency(int point)
{
    float hz = 0;
    curvePointToFrequency(hz, point);
    return hz;
}

// Extends the graph fixture with the input section and the speaker processor, shapes every element
// the rows use, seeds two channels of bands and switches, then loads the tables. Each test calls
// regist for the components it uses.
class PeqGraphs : public graphItemsFixture
{
protected:
    void SetUp() override
    {
        graphItemsFixture::SetUp();
        memory.components.insert(hpfCpt, "PreInputSection_1");
        memory.components.insert(spkCpt, "SpeakerProcessor");
        // Assigning the map replaces whatever elements were held before, so only these three
        // components have elements. Element numbers are list positions, matching the shapes below:
        // HPF at 1, the speaker PEQ at 4, Way at 6.
        memory.elements.elements = {{peqCpt, {"PEQ", "Bypass"}}, {hpfCpt, {"Gain", "HPF", "PEQ"}},
            {spkCpt, {"In", "Delay", "Band", "Limit", "PEQ", "Gain", "Way"}}};
        memory.elements.shape(peqCpt, 0, 2, 8);
        memory.elements.shape(hpfCpt, 1, 2, 1);
        // The PEQ behind the HPF is shaped but never seeded; the input-section test checks that
        // every read stays on element 1.
        memory.elements.shape(hpfCpt, 2, 2, 8);
        memory.elements.shape(spkCpt, 4, 2, 3);
        seedWays(memory, spkCpt, 2);
        for (int x : {0, 1}) {
            for (int b = 0; b < 8; ++b)
                seedBand(memory, peqCpt, 0, x, b, {float(125 << (b % 7)), 0, 0, 0, 0});
            // Only parameter 0 of the Bypass element is seeded for each channel.
            memory.addPrm(peqCpt, 1, x, 0, prmValue(switchType, 0));
            for (int b = 0; b < 3; ++b)
                seedBand(memory, spkCpt, 4, x, b, {});
            memory.addPrm(spkCpt, 6, x, 2, prmValue(switchType, 0));
            memory.addPrm(hpfCpt, 1, x, 0, prmValue(freqType, 80));
            // The filter is on only at exactly 1.
            memory.addPrm(hpfCpt, 1, x, 1, prmValue(switchType, x == 0 ? 1 : 2));
        }
        // Channel 0: band 5 bypassed, band 6 of a type no filter has.
        seedBand(memory, peqCpt, 0, 0, 5, {1000, 0, 1, 0, 0});
        seedBand(memory, peqCpt, 0, 0, 6, {1000, 0, 0, 10, 0});
        // Channel 1: locks of both levels, a band already where "0.5:0.75"
        // puts it, a band drawn without gain.
        seedBand(memory, peqCpt, 0, 1, 3, {1000, 0, 0, 0, 0x1000});
        // Band 3 takes the lower lock bit and band 4 the higher; channel 0 stays unlocked.
        seedBand(memory, peqCpt, 0, 1, 4, {1000, 0, 0, 0, 0x2000});
        // Curve point 128 is the frequency that x 0.5 writes, and gain 1000 is what y 0.75 writes.
        // So the samePosition row expects no write at all, and gainAloneTruncated writes gain
        // only.
        seedBand(memory, peqCpt, 0, 1, 2, {curveFrequency(128), 1000, 0, 0, 0});
        seedBand(memory, peqCpt, 0, 1, 7, {1000, 0, 0, 6, 0});

        // PEQ_Q starts with both tokens, graph first; the bandwidth test reloads them in both
        // orders.
        loadRows("PeqGraph PeqBw");
    }

    // Writes the view-item tables into the fixture's folder and loads them for the device. A fatal
    // assertion here returns only from this helper, so SetUp carries on after a failed load and
    // the tests' own assertions then report it.
    void loadRows(const QString &qFunctions)
    {
        ASSERT_TRUE(writeViewItemTables(folder, equaliserRows(qFunctions)));
        ASSERT_TRUE(abstractor.load("QAD2470", folder.path()));
    }
};

// Names the items a channel's redraw reports, in order: the line as <line>_x_0, then each control
// point as <point>_x_b. For example, channelItems("L", "P", 1, 3) gives L_1_0, P_1_0, P_1_1 and
// P_1_2.
QStringList channelItems(const QString &line, const QString &point, int x, int bands)
{
    QStringList names{QStringLiteral("%1_%2_0").arg(line).arg(x)};
    for (int b = 0; b < bands; ++b)
        names << QStringLiteral("%1_%2_%3").arg(point).arg(x).arg(b);
    return names;
}

// Gives the PEQ line and its eight points for channel x, nine names in all.
QStringList peqItems(int x)
{
    return channelItems("PEQ_PEQ_GraphLine", "PEQ_PEQ_GraphCtrlPoint", x, 8);
}

// ---- the registry: which graphs a registration makes

TEST_F(PeqGraphs, theInputSectionTakesItsFirstFilterElementWithOneHighPassBandPerChannel)
{
    ASSERT_TRUE(regist(hpfCpt));
    QStringList values;
    QList<QVariantMap> items;
    const QVariantMap record{
        {"mem", 1}, {"cpt", hpfCpt}, {"xPos", 0}, {"elm", 1}, {"cptName", "PreInputSection"}};
    // The record asks for element 1's graph at channel 0; the two items are the line and the
    // single high-pass point.
    ASSERT_TRUE(abstractor.renderPeqGraphItems(values, items, record, true, false));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1).value("itemName"), "PreInputSection_HPF_GraphCtrlPoint_0_0");
    // A high-pass at 80 Hz: the curve starts below the middle of the frame
    // and ends on it.
    const QStringList points = values.first().split('/');
    // The value starts with the xMAX and yMAX fields, then one x:y pair for each x from 0 to 297.
    ASSERT_EQ(points.size(), 2 + 298);
    EXPECT_EQ(points.at(0), "xMAX:297");
    EXPECT_LT(points.at(2).section(':', 1).toInt(), 10240 - 512 * 6);
    EXPECT_EQ(points.last(), "297:10240");
    // Every read went to the HPF element, none to the PEQ behind it.
    for (const QVariantMap &request : std::as_const(memory.requests))
        EXPECT_EQ(request.value("elm").toInt(), 1);

    // Only channels 0 and 1 exist, so position 2 has no graph and the render fails.
    QVariantMap beyond = record;
    beyond.insert("xPos", 2);
    EXPECT_FALSE(abstractor.renderPeqGraphItems(values, items, beyond, true, false));
}

TEST_F(PeqGraphs, makingTwiceKeepsOneGraphPerChannelAndRemovingDropsThemAll)
{
    ASSERT_TRUE(abstractor.createPeqGraphs(1, peqCpt, false));
    // A second make for the same component succeeds without adding a second graph per channel.
    ASSERT_TRUE(abstractor.createPeqGraphs(1, peqCpt, false));
    QStringList values;
    QList<QVariantMap> items;
    const QVariantMap record{{"mem", 1}, {"cpt", peqCpt}, {"xPos", 1}, {"cptName", "PEQ"}};
    EXPECT_TRUE(abstractor.renderPeqGraphItems(values, items, record, true, false));
    // The third argument true removes the component's graphs instead of making them; after that,
    // channel 1 renders nothing.
    EXPECT_TRUE(abstractor.createPeqGraphs(1, peqCpt, true));
    EXPECT_FALSE(abstractor.renderPeqGraphItems(values, items, record, true, false));
    // Nothing left to remove is no failure; no element to remove from is.
    EXPECT_TRUE(abstractor.createPeqGraphs(1, peqCpt, true));
    EXPECT_TRUE(abstractor.createSpkProcPeqGraphs(1, spkCpt, true));
    // SetUp replaced the element map, so component 5 has no elements and the removal fails.
    EXPECT_FALSE(abstractor.createPeqGraphs(1, 5, true));
}

// One family registered as component 9: its name, its element list, the band count of element 0
// and whether registration is to succeed.
struct registrationRow
{
    const char *name;
    QStringList elements;
    int bandCount; // of the first entry
    bool accepted;
};

void PrintTo(const registrationRow &row, std::ostream *os)
{
    *os << row.name;
}

class Registration : public PeqGraphs, public testing::WithParamInterface<registrationRow>
{
};

TEST_P(Registration, aFamilyRegistersOnlyWithTheElementsItsGraphsNeed)
{
    const registrationRow &row = GetParam();
    memory.components.insert(9, row.name);
    memory.elements.elements.insert(9, row.elements);
    // Every family gets the same shapes and seeded values, so only its name, element list and band
    // count decide the outcome. Eight bands are seeded in elements 0 and 4 whatever the shapes
    // say.
    memory.elements.shape(9, 0, 2, row.bandCount);
    memory.elements.shape(9, 4, 2, 3);
    for (int x : {0, 1}) {
        for (int b = 0; b < 8; ++b) {
            seedBand(memory, 9, 0, x, b, {});
            seedBand(memory, 9, 4, x, b, {});
        }
        memory.addPrm(9, 1, x, 0, prmValue(switchType, 0));
        memory.addPrm(9, 6, x, 2, prmValue(switchType, 0));
    }
    seedWays(memory, 9, 2);
    for (int x : {0, 1})
        seedDyn(memory, 9, 1, x, {});
    ASSERT_TRUE(abstractor.learnComponentName("1/9"));
    EXPECT_EQ(regist(9), row.accepted);
    bool unregistered = false;
    // A refused family must also read back as unregistered, and an accepted one must not.
    abstractor.isUnregistered(unregistered, {{"mem", 1}, {"cpt", 9}});
    EXPECT_EQ(unregistered, !row.accepted);
}

// Tests are named by row index, while PrintTo shows the family name in messages. Of the band
// counts 0, 8 and 9 for a PEQ, only 8 registers. A speaker processor registers here only with the
// full seven-element list. The compressor, gate and ducking rows register only with a Dyn element.
INSTANTIATE_TEST_SUITE_P(Families, Registration,
    testing::Values(registrationRow{"PEQ", {"PEQ", "Bypass"}, 8, true},
        registrationRow{"PEQ_3", {"Gain"}, 8, false},
        registrationRow{"PEQ_4", {"PEQ", "Bypass"}, 0, false},
        registrationRow{"PEQ_5", {"PEQ", "Bypass"}, 9, false},
        registrationRow{"PreInputSection_1", {"HPF"}, 1, true},
        registrationRow{"PreInputSection_2", {"Gain"}, 1, false},
        registrationRow{
            "SpeakerProcessor", {"In", "Delay", "Band", "Limit", "PEQ", "Gain", "Way"}, 1, true},
        registrationRow{"SpeakerProcessor_2", {"In", "PEQ"}, 1, false},
        registrationRow{"SpeakerProcessor_3", {"In", "Delay", "Xover", "Limit", "PEQ"}, 1, false},
        registrationRow{"SpeakerProcessor_4", {"In", "Out", "Band", "Limit", "PEQ"}, 1, false},
        registrationRow{"Compressor", {"Gain", "Dyn"}, 1, true},
        registrationRow{"Compressor_2", {"Gain"}, 1, false},
        registrationRow{"Gate", {"Gain", "Dyn"}, 1, true},
        registrationRow{"Ducking_4ch", {"Gain", "Dyn"}, 1, true},
        registrationRow{"Gate_2", {"Gain", "Limit"}, 1, false}),
    [](const auto &info) { return std::to_string(info.index); });

// The second channel's switch is missing: its fill fails after the first
// channel's graph was made, and the registration taken back leaves none.
TEST_F(PeqGraphs, aRegistrationWhoseFillFailsLeavesNoGraph)
{
    // Removing the address of channel 1's switch leaves the Bypass element with no parameter
    // there.
    memory.prms.remove(memoryStandIn::address(
        {{"cpt", peqCpt}, {"elm", 1}, {"xPos", 1}, {"yPos", 0}, {"prmNo", 0}, {"index", 0}}));
    EXPECT_FALSE(regist(peqCpt));
    QStringList values;
    QList<QVariantMap> items;
    EXPECT_FALSE(abstractor.renderPeqGraphItems(values, items,
        {{"mem", 1}, {"cpt", peqCpt}, {"xPos", 0}, {"cptName", "PEQ"}}, true, false));
    QList<QPair<QString, QVariantMap>> read;
    // The local list named read hides the fixture's read method, which is why the call goes
    // through this.
    EXPECT_FALSE(this->read(read, peqCpt, "PEQ_PEQ_GraphLine_0_0"));
}

// ---- reads of graph items

TEST_F(PeqGraphs, aReadGivesOnlyTheNamedItemAndNothingOnceUnregistered)
{
    ASSERT_TRUE(regist(peqCpt));
    ASSERT_TRUE(regist(spkCpt));
    for (const char *name : {"PEQ_PEQ_GraphLine_1_0", "PEQ_PEQ_GraphCtrlPoint_1_3"}) {
        SCOPED_TRACE(name);
        QList<QPair<QString, QVariantMap>> items;
        ASSERT_TRUE(read(items, peqCpt, name));
        EXPECT_EQ(namesOf(items), QStringList{name});
    }
    QList<QPair<QString, QVariantMap>> items;
    ASSERT_TRUE(read(items, spkCpt, "SpeakerProcessor_PEQ_Phase_GraphLine_1_0"));
    ASSERT_EQ(items.size(), 1);
    // The phase line's frame is 627 wide, against the PEQ's 297.
    EXPECT_TRUE(items.first().second.value("value").toString().startsWith("xMAX:627/yMAX:"));
    ASSERT_TRUE(read(items, spkCpt, "SpeakerProcessor_PEQ_Level_GraphCtrlPoint_0_2"));
    EXPECT_EQ(namesOf(items), QStringList{"SpeakerProcessor_PEQ_Level_GraphCtrlPoint_0_2"});
    // A row beyond the element's bands names no control point.
    EXPECT_FALSE(read(items, spkCpt, "SpeakerProcessor_PEQ_Level_GraphCtrlPoint_0_3"));

    // Unregistering drops the graphs, so a read of the same line that succeeded above now fails.
    ASSERT_TRUE(unregist(peqCpt));
    EXPECT_FALSE(read(items, peqCpt, "PEQ_PEQ_GraphLine_1_0"));
}

struct flagsRow
{
    const char *name;
    int cpt;
    const char *item;
    int enable;
    int visible;
    int lock;
};

void PrintTo(const flagsRow &row, std::ostream *os)
{
    *os << row.name;
}

class ItemFlags : public PeqGraphs, public testing::WithParamInterface<flagsRow>
{
};

TEST_P(ItemFlags, followTheBandsSwitchesAndExtensionBits)
{
    const flagsRow &row = GetParam();
    ASSERT_TRUE(regist(row.cpt));
    QList<QPair<QString, QVariantMap>> items;
    ASSERT_TRUE(read(items, row.cpt, row.item));
    ASSERT_EQ(items.size(), 1);
    const QVariantMap &keys = items.first().second;
    EXPECT_EQ(keys.value("enable").toInt(), row.enable);
    EXPECT_EQ(keys.value("visible").toInt(), row.visible);
    EXPECT_EQ(keys.value("lock").toInt(), row.lock);
}

// Channel 0's band 5 is bypassed and band 6 has type 10, so both points stay enabled but hidden.
// Channel 1's locked bands 3 and 4 give lock 2 to its line and to point 0, which has no lock bits
// itself. The HPF switch at 2 hides channel 1's line and its point.
INSTANTIATE_TEST_SUITE_P(Items, ItemFlags,
    testing::Values(flagsRow{"shownBand", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2", 1, 1, 0},
        flagsRow{"bypassedBand", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_5", 1, 0, 0},
        flagsRow{"bandOfNoFilterType", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_6", 1, 0, 0},
        flagsRow{"lockOfAnyBandOnTheLine", peqCpt, "PEQ_PEQ_GraphLine_1_0", 1, 1, 2},
        flagsRow{"lockOfAnyBandOnEachPoint", peqCpt, "PEQ_PEQ_GraphCtrlPoint_1_0", 1, 1, 2},
        flagsRow{"highPassOn", hpfCpt, "PreInputSection_HPF_GraphLine_0_0", 1, 1, 0},
        flagsRow{"highPassAtTwoIsOff", hpfCpt, "PreInputSection_HPF_GraphLine_1_0", 1, 0, 0},
        flagsRow{"highPassOffBypassesItsPoint", hpfCpt, "PreInputSection_HPF_GraphCtrlPoint_1_0", 1,
            0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- changes: the related functions redraw what moved

TEST_F(PeqGraphs, aChangeRedrawsTheLineThenEveryPointOnlyWhenTheGraphMoved)
{
    ASSERT_TRUE(regist(peqCpt));
    QList<QPair<QString, QVariantMap>> items;
    ASSERT_TRUE(change(items, peqCpt, 0, 0, 2, 2, 259.7));
    // The gain row comes first, then the line and all eight points of channel 0.
    EXPECT_EQ(namesOf(items), QStringList{"PEQ_Gain_0_2"} + peqItems(0));
    // 259.7 hundredths is cut to 259, which the point shows as 25 tenths
    // above the bottom of 20 dB.
    ASSERT_EQ(items.size(), 10);
    // Item 4 is band 2's point, after the gain row, the line and points 0 and 1. Its y of 225 is
    // the 200 tenths from the bottom up to 0 dB plus the 25 tenths.
    const QString point = items.at(4).second.value("value").toString();
    EXPECT_TRUE(point.startsWith("xMAX:297/yMAX:400/")) << point.toStdString();
    EXPECT_TRUE(point.endsWith(":225")) << point.toStdString();
    // 259 is what the graph already holds.
    ASSERT_TRUE(change(items, peqCpt, 0, 0, 2, 2, 259));
    EXPECT_EQ(namesOf(items), QStringList{"PEQ_Gain_0_2"});
    // The switch of the channel: its line greys out.
    ASSERT_TRUE(change(items, peqCpt, 1, 0, 0, 0, 1));
    ASSERT_EQ(namesOf(items), QStringList{"PEQ_On_0_0"} + peqItems(0));
    EXPECT_EQ(items.at(1).second.value("enable").toInt(), 0);
}

TEST_F(PeqGraphs, theBandwidthFollowsTheGraphItemsWhicheverTokenComesFirst)
{
    ASSERT_TRUE(regist(peqCpt));
    // Q is seeded at 20, so 21 and then 22 both differ from what the graph holds, and each pass
    // redraws.
    float q = 21;
    for (const char *functions : {"PeqGraph PeqBw", "PeqBw PeqGraph"}) {
        SCOPED_TRACE(functions);
        loadRows(functions);
        QList<QPair<QString, QVariantMap>> items;
        ASSERT_TRUE(change(items, peqCpt, 0, 1, 4, 0, q++));
        // PEQ_BW_1_4 has no row in the tables; it comes from the PeqBw token and follows the graph
        // items whichever token is listed first.
        EXPECT_EQ(
            namesOf(items), QStringList{"PEQ_Q_1_4"} + peqItems(1) + QStringList{"PEQ_BW_1_4"});
    }
}

TEST_F(PeqGraphs, bothEqualiserTokensRunTheUpdateOnce)
{
    ASSERT_TRUE(regist(peqCpt));
    QList<QPair<QString, QVariantMap>> items;
    ASSERT_TRUE(change(items, peqCpt, 0, 0, 1, 4, 2));
    // PEQ_Type carries both PeqGraph and HpfGraph, yet channel 0's line and points appear once,
    // after the type row.
    EXPECT_EQ(namesOf(items), QStringList{"PEQ_Type_0_1"} + peqItems(0));
}

TEST_F(PeqGraphs, theSpeakerProcessorRedrawsItsLevelThenItsPhase)
{
    ASSERT_TRUE(regist(spkCpt));
    QList<QPair<QString, QVariantMap>> items;
    // Changing the gain of band 2 on channel 1 redraws the level line and its three points before
    // the phase line, which has no control-point row.
    ASSERT_TRUE(change(items, spkCpt, 4, 1, 2, 2, -600));
    EXPECT_EQ(namesOf(items),
        QStringList{"SP_PEQ_Gain_1_2"}
            + channelItems("SpeakerProcessor_PEQ_Level_GraphLine",
                "SpeakerProcessor_PEQ_Level_GraphCtrlPoint", 1, 3)
            + QStringList{"SpeakerProcessor_PEQ_Phase_GraphLine_1_0"});
    // The mute at element 6, parameter 2, redraws the same six items: its own row, the level line
    // with three points and the phase line.
    ASSERT_TRUE(change(items, spkCpt, 6, 1, 0, 2, 1));
    EXPECT_EQ(items.size(), 1 + 4 + 1);
}

// A change the graph cannot take fails whole: not even the parameter's own
// item is reported.
TEST_F(PeqGraphs, aChangeTheGraphCannotTakeReportsNothing)
{
    ASSERT_TRUE(regist(peqCpt));
    QList<QPair<QString, QVariantMap>> items;
    // PEQ_Odd is parameter 3 of the Bypass element, which SetUp never seeds.
    EXPECT_FALSE(change(items, peqCpt, 1, 0, 0, 3, 1));
    EXPECT_TRUE(items.isEmpty());
    // A channel never registered has no graph to update.
    EXPECT_FALSE(change(items, spkCpt, 4, 0, 0, 2, 100, false));
    EXPECT_TRUE(items.isEmpty());
}

// ---- dragged control points

struct pointRow
{
    const char *name;
    int cpt;
    const char *item;
    // Holds the dragged position as x:y fractions of the frame; the 0:0 and 1:1 rows are the
    // corners.
    const char *text;
    // "prmNo:type:value" per write; nullptr: the write fails.
    const char *writes;
};

void PrintTo(const pointRow &row, std::ostream *os)
{
    *os << row.name;
}

class ControlPoint : public PeqGraphs, public testing::WithParamInterface<pointRow>
{
};

TEST_P(ControlPoint, writesTheBandsFrequencyThenGainOnlyWhereTheyMove)
{
    const pointRow &row = GetParam();
    ASSERT_TRUE(regist(peqCpt));
    ASSERT_TRUE(regist(hpfCpt));
    ASSERT_TRUE(regist(spkCpt));
    memory.requests.clear();
    QList<QVariantMap> writes;
    // Set type 0 passes the text as the control point's position.
    const bool ok = abstractor.setPrm(
        writes, idOf(row.cpt, row.item), {{"setPrmType", "0"}, {"value", row.text}});
    // Success must match whether the row lists writes at all; a failed set leaves the write list
    // empty.
    ASSERT_EQ(ok, row.writes != nullptr);
    if (!ok) {
        EXPECT_TRUE(writes.isEmpty());
        return;
    }
    QStringList written;
    for (const QVariantMap &write : std::as_const(writes))
        written << QStringLiteral("%1:%2:%3")
                       .arg(write.value("prmNo").toInt())
                       .arg(write.value("type").toInt())
                       .arg(write.value("val").toDouble(), 0, 'g', 6);
    // samePosition expects the empty string: nothing moved, so the set succeeds with no write.
    EXPECT_EQ(written.join('|'), row.writes);
}

// The x fraction maps 0 to 19.9526 Hz and 1 to 19952.6 Hz, and 0.5 to their geometric mean,
// √(19.9526 × 19952.6) ≈ 630.957. Frequency (parameter 1, type 10) is written before gain
// (parameter 2, type 2). The HPF writes only its frequency, at parameter 0, and type 6 writes no
// gain. The PEQ corners write gain at -1800 and 1800, the limits prmValue sets. 0.5:0.9 on channel
// 1's band 2 keeps its frequency and writes only gain, 1590.
INSTANTIATE_TEST_SUITE_P(Positions, ControlPoint,
    testing::Values(pointRow{"middle", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2", "0.5:0.75",
                        "1:10:630.957|2:2:1000"},
        pointRow{
            "bottomCorner", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2", "0:0", "1:10:19.9526|2:2:-1800"},
        pointRow{"topCorner", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2", "1:1", "1:10:19952.6|2:2:1800"},
        pointRow{"speakerProcessor", spkCpt, "SpeakerProcessor_PEQ_Level_GraphCtrlPoint_0_1",
            "0.5:0.75", "1:10:630.957|2:2:500"},
        pointRow{"speakerProcessorBottom", spkCpt, "SpeakerProcessor_PEQ_Level_GraphCtrlPoint_0_1",
            "0:0", "1:10:19.9526|2:2:-1800"},
        pointRow{"highPassFrequencyOnly", hpfCpt, "PreInputSection_HPF_GraphCtrlPoint_0_0",
            "0.5:0.75", "0:10:630.957"},
        pointRow{
            "typeWithoutGain", peqCpt, "PEQ_PEQ_GraphCtrlPoint_1_7", "0.5:0.75", "1:10:630.957"},
        pointRow{"samePosition", peqCpt, "PEQ_PEQ_GraphCtrlPoint_1_2", "0.5:0.75", ""},
        pointRow{"gainAloneTruncated", peqCpt, "PEQ_PEQ_GraphCtrlPoint_1_2", "0.5:0.9", "2:2:1590"},
        pointRow{"onePart", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2", "0.5", nullptr},
        pointRow{"threeParts", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2", "0.5:0.5:0", nullptr},
        pointRow{"empty", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2", "", nullptr},
        pointRow{"missingGain", peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2", "0.5:", nullptr},
        pointRow{"bandBeyondTheElement", spkCpt, "SpeakerProcessor_PEQ_Level_GraphCtrlPoint_0_3",
            "0.5:0.75", nullptr}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PeqGraphs, aControlPointReadsTheBandBeforeItLooksAtTheText)
{
    ASSERT_TRUE(regist(peqCpt));
    memory.requests.clear();
    QList<QVariantMap> writes;
    // The text 0.5 lacks its gain part, yet the band is read before that is found.
    EXPECT_FALSE(abstractor.setPrm(writes, idOf(peqCpt, "PEQ_PEQ_GraphCtrlPoint_0_2"),
        {{"setPrmType", "0"}, {"value", "0.5"}}));
    QStringList reads;
    for (const QVariantMap &request : std::as_const(memory.requests))
        reads << QStringLiteral("%1:%2")
                     .arg(request.value("prmNo").toInt())
                     .arg(request.value("flags").toUInt());
    // The last two reads are the band's frequency and gain, parameters 1 and 2, each with flags
    // 16.
    EXPECT_TRUE(reads.join(' ').endsWith("1:16 2:16")) << reads.join(' ').toStdString();

    // Without the channel's graph nothing is read or written.
    QVariantMap item{{"mem", 1}, {"cpt", spkCpt}, {"elm", 4}, {"xPos", 0}, {"yPos", 0},
        {"prmNo", 1}, {"cptName", "SpeakerProcessor"}};
    QList<QVariantMap> values;
    QList<QVariantMap> addresses;
    // The speaker processor is not registered in this test, so even a well-formed position fails.
    EXPECT_FALSE(abstractor.controlPointToPrms(values, addresses, "0.5:0.5", item));
    // The PEQ is registered, but band 8 lies past its bands 0 to 7.
    item.insert({{"cpt", peqCpt}, {"cptName", "PEQ"}, {"elm", 0}, {"yPos", 8}});
    EXPECT_FALSE(abstractor.controlPointToPrms(values, addresses, "0.5:0.5", item));
    EXPECT_TRUE(values.isEmpty());
    EXPECT_TRUE(addresses.isEmpty());
}

TEST_F(PeqGraphs, aLineIsNeverWrittenWhateverTheSetType)
{
    ASSERT_TRUE(regist(peqCpt));
    ASSERT_TRUE(regist(spkCpt));
    for (const char *id :
        {"1/6/PEQ_PEQ_GraphLine_0_0", "1/11/SpeakerProcessor_PEQ_Level_GraphLine_0_0",
            "1/11/SpeakerProcessor_PEQ_Phase_GraphLine_0_0"}) {
        // Set types 0 to 3 are tried, the last without a value; every combination must fail for
        // every line and write nothing.
        for (const attributeMap &request : {attributeMap{{"setPrmType", "0"}, {"value", "0.5"}},
                 attributeMap{{"setPrmType", "1"}, {"value", "1000"}},
                 attributeMap{{"setPrmType", "2"}, {"value", "1"}},
                 attributeMap{{"setPrmType", "3"}}}) {
            SCOPED_TRACE(std::string(id) + " " + request.value("setPrmType").toStdString());
            QList<QVariantMap> writes;
            EXPECT_FALSE(abstractor.setPrm(writes, id, request));
            EXPECT_TRUE(writes.isEmpty());
        }
    }
}

} // namespace
