// The compressor, gate and ducker graph items through the Abstractor's entry
// points: registration, reads, and the changes that redraw them. The curves
// are the graphs' own tests'; here the items, their names and flags.

#include "compressorText.h"
#include "graphItemFixture.h"

#include <cmath>
#include <limits>

namespace {

constexpr int compCpt = 20; // 2 channels
constexpr int gateCpt = 21;
constexpr int duckCpt = 22;
constexpr int linearType = 4;

QString dynRow(
    const QString &name, const QString &cptName, int prmNo, int abstType, const QString &rest)
{
    return row(name, cptName, 1, 2, 1, prmNo, linearType, abstType, rest);
}

QStringList dynamicsRows()
{
    const QString comp = QStringLiteral("Compressor");
    const QString compGraph = related("CompressorGraph");
    return {
        dynRow("Compressor_Dyn_GraphLine", comp, 0, 104, viewOnly),
        dynRow("CompThreshold", comp, 0, 0, compGraph),
        dynRow("CompRatio", comp, 1, 0, compGraph),
        dynRow("CompKnee", comp, 2, 0, compGraph),
        // A parameter the graph does not take, wrongly tied to it.
        dynRow("CompAttack", comp, 3, 0, compGraph),
        dynRow("CompGain", comp, 5, 0, compGraph),
        dynRow("Gate_Dyn_GraphLine", "Gate", 0, 105, viewOnly),
        dynRow("GateThreshold", "Gate", 0, 0, related("GateGraph")),
        dynRow("Ducking_Dyn_GraphLine", "Ducking", 0, 105, viewOnly),
        dynRow("DuckingRange", "Ducking", 1, 0, related("GateGraph")),
    };
}

class DynamicsGraphs : public graphItemsFixture
{
protected:
    void SetUp() override
    {
        graphItemsFixture::SetUp();
        memory.components.insert(compCpt, "Compressor");
        memory.components.insert(gateCpt, "Gate");
        memory.components.insert(duckCpt, "Ducking_4ch");
        for (int cpt : {compCpt, gateCpt, duckCpt}) {
            memory.elements.elements.insert(cpt, {"Gain", "Dyn"});
            memory.elements.shape(cpt, 1, 2, 1);
            for (int x : {0, 1})
                seedDyn(memory, cpt, 1, x, {});
        }
        ASSERT_TRUE(writeViewItemTables(folder, dynamicsRows()));
        ASSERT_TRUE(abstractor.load("QAD2470", folder.path()));
    }
    QString lineText(int cpt, const QString &item)
    {
        QList<QPair<QString, QVariantMap>> items;
        if (!read(items, cpt, item) || items.size() != 1)
            return {};
        return items.first().second.value("value").toString();
    }
};

TEST_F(DynamicsGraphs, aCompressorHasOneLinePerChannelWhileRegistered)
{
    ASSERT_TRUE(regist(compCpt));
    const QString defaults = compressorText(-20, 40, 2, 0);
    for (const char *name : {"Compressor_Dyn_GraphLine_0_0", "Compressor_Dyn_GraphLine_1_0"}) {
        SCOPED_TRACE(name);
        QList<QPair<QString, QVariantMap>> items;
        ASSERT_TRUE(read(items, compCpt, name));
        ASSERT_EQ(namesOf(items), QStringList{name});
        EXPECT_EQ(items.first().second.value("value").toString(), defaults);
        EXPECT_EQ(items.first().second.value("enable").toInt(), 1);
        EXPECT_EQ(items.first().second.value("visible").toInt(), 1);
    }
    QList<QPair<QString, QVariantMap>> items;
    EXPECT_FALSE(read(items, compCpt, "Compressor_Dyn_GraphLine_2_0"));
    ASSERT_TRUE(unregist(compCpt));
    EXPECT_FALSE(read(items, compCpt, "Compressor_Dyn_GraphLine_0_0"));
}

// The gate graph names its line by the mode its component's name set.
TEST_F(DynamicsGraphs, aGateOrDuckerLineIsNamedByItsComponent)
{
    for (const auto &[cpt, name] : QList<QPair<int, QString>>{
             {gateCpt, "Gate_Dyn_GraphLine_1_0"}, {duckCpt, "Ducking_Dyn_GraphLine_1_0"}}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(regist(cpt));
        QList<QPair<QString, QVariantMap>> items;
        ASSERT_TRUE(read(items, cpt, name));
        EXPECT_EQ(namesOf(items), QStringList{name});
    }
    // The ducker keeps its name when its own change redraws it.
    QList<QPair<QString, QVariantMap>> items;
    ASSERT_TRUE(change(items, duckCpt, 1, 0, 0, 1, 12));
    EXPECT_EQ(namesOf(items), (QStringList{"DuckingRange_0_0", "Ducking_Dyn_GraphLine_0_0"}));
}

TEST_F(DynamicsGraphs, aChangeRedrawsTheLineWithTheValueCutTowardZero)
{
    ASSERT_TRUE(regist(compCpt));
    QList<QPair<QString, QVariantMap>> items;
    ASSERT_TRUE(change(items, compCpt, 1, 1, 0, 0, -30.7));
    ASSERT_EQ(namesOf(items), (QStringList{"CompThreshold_1_0", "Compressor_Dyn_GraphLine_1_0"}));
    EXPECT_EQ(items.at(1).second.value("value").toString(), compressorText(-30, 40, 2, 0));
    // -30 is what the graph holds already: nothing to redraw.
    ASSERT_TRUE(change(items, compCpt, 1, 1, 0, 0, -30));
    EXPECT_EQ(namesOf(items), QStringList{"CompThreshold_1_0"});
    // The ratio at its maximum is infinite: flat above the threshold.
    ASSERT_TRUE(change(items, compCpt, 1, 0, 0, 1, 400));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1).second.value("value").toString(), compressorText(-20, 400, 2, 0));
}

// A change the graph cannot take fails whole: the parameter's own item is
// not reported either.
TEST_F(DynamicsGraphs, aChangeTheGraphCannotTakeReportsNothing)
{
    ASSERT_TRUE(regist(compCpt));
    QList<QPair<QString, QVariantMap>> items;
    EXPECT_FALSE(change(items, compCpt, 1, 0, 0, 3, 5));
    EXPECT_TRUE(items.isEmpty());
    bool changed = false;
    const QVariantMap threshold{{"mem", 1}, {"cpt", compCpt}, {"elm", 1}, {"xPos", 0}, {"prmNo", 0},
        {"max", 400}, {"min", 10}};
    for (const float value : {std::numeric_limits<float>::quiet_NaN(),
             std::numeric_limits<float>::infinity(), 3.0e9f, -3.0e9f}) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(abstractor.updateCompressorGraph(changed, threshold, value));
        QVariantMap ratio = threshold;
        ratio.insert("prmNo", 1);
        EXPECT_FALSE(abstractor.updateCompressorGraph(changed, ratio, value));
    }
    // A ratio change without the parameter's limits.
    QVariantMap ratio = threshold;
    ratio.insert("prmNo", 1);
    ratio.remove("max");
    EXPECT_FALSE(abstractor.updateCompressorGraph(changed, ratio, 50));
}

struct fillRow
{
    const char *name;
    int prmNo;
    QVariantMap reply; // what replaces the channel's parameter
};

void PrintTo(const fillRow &row, std::ostream *os)
{
    *os << row.name;
}

class DynamicsFill : public DynamicsGraphs, public testing::WithParamInterface<fillRow>
{
};

// Channel 1's input breaks the fill after channel 0's graph was made: the
// registration is refused and keeps no graph.
TEST_P(DynamicsFill, aRefusedInputFailsTheRegistrationAndKeepsNothing)
{
    memory.addPrm(compCpt, 1, 1, GetParam().prmNo, GetParam().reply);
    EXPECT_FALSE(regist(compCpt));
    QStringList values;
    QList<QVariantMap> items;
    EXPECT_FALSE(abstractor.renderCompressorItem(
        values, items, {{"mem", 1}, {"cpt", compCpt}, {"xPos", 0}}, false));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DynamicsFill,
    testing::Values(fillRow{"ratioLimitsEqual", 1, graphInput(40, 0, 400, 400)},
        fillRow{"ratioWithoutLimits", 1, {{"val", 40}, {"exbit", 0}}},
        fillRow{"kneeWithoutValue", 2, {{"exbit", 0}}},
        fillRow{"gainNoInteger", 5, graphInput(1.0e12)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DynamicsGraphs, theLockIsTheStrongestOfTheChannelsInputs)
{
    for (const auto &[exbit, lock] : QList<QPair<int, int>>{{0, 0}, {0x1000, 1}, {0x2000, 2}}) {
        SCOPED_TRACE(exbit);
        dynInputs in;
        in.exbit = exbit;
        seedDyn(memory, gateCpt, 1, 0, in);
        ASSERT_TRUE(regist(gateCpt));
        QList<QPair<QString, QVariantMap>> items;
        ASSERT_TRUE(read(items, gateCpt, "Gate_Dyn_GraphLine_0_0"));
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items.first().second.value("lock").toInt(), lock);
        ASSERT_TRUE(unregist(gateCpt));
    }
}

} // namespace
