// Delay units and the derived view items of delays (the time in a second
// unit) and of equaliser bands (the bandwidth beside the Q), against a
// parameter memory that fills in only what each request mask asks for.

#include "Abstractor.h"
#include "abstractorTableFixture.h"
#include "delayUnits.h"

#include <gtest/gtest.h>

#include <QMetaType>

#include <limits>
#include <ostream>
#include <string>

namespace {

// ---- the unit table on its own

struct unitRow
{
    // The unit index, from 0 to 5; each one has a row below.
    unsigned unit;
    int display; // of 10000 microseconds
    const char *text;
    int back; // microseconds of that display integer
};

void PrintTo(const unitRow &row, std::ostream *out)
{
    *out << "unit " << row.unit;
}

class DelayUnits : public testing::TestWithParam<unitRow>
{
};

// Each step returns 0 on success. The chain is the unit's constant, then 10000 µs to a display
// integer, then its text, then back to microseconds. Unit 2, for example, gives 34, then "3.4",
// then 9896 µs.
TEST_P(DelayUnits, tenMillisecondsShowAndComeBackInEachUnit)
{
    const unitRow &row = GetParam();
    float constant = 0;
    ASSERT_EQ(delayUnitConstant(constant, row.unit), 0u);

    int display = -1;
    ASSERT_EQ(microsecondsToUnits(row.unit, 10000, constant, display), 0u);
    EXPECT_EQ(display, row.display);

    char text[100];
    ASSERT_EQ(delayUnitText(row.unit, quint32(display), text, sizeof text), 0u);
    EXPECT_STREQ(text, row.text);

    int time = -1;
    ASSERT_EQ(unitsToMicroseconds(row.unit, quint32(display), constant, time), 0u);
    EXPECT_EQ(time, row.back);
}

// Metres and feet lose precision to their 0.1 step.
INSTANTIATE_TEST_SUITE_P(AllUnits, DelayUnits,
    testing::Values(unitRow{0, 1000, "10.00", 10000}, unitRow{1, 480, "480", 10000},
        unitRow{2, 34, "3.4", 9896}, unitRow{3, 113, "11.3", 10024}, unitRow{4, 30, "0.30", 10000},
        unitRow{5, 20, "0.020", 10000}));

TEST(DelayUnitsRainy, aUnitOfSixOrMoreIsRefusedByEveryFunction)
{
    // unsigned(-1) checks that the largest value is refused like 6 and 7, not wrapped into range.
    for (unsigned unit : {6u, 7u, unsigned(-1)}) {
        SCOPED_TRACE(unit);
        double factor = 0;
        float constant = 0;
        int out = 0;
        char text[100] = "untouched";
        EXPECT_EQ(delayUnitFactor(factor, unit), delayUnitInvalid);
        EXPECT_EQ(delayUnitConstant(constant, unit), delayUnitInvalid);
        EXPECT_EQ(microsecondsToUnits(unit, 10000, 1.0f, out), delayUnitInvalid);
        EXPECT_EQ(unitsToMicroseconds(unit, 1000, 1.0f, out), delayUnitInvalid);
        EXPECT_EQ(delayUnitText(unit, 1000, text, sizeof text), delayUnitInvalid);
        // A refused unit writes nothing into the text buffer.
        EXPECT_STREQ(text, "untouched");
    }
    EXPECT_EQ(delayUnitInvalid, 0x80000001u);
}

TEST(DelayUnitsRainy, aShortBufferGetsATerminatedBeginning)
{
    // A three-character buffer gets the first two characters of "10.00" and a terminator. A size
    // of 0 is refused.
    char text[3] = {'x', 'x', 'x'};
    EXPECT_EQ(delayUnitText(0, 1000, text, sizeof text), 0u);
    EXPECT_STREQ(text, "10");
    EXPECT_EQ(delayUnitText(0, 1000, text, 0), delayUnitInvalid);
}

// ---- the Abstractor's delay and bandwidth items

// What the engine fills in per request mask; other keys of the parameter stay out.
QStringList keysOfMask(quint32 mask)
{
    switch (mask) {
    case 8:
        return {"step"};
    case 16:
        return {"val", "type"};
    case 19:
        return {"val", "max", "min"};
    case 24:
        return {"val", "step"};
    case 511:
        return {"val", "str", "unit", "type", "min", "max", "flags", "exbit"};
    default:
        return {};
    }
}

constexpr int delayCpt = 9;
constexpr int peqCpt = 6;
constexpr int delayX = 2;
// Stored as the delay time's flags, this bit gives the derived sub-time item visible 0 in the
// sub-time test.
constexpr int hiddenFlag = 0x1000000;
// Stored as the delay time's exbit, this bit gives the sub-time item lock 1 in the same test.
constexpr int lockLevel1Bit = 0x1000;

// The delay time item relates to the sub-time item through DelaySubPrm, and the Q item to the
// bandwidth item through PeqBw. The sub-time and bandwidth items are view-only with abstraction
// types 112 and 103. The Width row shares type 103 without "PEQ_BW" in its name.
QStringList itemRows()
{
    return {
        R"(ItemName="Delay_Delay_DelayTime" CptName="Delay" ElmNo="0" xNum="4" yNum="1" PrmNo="1" PrmIdx="0" PrmType="6" AbstType="3" RelateFunction="DelaySubPrm")",
        R"(ItemName="Delay_Delay_SubDelayTime" CptName="Delay" ElmNo="0" xNum="4" yNum="1" PrmNo="1" PrmIdx="0" PrmType="6" AbstType="112" ViewOnly="viewOnly")",
        R"(ItemName="PEQ_PEQ_Q" CptName="PEQ" ElmNo="0" xNum="1" yNum="1" PrmNo="3" PrmIdx="0" PrmType="5" RelateFunction="PeqBw")",
        R"(ItemName="PEQ_PEQ_BW" CptName="PEQ" ElmNo="0" xNum="1" yNum="1" PrmNo="3" PrmIdx="0" PrmType="5" AbstType="103" ViewOnly="viewOnly")",
        R"(ItemName="PEQ_PEQ_Width" CptName="PEQ" ElmNo="0" xNum="1" yNum="1" PrmNo="3" PrmIdx="0" PrmType="5" AbstType="103" ViewOnly="viewOnly")",
    };
}

std::string joined(const QStringList &texts)
{
    return texts.join(QLatin1Char('|')).toStdString();
}

class DerivedItems : public testing::Test
{
protected:
    memoryStandIn memory;
    QTemporaryDir folder;
    Abstractor abstractor;

    void SetUp() override
    {
        // Component 9 is registered under its name, and the delay and PEQ parameters are stored
        // before the abstractor is loaded.
        memory.components.insert(delayCpt, "Delay_1");
        setDelay(10000, 0);
        memory.addPrm(peqCpt, 0, 0, 3,
            {{"type", 5}, {"val", 40}, {"str", "40"}, {"unit", ""}, {"min", 0}, {"max", 112},
                {"step", 1}, {"flags", 0u}, {"exbit", 0x2000}});
        QObject::connect(
            &abstractor, &Abstractor::signalGetMemApiPrmData, [this](QVariantMap &map) {
                const QStringList keys = keysOfMask(map.value("flags").toUInt());
                QVariantMap answer = map;
                memory.answerPrm(answer);
                for (const QString &key : keys) {
                    if (answer.contains(key))
                        map.insert(key, answer.value(key));
                }
            });
        answerListsFrom(abstractor, memory);
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(writeViewItemTables(folder, itemRows()));
        // The tables are written into the folder before load is given its path.
        ASSERT_TRUE(abstractor.load("QAD2470", folder.path()));
    }

    // The delay element at x 2: its time in microseconds (0 .. max) and its unit.
    void setDelay(quint32 time, int unit, quint32 max = 1000000, quint32 flags = 0, int exbit = 0)
    {
        memory.addPrm(delayCpt, 0, delayX, 1,
            {{"type", 6}, {"val", time}, {"str", QString::number(time)}, {"unit", "us"},
                {"min", 0u}, {"max", max}, {"step", 1u}, {"flags", flags}, {"exbit", exbit}});
        memory.addPrm(delayCpt, 0, delayX, 2,
            {{"type", 4}, {"val", unit}, {"str", ""}, {"unit", ""}, {"min", 0}, {"max", 5},
                {"step", 1}, {"flags", 0u}, {"exbit", 0}});
    }

    // The item's own limits are 0. The ranges the tests hit, such as 1000000 or a row's maximum,
    // come from the stored parameter.
    static QVariantMap delayItem(const QString &name, int abstType = 3)
    {
        return {{"mem", 1}, {"cpt", delayCpt}, {"cptName", "Delay"}, {"elm", 0}, {"xPos", delayX},
            {"yPos", 0}, {"prmNo", 1}, {"index", 0}, {"type", 6}, {"abstType", abstType},
            {"itemName", name}, {"min", 0.0f}, {"max", 0.0f}, {"flags", 0u}};
    }
    static QVariantMap timeItem() { return delayItem("Delay_Delay_DelayTime_2_0"); }
    static QVariantMap subTimeItem() { return delayItem("Delay_Delay_SubDelayTime_2_0", 112); }

    bool unitWasRead() const
    {
        // Parameter 2 holds the delay unit, so any recorded request for it means the unit was
        // read.
        for (const QVariantMap &request : memory.requests) {
            if (request.value("prmNo").toInt() == 2)
                return true;
        }
        return false;
    }

    QVariantMap prm(int cpt, int x, int prmNo)
    {
        // The address of a stored parameter, filled by the memory into the record that prmChanged
        // is handed.
        QVariantMap record{{"mem", 1}, {"cpt", cpt}, {"elm", 0}, {"xPos", x}, {"yPos", 0},
            {"prmNo", prmNo}, {"index", 0}};
        memory.answerPrm(record);
        return record;
    }
};

struct textRow
{
    const char *name;
    bool subTimeItem;
    int unit;
    const char *text;
    qint64 time; // -1: refused
    quint32 max = 1000000;
};

void PrintTo(const textRow &row, std::ostream *out)
{
    *out << row.name;
}

class DelayText : public DerivedItems, public testing::WithParamInterface<textRow>
{
};

// The time item is typed in milliseconds: "12.34" gives 12340 µs even with unit 1 stored. The
// sub-time item uses the stored unit: 480 samples give 10000 µs.
TEST_P(DelayText, isReadInTheItemsUnitAndLimitedToTheTimesRange)
{
    const textRow &row = GetParam();
    setDelay(10000, row.unit, row.max);
    float time = -1;

    const bool ok = abstractor.delayTextToMicroseconds(
        time, row.subTimeItem ? subTimeItem() : timeItem(), QString::fromLatin1(row.text));

    if (row.time < 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(time, -1.0f);
        return;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(time, float(row.time));
}

// Signs, a leading letter, an empty text and a lone point are refused, while text after the number
// is ignored. With unit 0 in hundredths of a millisecond, "42949672.95" is display integer
// 4294967295, which stops at the maximum. One hundredth more is 2^32, which is refused.
INSTANTIATE_TEST_SUITE_P(Texts, DelayText,
    testing::Values(
        // The time item is typed in milliseconds whatever the stored unit says.
        textRow{"timeItemInMilliseconds", false, 1, "12.34", 12340},
        textRow{"trailingTextIsIgnored", false, 0, "12.34ms", 12340},
        textRow{"samplesOnTheSubTimeItem", true, 1, "480", 10000},
        textRow{"metresOnTheSubTimeItem", true, 2, "3.4", 9896},
        textRow{"beatsOnTheSubTimeItem", true, 5, ".02", 10000},
        textRow{"beyondTheMaximumStopsThere", false, 0, "5000", 1000000},
        textRow{"feetRoundedAboveTheMaximumStopThere", true, 3, "11.3", 10000, 10000},
        textRow{"largestDisplayIntegerStopsAtTheMaximum", false, 0, "42949672.95", 1000000},
        textRow{"negativeNumber", false, 0, "-5", -1}, textRow{"plusSign", false, 0, "+5", -1},
        textRow{"letterFirst", false, 0, "ms5", -1}, textRow{"empty", false, 0, "", -1},
        textRow{"pointOnly", false, 0, ".", -1},
        // Display integers past 32 bits would wrap round to a short delay.
        textRow{"moreThan32BitsOfDisplaySteps", false, 0, "42949672.96", -1},
        textRow{"manyDigits", false, 0, "99999999999999999999", -1},
        textRow{"unitSix", true, 6, "1", -1}),
    [](const testing::TestParamInfo<textRow> &info) { return std::string(info.param.name); });

// Only the sub-time item's text depends on the stored unit, so only it makes a request for
// parameter 2.
TEST_F(DerivedItems, theTimeItemsTextNeedsNoUnitReadButTheSubTimeItemsDoes)
{
    float time = 0;
    ASSERT_TRUE(abstractor.delayTextToMicroseconds(time, timeItem(), "1"));
    EXPECT_FALSE(unitWasRead());
    ASSERT_TRUE(abstractor.delayTextToMicroseconds(time, subTimeItem(), "1"));
    EXPECT_TRUE(unitWasRead());
}

struct stepRow
{
    const char *name;
    int unit;
    const char *text;
    qint64 time; // -1: refused
    quint32 max = 1000000;
    quint32 flags = 0;
};

void PrintTo(const stepRow &row, std::ostream *out)
{
    *out << row.name;
}

class DelayStep : public DerivedItems, public testing::WithParamInterface<stepRow>
{
};

// Steps are display steps of the stored unit, written as UInt, and the item's reverse flag does
// not turn them round. The address written is the item with its flags.
TEST_P(DelayStep, movesByDisplayStepsOfTheSubTimeItemsUnitWithinTheRange)
{
    const stepRow &row = GetParam();
    setDelay(10000, row.unit, row.max);
    QVariantMap item = subTimeItem();
    item.insert("flags", row.flags);
    const QList<QVariantMap> stale{{{"stale", 1}}};
    QList<QVariantMap> values = stale;
    QList<QVariantMap> addresses = stale;

    // Set by step reaches the delay for both of its abstraction types.
    const bool ok
        = abstractor.stepEditorValue(values, addresses, QString::fromLatin1(row.text), item);

    if (row.time < 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(values, stale);
        EXPECT_EQ(addresses, stale);
        return;
    }
    ASSERT_TRUE(ok);
    ASSERT_EQ(values.size(), 1);
    const QVariant value = values.first().value("value");
    EXPECT_EQ(value.typeId(), QMetaType::UInt);
    EXPECT_EQ(value.toLongLong(), row.time);
    EXPECT_EQ(addresses, QList<QVariantMap>{item});
}

// Unit 0 steps by 10 µs, so "5" from 10000 gives 10050. One sample gives 10021, and one tenth of a
// metre down gives 9604. A text that is no integer moves nothing but still succeeds. A feet
// display rounding to 10024 stops at a maximum of 10000.
INSTANTIATE_TEST_SUITE_P(Steps, DelayStep,
    testing::Values(stepRow{"downStopsAtZero", 0, "-2000", 0},
        stepRow{"fiveHundredthsOfAMillisecond", 0, "5", 10050}, stepRow{"oneSample", 1, "1", 10021},
        stepRow{"oneTenthOfAMetreDown", 2, "-1", 9604},
        stepRow{"aTextThatIsNoIntegerMovesNothing", 0, "up", 10000},
        stepRow{"theReverseFlagDoesNotTurnTheStepRound", 0, "5", 10050, 1000000,
            Abstractor::reverseFlag},
        stepRow{"pastTheMaximumStopsThere", 0, "5", 10040, 10040},
        stepRow{"theLargestStepStopsAtTheMaximum", 0, "2147483647", 1000000},
        stepRow{"feetRoundedAboveTheMaximumStopThere", 3, "0", 10000, 10000},
        stepRow{"unitSix", 6, "1", -1}),
    [](const testing::TestParamInfo<stepRow> &info) { return std::string(info.param.name); });

// With unit 1 stored, the time item still steps by 10 µs: "5" gives 10050, and the unit is never
// read.
TEST_F(DerivedItems, theTimeItemStepsInMillisecondsAndAsAbstractionTypeThree)
{
    setDelay(10000, 1);
    QList<QVariantMap> values;
    QList<QVariantMap> addresses;
    ASSERT_TRUE(abstractor.stepEditorValue(values, addresses, "5", timeItem()));
    EXPECT_EQ(values.value(0).value("value").toUInt(), 10050u);
    EXPECT_FALSE(unitWasRead());
}

// delaySubPrmItem appends after what the lists held. Its text "0.01" is 10000 of 0..1000000. The
// sub-time item shows "3.4" for metres, and takes visible 0 and lock 1 from the stored flags and
// exbit.
TEST_F(DerivedItems, theSubTimeItemShowsTheTimeInTheStoredUnitAfterWhatTheListsHeld)
{
    setDelay(10000, 2, 1000000, hiddenFlag, lockLevel1Bit);
    QVariantMap item = timeItem();
    item.insert("flags", hiddenFlag);
    item.insert("exbit", lockLevel1Bit);
    QStringList texts{"own"};
    QList<QVariantMap> items{{{"itemName", "own"}}};

    // Even an item named as the time item gets the stored unit.
    ASSERT_TRUE(abstractor.delaySubPrmItem(texts, items, item));

    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(joined(texts), "own|0.01");
    const QVariantMap &sub = items.at(1);
    EXPECT_EQ(sub.value("itemName").toString(), "Delay_Delay_SubDelayTime_2_0");
    EXPECT_EQ(sub.value("str").toString(), "3.4");
    EXPECT_EQ(sub.value("enable").toInt(), 1);
    EXPECT_EQ(sub.value("visible").toInt(), 0);
    EXPECT_EQ(sub.value("lock").toInt(), 1);
    EXPECT_EQ(sub.value("max").toInt(), 1000000);
    EXPECT_EQ(sub.value("min").toInt(), 0);
}

// A stored unit of 6 makes delaySubPrmItem leave the lists alone, and makes prmChanged and getPrm
// fail without adding any ID.
TEST_F(DerivedItems, aUnitOfSixFailsTheSubTimeItemAndItsChangeAndRead)
{
    setDelay(10000, 6);
    QStringList texts{"own"};
    QList<QVariantMap> items{{{"itemName", "own"}}};
    EXPECT_FALSE(abstractor.delaySubPrmItem(texts, items, timeItem()));
    EXPECT_EQ(joined(texts), "own");
    EXPECT_EQ(items.size(), 1);

    QStringList ids;
    QList<attributeMap> values;
    EXPECT_FALSE(abstractor.prmChanged(ids, values, prm(delayCpt, delayX, 1), true, false));
    EXPECT_FALSE(abstractor.getPrm(ids, values, "1/9/Delay_Delay_SubDelayTime_2_0"));
    EXPECT_TRUE(ids.isEmpty());
}

// The related function follows the time's own item; the composite read gives
// the sub-time item alone.
TEST_F(DerivedItems, aDelayChangeAndASubTimeReadAnswerTheSubTimeItem)
{
    // Both items share the position 0.01. The time item's string is the stored microseconds, while
    // the sub-time item's string is in samples, 480, for unit 1.
    setDelay(10000, 1);
    QStringList ids;
    QList<attributeMap> values;
    ASSERT_TRUE(abstractor.prmChanged(ids, values, prm(delayCpt, delayX, 1), true, false));
    EXPECT_EQ(joined(ids), "1/9/Delay_Delay_DelayTime_2_0|1/9/Delay_Delay_SubDelayTime_2_0");
    EXPECT_EQ(joined(itemTexts(values)),
        "enable=1,lock=0,string=10000,value=0.01,visible=1|"
        "enable=1,lock=0,string=480,value=0.01,visible=1");

    ids.clear();
    values.clear();
    ASSERT_TRUE(abstractor.getPrm(ids, values, "1/9/Delay_Delay_SubDelayTime_2_0"));
    EXPECT_EQ(joined(ids), "1/9/Delay_Delay_SubDelayTime_2_0");
    EXPECT_EQ(joined(itemTexts(values)), "enable=1,lock=0,string=480,value=0.01,visible=1");
}

// ---- bandwidth items

QVariantMap qItem(const QString &name)
{
    // Enable, visible and lock are invalid QVariants, so the related-item test can tell which
    // item's state the bandwidth item took.
    return {{"mem", 1}, {"cpt", peqCpt}, {"itemName", name}, {"max", 112}, {"enable", QVariant()},
        {"visible", QVariant()}, {"lock", QVariant()}};
}

// Every "PEQ_Q" in the name becomes "PEQ_BW", and back again. A name without it, in any other
// case, makes no item. A Q of 40 gives the text "1.388". When bandwidthItemToQItem fails, its
// output holds the input item unchanged.
TEST(BandwidthNames, everyFragmentIsReplacedBothWays)
{
    struct nameRow
    {
        const char *q;
        const char *bw; // nullptr: no bandwidth item
    };
    for (const nameRow &row : {nameRow{"PEQ_PEQ_Q_0_0", "PEQ_PEQ_BW_0_0"},
             nameRow{"PEQ_Q_PEQ_Q_1_2", "PEQ_BW_PEQ_BW_1_2"}, nameRow{"PEQ_Gain_0_0", nullptr},
             nameRow{"peq_q_0_0", nullptr}}) {
        SCOPED_TRACE(row.q);
        QVariantMap bw;
        ASSERT_EQ(Abstractor::makeBandwidthItem(bw, 40, 112, qItem(row.q)), row.bw != nullptr);
        if (!row.bw)
            continue;
        EXPECT_EQ(bw.value("itemName").toString(), row.bw);
        EXPECT_EQ(bw.value("str").toString(), "1.388");

        QVariantMap back;
        ASSERT_TRUE(Abstractor::bandwidthItemToQItem(back, bw));
        EXPECT_EQ(back.value("itemName").toString(), row.q);
    }

    QVariantMap copy;
    EXPECT_FALSE(Abstractor::bandwidthItemToQItem(copy, qItem("PEQ_PEQ_Q_0_0")));
    EXPECT_EQ(copy, qItem("PEQ_PEQ_Q_0_0"));
}

// Q values outside 0..112, huge values and NaN make no item and leave the output empty.
TEST(BandwidthNames, aQIndexOutsideTheTableMakesNoItem)
{
    QVariantMap bw;
    for (float q : {113.0f, -1.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(q);
        EXPECT_FALSE(Abstractor::makeBandwidthItem(bw, q, 112, qItem("PEQ_PEQ_Q_0_0")));
    }
    EXPECT_TRUE(bw.isEmpty());
}

// The pair item is found by name among the items, and its value text "0.357143" (40 of 112) is
// appended again for the bandwidth item. The bandwidth item copies its enable, visible and lock.
TEST(BandwidthRelated, followsTheQItemsPairWithItsValueTextAndState)
{
    Abstractor abstractor;
    QVariantMap own = qItem("PEQ_PEQ_Q_0_0");
    own.insert({{"enable", 1}, {"visible", 0}, {"lock", 2}});
    QStringList texts{"0.1", "0.357143"};
    QList<QVariantMap> items{qItem("Other"), own};

    ASSERT_TRUE(abstractor.peqBwRelatedItem(texts, items, 40, qItem("PEQ_PEQ_Q_0_0")));
    EXPECT_EQ(joined(texts), "0.1|0.357143|0.357143");
    ASSERT_EQ(items.size(), 3);
    const QVariantMap &bw = items.at(2);
    EXPECT_EQ(bw.value("itemName").toString(), "PEQ_PEQ_BW_0_0");
    EXPECT_EQ(bw.value("str").toString(), "1.388");
    EXPECT_EQ(bw.value("enable").toInt(), 1);
    EXPECT_EQ(bw.value("visible").toInt(), 0);
    EXPECT_EQ(bw.value("lock").toInt(), 2);
}

TEST(BandwidthRelated, failsWithoutTheQItemsPairOrItsFragment)
{
    Abstractor abstractor;
    struct row
    {
        const char *name;
        QStringList texts;
        QList<QVariantMap> items;
        QVariantMap changed;
    };
    // Failing for a missing pair, an empty value text or a name without the fragment leaves both
    // lists as they were.
    for (const row &r : {row{"noPair", {"0.1"}, {qItem("Other")}, qItem("PEQ_PEQ_Q_0_0")},
             row{"emptyValueText", {""}, {qItem("PEQ_PEQ_Q_0_0")}, qItem("PEQ_PEQ_Q_0_0")},
             row{"noFragment", {"0.1"}, {qItem("PEQ_Gain_0_0")}, qItem("PEQ_Gain_0_0")}}) {
        SCOPED_TRACE(r.name);
        QStringList texts = r.texts;
        QList<QVariantMap> items = r.items;
        EXPECT_FALSE(abstractor.peqBwRelatedItem(texts, items, 40, r.changed));
        EXPECT_EQ(texts, r.texts);
        EXPECT_EQ(items, r.items);
    }
}

TEST_F(DerivedItems, aQChangeAndABandwidthReadAnswerTheBandwidthItem)
{
    // The bandwidth item shares the Q item's position, 40 of 112, and its state, while its string
    // is the bandwidth text.
    const std::string bandwidth = "enable=1,lock=2,string=1.388,value=0.357143,visible=1";
    QStringList ids;
    QList<attributeMap> values;
    ASSERT_TRUE(abstractor.prmChanged(ids, values, prm(peqCpt, 0, 3), true, false));
    EXPECT_EQ(joined(ids), "1/6/PEQ_PEQ_Q_0_0|1/6/PEQ_PEQ_BW_0_0");
    EXPECT_EQ(joined(itemTexts(values)),
        "enable=1,lock=2,string=40,value=0.357143,visible=1|" + bandwidth);

    ids.clear();
    values.clear();
    ASSERT_TRUE(abstractor.getPrm(ids, values, "1/6/PEQ_PEQ_BW_0_0"));
    EXPECT_EQ(joined(ids), "1/6/PEQ_PEQ_BW_0_0");
    EXPECT_EQ(joined(itemTexts(values)), bandwidth);

    // A bandwidth read of an item whose name does not hold "PEQ_BW" fails.
    ids.clear();
    values.clear();
    // A name without "PEQ_BW" fails even with abstraction type 103, and adds no ID.
    EXPECT_FALSE(abstractor.getPrm(ids, values, "1/6/PEQ_PEQ_Width_0_0"));
    EXPECT_TRUE(ids.isEmpty());
}

} // namespace
