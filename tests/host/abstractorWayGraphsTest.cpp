// The speaker processor's crossover and delay graph items through the
// Abstractor's entry points: registration beside the equaliser graphs, reads
// of one way's line, and the changes that redraw them.

#include "graphItemFixture.h"

namespace {

// Component number under which every test here names, shapes and registers the speaker processor.
constexpr int spkCpt = 23;
// Passed in the same column of every row of wayRows; no test varies it.
constexpr int linearType = 4;

// Rows for the view item tables: three view-only graph lines and four inputs, each input with the
// graph names it is related to. Those related names decide what a change redraws. LpfFreq names
// both crossover graphs, so changing it redraws the level and phase lines, while Polarity names
// only the phase graph. For each input, the first and fourth numbers match the element and
// parameter numbers that the update and change tests use for it; LpfFreq, for example, is element
// 2, parameter 2.
QStringList wayRows()
{
    const QString spk = QStringLiteral("SpeakerProcessor");
    const QString both = related("SpkProcXOverLevelGraph SpkProcXOverPhaseGraph");
    const QString delay = related("SpkProcDelayPhaseGraph");
    return {
        row("SpeakerProcessor_Band_Level_GraphLine", spk, 2, 6, 1, 2, linearType, 106, viewOnly),
        row("SpeakerProcessor_Band_Phase_GraphLine", spk, 2, 6, 1, 2, linearType, 107, viewOnly),
        row("SpeakerProcessor_Delay_Phase_GraphLine", spk, 1, 6, 1, 1, linearType, 111, viewOnly),
        row("LpfFreq", spk, 2, 6, 1, 2, linearType, 0, both),
        row("Polarity", spk, 2, 6, 1, 8, linearType, 0, related("SpkProcXOverPhaseGraph")),
        row("SpeakerProcessor_WayGain", spk, 6, 6, 1, 0, linearType, 0,
            related("SpkProcXOverLevelGraph")),
        row("DelayOn", spk, 1, 6, 1, 0, linearType, 0, delay),
    };
}

class WayGraphs : public graphItemsFixture
{
protected:
    void SetUp() override
    {
        // The base setup comes first; the lines after it add to its memory and write into its
        // folder.
        graphItemsFixture::SetUp();
        memory.components.insert(spkCpt, "SpeakerProcessor");
        // Three ways, so way 3 is one past the last in the read and update tests.
        useWays(3);
        // The tables must be in the folder before load reads them from the folder's path.
        ASSERT_TRUE(writeViewItemTables(folder, wayRows()));
        ASSERT_TRUE(abstractor.load("QAD2470", folder.path()));
    }
    // A speaker processor of `ways` ways with one PEQ band per way.
    void useWays(int ways,
        const QStringList &elements = {"In", "Delay", "Band", "Limit", "PEQ", "Gain", "Way"})
    {
        // Replaces any earlier element list, so the refusal test can call this again for each of
        // its rows.
        memory.elements.elements.insert(spkCpt, elements);
        memory.elements.shape(spkCpt, 4, 2, 1);
        // Element 4, the PEQ in the default list, gets parameters 0 to 4 at positions 0 and 1,
        // with parameter 1 at 1000 and the others at 0; element 6 gets parameter 2 at both
        // positions.
        for (int x : {0, 1}) {
            for (int prmNo = 0; prmNo < 5; ++prmNo)
                memory.addPrm(spkCpt, 4, x, prmNo, graphInput(prmNo == 1 ? 1000 : 0));
            memory.addPrm(spkCpt, 6, x, 2, graphInput(0));
        }
        // Called last, so the ways are seeded over the elements and parameters set just above.
        seedWays(memory, spkCpt, ways);
    }
    // Address of one way's parameter for the update calls: memory 1, this component, and the way
    // as xPos.
    static QVariantMap wayRecord(int elm, int way, int prmNo = 0)
    {
        return {{"mem", 1}, {"cpt", spkCpt}, {"elm", elm}, {"xPos", way}, {"prmNo", prmNo}};
    }
    // Whether the component holds any of its speaker processor graphs.
    bool anyGraph()
    {
        QStringList values;
        QList<QVariantMap> items;
        const QVariantMap record = wayRecord(2, 0);
        // True if any one of the three render calls still finds a graph for way 0 of element 2;
        // the tests expect false after unregistering and after a refused registration.
        return abstractor.renderSpkProcPeqLevelItems(values, items, record, true, false)
            || abstractor.renderCrossOverLevelItem(values, items, record, false)
            || abstractor.renderDelayPhaseItem(values, items, record, false);
    }
};

TEST_F(WayGraphs, eachWayHasItsLevelPhaseAndDelayLine)
{
    ASSERT_TRUE(regist(spkCpt));
    for (const char *base : {"SpeakerProcessor_Band_Level_GraphLine",
             "SpeakerProcessor_Band_Phase_GraphLine", "SpeakerProcessor_Delay_Phase_GraphLine"}) {
        // Runs to way 3, one past the three ways, whose read must be refused.
        for (int way = 0; way < 4; ++way) {
            // Item names are "<base>_<way>_0", e.g. "SpeakerProcessor_Band_Level_GraphLine_1_0"
            // for way 1.
            const QString name = QStringLiteral("%1_%2_0").arg(base).arg(way);
            SCOPED_TRACE(name.toStdString());
            QList<QPair<QString, QVariantMap>> items;
            // The read succeeds only for ways 0 to 2.
            ASSERT_EQ(read(items, spkCpt, name), way < 3);
            if (way == 3)
                continue;
            ASSERT_EQ(namesOf(items), QStringList{name});
            EXPECT_TRUE(items.first().second.value("value").toString().startsWith("xMAX:627/"));
            EXPECT_EQ(items.first().second.value("visible").toInt(), 1);
        }
    }
    // After unregistering, none of the three graphs is left to render.
    ASSERT_TRUE(unregist(spkCpt));
    EXPECT_FALSE(anyGraph());
}

TEST_F(WayGraphs, eachGraphTakesOnlyItsOwnInputs)
{
    ASSERT_TRUE(regist(spkCpt));
    struct updateRow
    {
        const char *name;
        QVariantMap record;
        bool level;
        bool phase;
        bool delay;
    };
    // Each row says which of the three updates should take the change. The low-pass frequency and
    // parameter 7 move both crossover lines, polarity moves only the phase line, and the way gain
    // only the level line. Both element 1 parameters move only the delay line. Way 3, past the
    // three ways, and element 2's parameter 1 move none.
    const QList<updateRow> rows{{"lowPassFrequency", wayRecord(2, 1, 2), true, true, false},
        {"highPassShape", wayRecord(2, 1, 7), true, true, false},
        {"polarity", wayRecord(2, 1, 8), false, true, false},
        {"wayGain", wayRecord(6, 1, 0), true, false, false},
        {"wayBeyondTheGraph", wayRecord(2, 3, 2), false, false, false},
        {"delaySwitch", wayRecord(1, 1, 0), false, false, true},
        {"delayTime", wayRecord(1, 1, 1), false, false, true},
        {"delayOfTheBand", wayRecord(2, 1, 1), false, false, false}};
    for (const updateRow &row : rows) {
        SCOPED_TRACE(row.name);
        bool changed = false;
        // Each update returns whether the record belongs to its graph; the shared changed flag is
        // not checked here.
        EXPECT_EQ(abstractor.updateCrossOverGraph(changed, row.record, 1), row.level);
        EXPECT_EQ(abstractor.updateCrossOverPhaseGraph(changed, row.record, 1), row.phase);
        EXPECT_EQ(abstractor.updateDelayPhaseGraph(changed, row.record, 1), row.delay);
        // A value of 3.0e9 is refused by the phase update, even for the rows it otherwise takes.
        EXPECT_FALSE(abstractor.updateCrossOverPhaseGraph(changed, row.record, 3.0e9f));
    }
}

TEST_F(WayGraphs, aChangeRedrawsItsWaysLines)
{
    ASSERT_TRUE(regist(spkCpt));
    QList<QPair<QString, QVariantMap>> items;
    // Element 2, way 1, parameter 2 (LpfFreq) set to 3000 returns the item itself and way 1's
    // level and phase lines, but not its delay line.
    ASSERT_TRUE(change(items, spkCpt, 2, 1, 0, 2, 3000));
    EXPECT_EQ(namesOf(items),
        (QStringList{"LpfFreq_1_0", "SpeakerProcessor_Band_Level_GraphLine_1_0",
            "SpeakerProcessor_Band_Phase_GraphLine_1_0"}));
    // Parameter 8 is Polarity, related only to the phase graph, so way 0's level line is not
    // redrawn.
    ASSERT_TRUE(change(items, spkCpt, 2, 0, 0, 8, 1));
    EXPECT_EQ(
        namesOf(items), (QStringList{"Polarity_0_0", "SpeakerProcessor_Band_Phase_GraphLine_0_0"}));
    // The delay line is greyed while its switch is off.
    ASSERT_TRUE(read(items, spkCpt, "SpeakerProcessor_Delay_Phase_GraphLine_2_0"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().second.value("enable").toInt(), 0);
    EXPECT_EQ(items.first().second.value("visible").toInt(), 1);
    // Element 1, way 2, parameter 0 is DelayOn; setting it to 1 redraws way 2's delay line, which
    // is now enabled.
    ASSERT_TRUE(change(items, spkCpt, 1, 2, 0, 0, 1));
    ASSERT_EQ(
        namesOf(items), (QStringList{"DelayOn_2_0", "SpeakerProcessor_Delay_Phase_GraphLine_2_0"}));
    EXPECT_EQ(items.at(1).second.value("enable").toInt(), 1);
}

TEST_F(WayGraphs, oneLockedInputLocksEveryWaysLines)
{
    // Four ways, seeded again before registration, so the locked input sits on the last way.
    useWays(4);
    QVariantMap shape = graphInput(0, 0x2000);
    // Only parameter 6 of element 2 at way 3 carries the 0x2000 flag, yet every way's level and
    // phase lines are expected to report lock 2.
    memory.addPrm(spkCpt, 2, 3, 6, shape);
    ASSERT_TRUE(regist(spkCpt));
    for (int way = 0; way < 4; ++way) {
        for (const char *base :
            {"SpeakerProcessor_Band_Level_GraphLine", "SpeakerProcessor_Band_Phase_GraphLine"}) {
            const QString name = QStringLiteral("%1_%2_0").arg(base).arg(way);
            SCOPED_TRACE(name.toStdString());
            QList<QPair<QString, QVariantMap>> items;
            ASSERT_TRUE(read(items, spkCpt, name));
            ASSERT_EQ(items.size(), 1);
            EXPECT_EQ(items.first().second.value("lock").toInt(), 2);
        }
    }
}

// 31.3 us is two samples at 48 kHz, its whole part only one.
TEST_F(WayGraphs, theDelayTimeIsReadWithItsFraction)
{
    // Time 31.3 and switch 1 go on way 0 of element 1 before registering, so the registered graph
    // reads them.
    memory.addPrm(spkCpt, 1, 0, 1, graphInput(31.3));
    memory.addPrm(spkCpt, 1, 0, 0, graphInput(1));
    ASSERT_TRUE(regist(spkCpt));
    // A graph built apart and fed the same time and switch gives the text that the registered line
    // must match, fraction included.
    DelayPhaseGraph expected(3, 628, 180, -180);
    bool changed = false;
    expected.setDelayTime(changed, 31.3f, 0, 0);
    expected.setDelayOn(changed, 1, 0, 0);
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    // The curves are summed before the text is taken from them.
    ASSERT_TRUE(expected.sumCurves(0));
    ASSERT_TRUE(expected.getWayGraphText(text, enable, visible, lock, 0));
    QList<QPair<QString, QVariantMap>> items;
    ASSERT_TRUE(read(items, spkCpt, "SpeakerProcessor_Delay_Phase_GraphLine_0_0"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first().second.value("value").toString(), text);
    EXPECT_EQ(items.first().second.value("enable").toInt(), 1);
}

// A registration the way graphs refuse keeps none of the component's graphs,
// the equaliser ones made before included.
TEST_F(WayGraphs, aRefusedWayElementKeepsNoGraph)
{
    struct refusalRow
    {
        const char *name;
        int ways;
        QStringList elements;
    };
    const QList<refusalRow> rows{{"noWays", 0, {"In", "Delay", "Band", "Limit", "PEQ"}},
        {"sevenWays", 7, {"In", "Delay", "Band", "Limit", "PEQ"}},
        {"noBand", 2, {"In", "Delay", "Xover", "Limit", "PEQ"}},
        {"noDelay", 2, {"In", "Out", "Band", "Limit", "PEQ"}}};
    for (const refusalRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Seeds the memory again for each row; each row must fail registration and leave no graph
        // behind.
        useWays(row.ways, row.elements);
        EXPECT_FALSE(regist(spkCpt));
        EXPECT_FALSE(anyGraph());
    }
    // Nothing to remove is no failure.
    EXPECT_TRUE(abstractor.createCrossOverGraphs(1, spkCpt, true));
    EXPECT_TRUE(abstractor.createDelayPhaseGraphs(1, spkCpt, true));
}

} // namespace
