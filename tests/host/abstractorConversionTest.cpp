/*
 * Tests drive the Abstractor's conversions between a stored parameter value and an editor position
 * from 0 to 1. There are three directions: toEditorValue, fromEditorValue and stepEditorValue.
 * Further tests cover meter codes turned into scale positions. ConversionFixture connects
 * signalGetMemApiPrmData to a prmMemory, which fills only the keys each request mask asks for and
 * records every request, so tests can check what each conversion read. Each row table feeds a
 * parameterised test. A row whose expected text is nullptr must fail and leave the fixture's
 * pre-filled "stale" lists as they were. A row that succeeds must leave exactly one entry in each
 * list.
 */
#include "Abstractor.h"

#include <gtest/gtest.h>

#include <QMetaType>

#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Setting this bit in an item's flags turns the position round: 25 on 0..100 gives "0.75" instead
// of "0.25".
constexpr quint32 reverse = Abstractor::reverseFlag;
// The memory's flag word of its frequency parameters: a bit that must not
// turn the position round.
constexpr quint32 frequencyFlags = 0x200000;
// The item type of the textParameter row. With it, toEditorValue gives "0" even for a NaN value
// and with no step given.
constexpr int textType = 11;
// NaN and infinity are used as values or steps that every kind of conversion must refuse.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Every item shares the same address keys (mem 1, cpt 3, elm 7, x 1, y 2, prmNo 4, index 0), which
// the masks test expects back in each request. abstType goes in as a decimal string, and the
// limits keep whatever QVariant type the caller gives.
QVariantMap viewItem(
    int abstType, int type, const QVariant &min, const QVariant &max, quint32 flags)
{
    return {{"mem", 1}, {"cpt", 3}, {"elm", 7}, {"xPos", 1}, {"yPos", 2}, {"prmNo", 4},
        {"index", 0}, {"type", type}, {"abstType", QString::number(abstType)}, {"min", min},
        {"max", max}, {"flags", flags}, {"itemName", "Item"}};
}

// Abstraction type 0 with item type 5. The rows pass abstType 103 to show that such an item still
// converts linearly.
QVariantMap linearItem(int min = 0, int max = 100, quint32 flags = 0, int abstType = 0)
{
    return viewItem(abstType, 5, min, max, flags);
}

// Levels in hundredths of a dB, from "off" to +10 dB or to 0 dB.
QVariantMap levelItem(int max = 1000, quint32 flags = 0)
{
    // The minimum -13801 is the bottom of the scale: the rows map it to position 0 and position 0
    // back to it.
    return viewItem(1, 2, -13801, max, flags);
}

QVariantMap frequencyItem(float min = 20, float max = 20000, quint32 flags = frequencyFlags)
{
    // The default flags carry frequencyFlags and not the reverse bit, so positions run upward from
    // 20 to 20000.
    return viewItem(2, 10, min, max, flags);
}

std::string joined(const QStringList &texts)
{
    // Joining with '|' lets one EXPECT_EQ check both the texts and their order.
    return texts.join(QLatin1Char('|')).toStdString();
}

// The parameter behind the item, answering as the memory engine does: mask
// 8 fills "step", 16 "val" and "type", 24 "val" and "step", other masks
// nothing. An invalid QVariant is a key the memory does not fill.
struct prmMemory
{
    // Answered for masks 16 and 24. An invalid QVariant leaves the key out of the answer.
    QVariant val;
    // Answered for masks 8 and 24.
    QVariant step;
    // Each request as it arrived, before the answer was filled in, so only the address keys and
    // "flags" are seen.
    QList<QVariantMap> requests;

    void answer(QVariantMap &map)
    {
        requests << map;
        const quint32 mask = map.value("flags").toUInt();
        // Mask 24 is the union of 8 and 16 for "val" and "step", but "type" is added only for
        // exactly 16.
        const bool withVal = mask == 16 || mask == 24;
        const bool withStep = mask == 8 || mask == 24;
        if (withVal && val.isValid())
            map.insert("val", val);
        if (mask == 16)
            map.insert("type", 5);
        if (withStep && step.isValid())
            map.insert("step", step);
    }
};

class ConversionFixture : public testing::Test
{
protected:
    ConversionFixture()
    {
        // The lambda takes the map by reference, so its answer lands in the caller's map. With the
        // receiver living in the test's thread, an emit from that thread calls it directly, before
        // the emit returns.
        QObject::connect(&abstractor, &Abstractor::signalGetMemApiPrmData, &abstractor,
            [this](QVariantMap &map) { memory.answer(map); });
    }

    // A failing conversion leaves what its lists held.
    void expectListsUntouched() const
    {
        // Checks all four lists, so a conversion that writes into any of them before failing is
        // caught.
        EXPECT_EQ(joined(texts), "stale");
        EXPECT_EQ(items, staleMaps);
        EXPECT_EQ(values, staleMaps);
        EXPECT_EQ(addresses, staleMaps);
    }

    Abstractor abstractor;
    prmMemory memory;
    // Every list starts with one stale entry. A success must leave exactly one entry, so the stale
    // one must have been replaced, not appended to.
    const QList<QVariantMap> staleMaps{{{"stale", 1}}};
    QStringList texts{"stale"};
    QList<QVariantMap> items = staleMaps;
    QList<QVariantMap> values = staleMaps;
    QList<QVariantMap> addresses = staleMaps;
};

// ---- get direction: a parameter value into the item's position text

struct getRow
{
    const char *name;
    QVariantMap item;
    // What the memory answers for "step"; an invalid QVariant leaves the key out.
    QVariant memoryStep;
    float value;
    // The expected position text, compared after joining the texts with '|'.
    const char *text; // nullptr: the conversion fails
};

// gtest prints a parameter with this overload, so a failure shows the row's name instead of raw
// bytes.
void PrintTo(const getRow &row, std::ostream *out)
{
    *out << row.name;
}

class ToEditorValue : public ConversionFixture, public testing::WithParamInterface<getRow>
{
};

TEST_P(ToEditorValue, givesOnePositionTextOrFails)
{
    const getRow &row = GetParam();
    memory.step = row.memoryStep;

    const bool ok = abstractor.toEditorValue(texts, items, row.value, row.item);

    if (!row.text) {
        EXPECT_FALSE(ok);
        expectListsUntouched();
        return;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(joined(texts), row.text);
    ASSERT_EQ(items.size(), 1);
    // The one item given back is the input item unchanged.
    EXPECT_EQ(items.first(), row.item);
}

// Worked rows: 25 on 0..100 gives "0.25", and with the reverse bit "0.75". 7.5 on 0..10 with step
// 0.5 gives "0.75". A level of 0 gives "0.804497", and reversed "0.195503", which together make 1.
// A frequency of 1000 on 20..20000 gives "0.566667", reversed "0.433333". Linear items fail
// without a finite non-zero step. Level and frequency items need no step. A single-point range
// gives "0" even for a value outside it. A frequency minimum of 10 fails where 20 works.
std::vector<getRow> getRows()
{
    QVariantMap text = linearItem();
    text["type"] = textType;
    return {
        {"linearQuarter", linearItem(), 1, 25, "0.25"},
        {"linearQuarterReversed", linearItem(0, 100, reverse), 1, 25, "0.75"},
        {"linearTop", linearItem(), 1, 100, "1"},
        {"linearAboveTop", linearItem(), 1, 100.5f, nullptr},
        {"linearBelowBottom", linearItem(), 1, -0.5f, nullptr},
        {"linearStepZero", linearItem(), 0, 25, nullptr},
        {"linearStepNotGiven", linearItem(), QVariant(), 25, nullptr},
        {"linearStepNotFinite", linearItem(), inf, 25, nullptr},
        {"linearSinglePoint", linearItem(5, 5), 1, 40, "0"},
        {"linearNegativeZero", linearItem(), 1, -0.0f, "0"},
        {"linearNan", linearItem(), 1, nan, nullptr},
        {"linearInfinite", linearItem(), 1, inf, nullptr},
        {"linearHalfSteps", linearItem(0, 10), 0.5f, 7.5f, "0.75"},
        {"compositeReadsLinear", linearItem(0, 100, 0, 103), 1, 25, "0.25"},
        {"textParameter", text, QVariant(), nan, "0"},
        {"levelZeroDb", levelItem(), QVariant(), 0, "0.804497"},
        {"levelZeroDbReversed", levelItem(1000, reverse), QVariant(), 0, "0.195503"},
        {"levelLimitsAsFloats", viewItem(1, 2, -13801.0f, 1000.0f, 0), QVariant(), 0, "0.804497"},
        {"levelOff", levelItem(), QVariant(), -13801, "0"},
        {"levelTopOfZeroDbTable", levelItem(0), QVariant(), 0, "1"},
        {"levelFarAboveIntegers", levelItem(), QVariant(), 1e12f, "1"},
        {"levelNan", levelItem(), QVariant(), nan, nullptr},
        {"levelInfinite", levelItem(), QVariant(), -inf, nullptr},
        {"frequencyKilohertz", frequencyItem(), QVariant(), 1000, "0.566667"},
        {"frequencyKilohertzReversed", frequencyItem(20, 20000, reverse), QVariant(), 1000,
            "0.433333"},
        {"frequencyBottom", frequencyItem(), QVariant(), 20, "0"},
        {"frequencyTop", frequencyItem(), QVariant(), 20000, "1"},
        {"frequencyAboveMaximum", frequencyItem(), QVariant(), 30000, nullptr},
        {"frequencyBelowMinimum", frequencyItem(), QVariant(), 19, nullptr},
        {"frequencyLimitBelowCurve", frequencyItem(10, 20000), QVariant(), 1000, nullptr},
        {"frequencySinglePointElsewhere", frequencyItem(1000, 1000), QVariant(), 2000, nullptr},
        {"frequencyNan", frequencyItem(), QVariant(), nan, nullptr},
        {"frequencyInfinite", frequencyItem(), QVariant(), inf, nullptr},
    };
}

// gtest builds each test name from row.name, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ToEditorValue, testing::ValuesIn(getRows()),
    [](const auto &info) { return std::string(info.param.name); });

// ---- set directions: a position or a number of steps into the value to write

struct writeRow
{
    const char *name;
    QVariantMap item;
    // Answered for "val" under masks 16 and 24.
    QVariant memoryVal;
    QVariant memoryStep;
    const char *text;
    // The expected value with six significant digits, as check formats it.
    const char *written; // nullptr: the conversion fails
    // Level items are expected to write Int and the other kinds Float.
    QMetaType::Type type;
};

void PrintTo(const writeRow &row, std::ostream *out)
{
    *out << row.name;
}

class WriteFixture : public ConversionFixture, public testing::WithParamInterface<writeRow>
{
protected:
    void check(bool ok)
    {
        // Shared by the set and step suites: each row's expectation is checked the same way
        // against the lists the conversion filled.
        const writeRow &row = GetParam();
        if (!row.written) {
            EXPECT_FALSE(ok);
            expectListsUntouched();
            return;
        }
        ASSERT_TRUE(ok);
        ASSERT_EQ(values.size(), 1);
        ASSERT_EQ(addresses.size(), 1);
        // The value map holds the key "value" and nothing else.
        EXPECT_EQ(values.first().keys(), QStringList{"value"});
        const QVariant value = values.first().value("value");
        EXPECT_EQ(value.typeId(), row.type);
        // Formatting both sides to six significant digits hides float rounding below that. The
        // formatting still shows snapping: "0.333" on 0..100 with step 1 gives 33 and not 33.3.
        EXPECT_EQ(QString::number(value.toDouble(), 'g', 6).toStdString(), row.written);
        // The address written is the whole input item.
        EXPECT_EQ(addresses.first(), row.item);
    }
};

class FromEditorValue : public WriteFixture
{
};

TEST_P(FromEditorValue, writesOneValueOrFails)
{
    const writeRow &row = GetParam();
    memory.val = row.memoryVal;
    memory.step = row.memoryStep;
    check(abstractor.fromEditorValue(values, addresses, QString::fromLatin1(row.text), row.item));
}

constexpr auto floatType = QMetaType::Float;
constexpr auto intType = QMetaType::Int;

// Worked rows: "0.25" reversed on 0..100 gives 75. "0.5" on a level gives -1555, "0" gives -13801
// and "1" gives 1000, or -13801 when reversed. Frequency positions 0 and 1 give 19.9526 and
// 19952.6 rather than exactly 20 and 20000. A single-point frequency gives 1000 at any position.
// Abstraction types 102 and 109 on a type 10 item fail, while 103 converts linearly: "0.5" of
// 0..112 gives 56.
std::vector<writeRow> fromRows()
{
    return {
        {"linearThird", linearItem(), {}, 1, "0.333", "33", floatType},
        {"linearQuarterReversed", linearItem(0, 100, reverse), {}, 1, "0.25", "75", floatType},
        {"linearHalfSteps", linearItem(0, 10), {}, 0.5f, "0.5", "5", floatType},
        {"linearAboveOne", linearItem(), {}, 1, "1.2", nullptr, floatType},
        {"linearBelowZero", linearItem(), {}, 1, "-0.1", nullptr, floatType},
        {"linearStepZero", linearItem(), {}, 0, "0.5", nullptr, floatType},
        {"linearSinglePoint", linearItem(5, 5), {}, 1, "0.7", "5", floatType},
        {"levelHalf", levelItem(), {}, {}, "0.5", "-1555", intType},
        {"levelBottomIsOff", levelItem(), {}, {}, "0", "-13801", intType},
        {"levelTop", levelItem(), {}, {}, "1", "1000", intType},
        {"levelTopReversed", levelItem(1000, reverse), {}, {}, "1", "-13801", intType},
        {"levelTopOfZeroDbTable", levelItem(0), {}, {}, "1", "0", intType},
        {"frequencyHalf", frequencyItem(), {}, {}, "0.5", "630.957", floatType},
        {"frequencyBottom", frequencyItem(), {}, {}, "0", "19.9526", floatType},
        {"frequencyTop", frequencyItem(), {}, {}, "1", "19952.6", floatType},
        {"frequencySinglePoint", frequencyItem(1000, 1000), {}, {}, "0.3", "1000", floatType},
        {"frequencyLimitBelowCurve", frequencyItem(10, 20000), {}, {}, "0.5", nullptr, floatType},
        {"equaliserPointWithoutGraph", viewItem(102, 10, 20, 20000, 0), {}, {}, "0.5", nullptr,
            floatType},
        {"equaliserLinkedPointWithoutGraph", viewItem(109, 10, 20, 20000, 0), {}, {}, "0.5",
            nullptr, floatType},
        {"bandwidthReadsLinear", linearItem(0, 112, 0, 103), {}, 1, "0.5", "56", floatType},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, FromEditorValue, testing::ValuesIn(fromRows()),
    [](const auto &info) { return std::string(info.param.name); });

class StepEditorValue : public WriteFixture
{
};

TEST_P(StepEditorValue, writesOneValueOrFails)
{
    const writeRow &row = GetParam();
    memory.val = row.memoryVal;
    memory.step = row.memoryStep;
    check(abstractor.stepEditorValue(values, addresses, QString::fromLatin1(row.text), row.item));
}

std::vector<writeRow> stepRows()
{
    const QVariantMap linear = linearItem(0, 20);
    const QVariantMap linearReversed = linearItem(0, 20, reverse);
    return {
        {"linearUp", linear, 10.0f, 0.5f, "3", "11.5", floatType},
        {"linearUpReversed", linearReversed, 10.0f, 0.5f, "3", "8.5", floatType},
        {"linearStopsAtMaximum", linear, 10.0f, 0.5f, "100", "20", floatType},
        {"linearStopsAtMinimum", linear, 10.0f, 0.5f, "-100", "0", floatType},
        {"linearNone", linear, 10.0f, 0.5f, "0", "10", floatType},
        {"linearStepNotGiven", linear, 10.0f, {}, "3", "10", floatType},
        {"linearMostSteps", linear, 10.0f, 0.5f, "2147483647", "20", floatType},
        {"linearMostStepsReversed", linearReversed, 10.0f, 0.5f, "-2147483648", "20", floatType},
        {"linearValueNotGiven", linear, {}, 0.5f, "3", nullptr, floatType},
        {"linearValueNan", linear, nan, 0.5f, "3", nullptr, floatType},
        {"linearValueInfinite", linear, inf, 0.5f, "3", nullptr, floatType},
        {"levelUp", levelItem(), 0, {}, "1", "5", intType},
        {"levelUpReversed", levelItem(1000, reverse), 0, {}, "1", "-5", intType},
        {"levelStopsAtMaximum", levelItem(), 0, {}, "1000", "1000", intType},
        {"levelStopsAtOff", levelItem(), 0, {}, "-2000", "-13801", intType},
        {"levelMostStepsFromTop", levelItem(), 2147483647, {}, "2147483647", "1000", intType},
        {"levelMostStepsReversed", levelItem(1000, reverse), 2147483647, {}, "-2147483648", "1000",
            intType},
        {"levelFewestStepsFromBottom", levelItem(), -2147483647 - 1, {}, "-2147483648", "-13801",
            intType},
        {"levelValueNotGiven", levelItem(), {}, {}, "1", nullptr, intType},
        {"frequencyUp", frequencyItem(), 1000.0f, {}, "3", "1090.18", floatType},
        {"frequencyUpReversed", frequencyItem(20, 20000, reverse), 1000.0f, {}, "3", "917.276",
            floatType},
        {"frequencyStopsAtMaximum", frequencyItem(), 1000.0f, {}, "500", "19952.6", floatType},
        {"frequencyMostSteps", frequencyItem(), 1000.0f, {}, "2147483647", "19952.6", floatType},
        {"frequencyMostStepsReversed", frequencyItem(20, 20000, reverse), 1000.0f, {},
            "-2147483648", "19952.6", floatType},
        {"frequencyFromBelowCurve", frequencyItem(), 5.0f, {}, "3", "19.9526", floatType},
        {"frequencyValueNan", frequencyItem(), nan, {}, "3", nullptr, floatType},
        {"frequencyLimitBelowCurve", frequencyItem(10, 20000), 1000.0f, {}, "3", nullptr,
            floatType},
        {"delayNotYet", viewItem(3, 6, 0, 100000, 0), 10, 1, "3", nullptr, floatType},
        {"delaySubTimeNotYet", viewItem(112, 6, 0, 100000, 0), 10, 1, "3", nullptr, floatType},
        {"equaliserPointStepsLinear", viewItem(102, 5, 0, 112, 0), 40, 1, "2", "42", floatType},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, StepEditorValue, testing::ValuesIn(stepRows()),
    [](const auto &info) { return std::string(info.param.name); });

// ---- bad texts from the editor and the reads behind the conversions

using ConversionReads = ConversionFixture;

// Texts that are not numbers, or that are nan or inf, are refused as positions. Fractions and
// counts beyond int are refused as step counts. Each refusal comes before any memory read, as the
// empty request list at the end shows.
TEST_F(ConversionReads, textsThatAreNoPositionOrStepCountChangeNothing)
{
    memory.val = 10.0f;
    memory.step = 1.0f;
    const QList<QVariantMap> kinds{linearItem(), levelItem(), frequencyItem()};
    for (const QVariantMap &item : kinds) {
        for (const char *text : {"abc", "", "0.5x", "nan", "inf", "-inf"}) {
            SCOPED_TRACE(item.value("abstType").toString().toStdString() + " position " + text);
            EXPECT_FALSE(abstractor.fromEditorValue(values, addresses, text, item));
            expectListsUntouched();
        }
        for (const char *text : {"abc", "", "1.5", "2147483648", "nan"}) {
            SCOPED_TRACE(item.value("abstType").toString().toStdString() + " steps " + text);
            EXPECT_FALSE(abstractor.stepEditorValue(values, addresses, text, item));
            expectListsUntouched();
        }
    }
    EXPECT_TRUE(memory.requests.isEmpty());
}

// Linear get and set read only the step (mask 8) and linear step reads value and step (24). Level
// and frequency get and set read nothing, and their steps read only the value (16). A conversion
// reads at most once for each mask it lists.
TEST_F(ConversionReads, eachConversionAsksTheMemoryWithItsMaskForTheItemsAddress)
{
    memory.val = 10.0f;
    memory.step = 1.0f;
    const QVariantMap linear = linearItem();
    const QVariantMap level = levelItem();
    const QVariantMap frequency = frequencyItem();
    const struct
    {
        const char *name;
        std::function<bool()> convert;
        QList<quint32> masks;
    } rows[] = {
        {"linear get", [&] { return abstractor.toEditorValue(texts, items, 25, linear); }, {8}},
        {"linear set", [&] { return abstractor.fromEditorValue(values, addresses, "0.5", linear); },
            {8}},
        {"linear step", [&] { return abstractor.stepEditorValue(values, addresses, "1", linear); },
            {24}},
        {"level get", [&] { return abstractor.toEditorValue(texts, items, 0, level); }, {}},
        {"level set", [&] { return abstractor.fromEditorValue(values, addresses, "0.5", level); },
            {}},
        {"level step", [&] { return abstractor.stepEditorValue(values, addresses, "1", level); },
            {16}},
        {"frequency get", [&] { return abstractor.toEditorValue(texts, items, 1000, frequency); },
            {}},
        {"frequency set",
            [&] { return abstractor.fromEditorValue(values, addresses, "0.5", frequency); }, {}},
        {"frequency step",
            [&] { return abstractor.stepEditorValue(values, addresses, "1", frequency); }, {16}},
    };
    const QVariantMap address{
        {"mem", 1}, {"cpt", 3}, {"elm", 7}, {"xPos", 1}, {"yPos", 2}, {"prmNo", 4}, {"index", 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        memory.requests.clear();
        EXPECT_TRUE(row.convert());
        QList<quint32> masks;
        for (QVariantMap request : std::as_const(memory.requests)) {
            masks << request.take("flags").toUInt();
            // Type, limits, flags, abstType and itemName of the item are not passed on to the
            // memory; only the address is.
            EXPECT_EQ(request, address); // the address keys and nothing else
        }
        EXPECT_EQ(masks, row.masks);
    }
}

// When the memory gives no step, readPrmStep still succeeds and gives 0, the value the linear
// conversions refuse. Each call sends one request with mask 8.
TEST_F(ConversionReads, aStepTheMemoryDoesNotGiveReadsZero)
{
    float step = 7;
    memory.step = 0.1f;
    EXPECT_TRUE(abstractor.readPrmStep(step, linearItem()));
    EXPECT_FLOAT_EQ(step, 0.1f);

    memory.step = QVariant();
    EXPECT_TRUE(abstractor.readPrmStep(step, linearItem()));
    EXPECT_EQ(step, 0.0f);
    ASSERT_EQ(memory.requests.size(), 2);
    EXPECT_EQ(memory.requests.last().value("flags").toUInt(), 8u);
}

// ---- meters

QVariantMap meterItem(const QString &abstType, const QString &reverseText = "0", int cpt = 20000)
{
    // The meter's reverse setting is a text, and the default component number is 20000.
    return {{"mem", 1}, {"cpt", cpt}, {"meterIdx", 0}, {"cptName", "Meter"},
        {"itemName", "MeterIn_0"}, {"abstType", abstType}, {"reverse", reverseText}, {"enable", 1},
        {"visible", 1}};
}

// On scale 0, positions come in sixtieths; on scales 1 and 3, in hundred-and-fifteenths. Scale 2
// gives only 0 or 1 here. Only the reverse text "1" turns a scale round, and a code of 65535 sits
// above every code.
TEST(MeterPositions, codesOnEachScaleWithAndWithoutReverse)
{
    const struct
    {
        const char *scale;
        const char *reverseText;
        quint16 value;
        quint16 peak;
        float valuePosition;
        float peakPosition;
    } rows[] = {
        // the first of the equal top entries; turned round, the top is 0
        {"0", "0", 4095, 1542, 57.0f / 60, 0},
        {"0", "1", 4095, 1542, 0, 1},
        {"0", "0", 1543, 4094, 1.0f / 60, 57.0f / 60},
        {"0", "1", 1597, 4094, 59.0f / 60, 4.0f / 60},
        {"0", "2", 4095, 0, 57.0f / 60, 0}, // only 1 turns the scale round
        {"0", "0", 65535, 0, 1, 0}, // a negative reading is above every code
        {"0", "1", 65535, 0, 0, 1},
        {"1", "0", 4095, 1491, 111.0f / 115, 0},
        {"2", "0", 1000, 4095, 0, 1},
        {"2", "1", 1000, 4095, 1, 0},
        {"3", "0", 4095, 1491, 113.0f / 115, 0},
    };
    Abstractor abstractor;
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string("scale ") + row.scale + " reverse " + row.reverseText + " value "
            + std::to_string(row.value));
        float value = -1;
        float peak = -1;
        ASSERT_TRUE(abstractor.meterToPositions(
            value, peak, row.value, row.peak, meterItem(row.scale, row.reverseText)));
        EXPECT_FLOAT_EQ(value, row.valuePosition);
        EXPECT_FLOAT_EQ(peak, row.peakPosition);
    }
}

// A scale text outside the known ones makes meterToPositions return false without writing either
// output.
TEST(MeterPositions, anUnknownScaleGivesNothing)
{
    Abstractor abstractor;
    for (const char *scale : {"4", "-1", "x"}) {
        SCOPED_TRACE(scale);
        float value = -1;
        float peak = -1;
        EXPECT_FALSE(abstractor.meterToPositions(value, peak, 4095, 4095, meterItem(scale)));
        EXPECT_EQ(value, -1);
        EXPECT_EQ(peak, -1);
    }
}

TEST(MeterPositions, aScaleOfNoEntriesFailsAndOfOneEntryStaysAtZero)
{
    const int one[] = {2000};
    float position = -1;
    // A null table or a count of 0 fails and leaves the position unwritten.
    EXPECT_FALSE(Abstractor::meterScalePosition(position, nullptr, 61, 2000, 0));
    EXPECT_FALSE(Abstractor::meterScalePosition(position, one, 0, 2000, 0));
    EXPECT_EQ(position, -1);
    // A one-entry table gives position 0 for any code, reversed or not.
    for (qint16 reverseValue : {0, 1}) {
        for (quint16 code : {0, 2000, 4095}) {
            SCOPED_TRACE(code);
            EXPECT_TRUE(Abstractor::meterScalePosition(position, one, 1, code, reverseValue));
            EXPECT_EQ(position, 0);
        }
    }
}

// After load with the first model string and an empty folder, component 20001 takes scale 3
// whatever its abstType. Otherwise the scale follows abstType, and "x" gives -1 while
// meterScaleType still returns true. The model string must match exactly. The last check shows
// meterToPositions using that scale: 4095 gives 113/115, as in the scale 3 row.
TEST(MeterPositions, theModelsOutputMetersTakeTheFinestScale)
{
    const struct
    {
        const char *model;
        int cpt;
        const char *abstType;
        int scale;
    } rows[] = {
        {"QAD2470", 20001, "0", 3},
        {"QAD2470", 20001, "7", 3},
        {"QAD2470", 20002, "0", 0},
        {"RV3P", 20001, "0", 0},
        {"qad2470", 20001, "0", 0}, // the model name is compared case by case
        {"", 20001, "2", 2},
        {"QAD2470", 20000, "x", -1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.model) + " " + std::to_string(row.cpt) + " " + row.abstType);
        Abstractor abstractor;
        ASSERT_TRUE(abstractor.load(row.model, QString()));
        int scale = -2;
        EXPECT_TRUE(abstractor.meterScaleType(scale, meterItem(row.abstType, "0", row.cpt)));
        EXPECT_EQ(scale, row.scale);
    }

    Abstractor abstractor;
    ASSERT_TRUE(abstractor.load("QAD2470", QString()));
    float value = -1;
    float peak = -1;
    ASSERT_TRUE(abstractor.meterToPositions(value, peak, 4095, 4095, meterItem("0", "0", 20001)));
    EXPECT_FLOAT_EQ(value, 113.0f / 115);
}

} // namespace
