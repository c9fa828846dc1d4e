// The editor's writes of view items, from the request to the parameter
// writes, against a parameter memory that fills in only what each request
// mask asks for, as the memory engine does.

#include "Abstractor.h"
#include "abstractorTableFixture.h"
#include "valueCurves.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace {

// Flags of the two frequency parameters; the limits test expects them back unchanged through mask
// 3.
constexpr quint32 frequencyTextFlag = 0x200000;

// The keys the engine fills in for each mask it knows; any other mask is
// refused and the request comes back as it went.
std::optional<QStringList> keysOfMask(quint32 mask)
{
    // Mask 19 yields val, max and min only, not everything masks 16 and 3 would give; mask 24
    // yields val and step.
    switch (mask) {
    case 3:
        return QStringList{"max", "min", "flags"};
    case 4:
        return QStringList{"def"};
    case 8:
        return QStringList{"step"};
    case 16:
        return QStringList{"val", "type"};
    case 19:
        return QStringList{"val", "max", "min"};
    case 24:
        return QStringList{"val", "step"};
    default:
        return std::nullopt;
    }
}

// Memory that logs every request and, like the engine, answers it in place with only the keys its
// mask names.
struct maskedMemory : memoryStandIn
{
    void answerByMask(QVariantMap &map)
    {
        // Logged before any refusal, so masks() also lists requests that got nothing.
        requests << map;
        const auto keys = keysOfMask(map.value("flags").toUInt());
        const auto prm = prms.constFind(address(map));
        // An unknown mask, a memory other than 1, or an address with no parameter leaves the map
        // as it came.
        if (!keys || map.value("mem").toInt() != 1 || prm == prms.cend())
            return;
        for (const QString &key : *keys) {
            // A key the parameter lacks stays absent: mask 4 on the bandwidth parameter, which has
            // no "def", adds nothing.
            if (prm->contains(key))
                map.insert(key, prm->value(key));
        }
    }
    QList<quint32> masks() const
    {
        // Masks of all requests, in the order they were made.
        QList<quint32> out;
        for (const QVariantMap &request : requests)
            out << request.value("flags").toUInt();
        return out;
    }
};

// One row of component "Level" with one position each way and PrmIdx 0; `more` adds the attributes
// that set each item apart.
QString row(const QString &name, int elm, int prmNo, int type, const QString &more = {})
{
    return QStringLiteral(R"(ItemName="%1" CptName="Level" ElmNo="%2" xNum="1" yNum="1" )"
                          R"(PrmNo="%3" PrmIdx="0" PrmType="%4" %5)")
        .arg(name)
        .arg(elm)
        .arg(prmNo)
        .arg(type)
        .arg(more);
}

// Items of component 5 (each "<name>_0_0"): a frequency, a bandwidth, a
// frequency parameter shown as a bandwidth, plain and text items with and
// without a default, two delay items (the one named "Delay_DelayTime" typed
// in milliseconds, the other in the element's unit, samples) and an item whose
// parameter the memory lacks.
QStringList writeRows()
{
    return {
        row("Freq", 0, 1, 10, R"(AbstType="2")"),
        row("Bw", 0, 2, 5, R"(AbstType="103")"),
        row("FreqBw", 0, 3, 10, R"(AbstType="103")"),
        row("Plain", 1, 1, 5, R"(AbstType="0" DefaultSetType="1")"),
        row("NoDefault", 1, 2, 5, R"(AbstType="0" DefaultSetType="0")"),
        row("Caps", 2, 1, 11, R"(DefaultSetType="1" capitalLetter="1")"),
        row("Small", 2, 2, 11, R"(smallLetter="1")"),
        row("Delay_DelayTime", 3, 1, 6, R"(AbstType="3")"),
        row("Dly", 3, 1, 6, R"(AbstType="112")"),
        row("Missing", 9, 9, 5),
    };
}

// Freq and FreqBw share one frequency parameter (element 0, parameters 1 and 3), and Bw runs from
// 0 to 112 in steps of 1. Plain and NoDefault share a 0 to 100 parameter whose default is 20. Caps
// and Small share a text parameter whose default is "Ch". Both delay items read element 3,
// parameter 1. Element 9 has nothing, so "Missing" finds no parameter.
void addWriteParameters(memoryStandIn &memory)
{
    const QVariantMap frequency{{"type", 10}, {"val", 1000.0f}, {"min", 20.0f}, {"max", 20000.0f},
        {"step", 0.0f}, {"flags", frequencyTextFlag}, {"def", 1000.0f}};
    memory.addPrm(5, 0, 0, 1, frequency);
    memory.addPrm(5, 0, 0, 3, frequency);
    memory.addPrm(5, 0, 0, 2,
        {{"type", 5}, {"val", 40}, {"min", 0}, {"max", 112}, {"step", 1}, {"flags", 0u}});
    const QVariantMap plain{{"type", 5}, {"val", 30}, {"min", 0}, {"max", 100}, {"step", 1},
        {"flags", 0u}, {"def", 20}};
    memory.addPrm(5, 1, 0, 1, plain);
    memory.addPrm(5, 1, 0, 2, plain);
    const QVariantMap text{
        {"type", 11}, {"val", "Mic"}, {"min", 0}, {"max", 15}, {"flags", 0u}, {"def", "Ch"}};
    memory.addPrm(5, 2, 0, 1, text);
    memory.addPrm(5, 2, 0, 2, text);
    memory.addPrm(5, 3, 0, 1,
        {{"type", 6}, {"val", 0}, {"min", 0}, {"max", 1000000}, {"step", 1}, {"flags", 0u}});
    memory.addPrm(5, 3, 0, 2, {{"type", 5}, {"val", 1}});
}

// Builds "1/5/<name>_0_0", the id shape that setPrm and viewItemToPrm are given here.
QString idOf(const QString &name)
{
    return QStringLiteral("1/5/%1_0_0").arg(name);
}

class WriteFixture : public testing::Test
{
protected:
    maskedMemory memory;
    QTemporaryDir folder;
    Abstractor abstractor;
    // Kept first in writes so each test can see that setPrm appends after it and, when it fails,
    // leaves the list as it was.
    const QVariantMap stale{{"stale", 1}};
    QList<QVariantMap> writes{stale};

    void SetUp() override
    {
        addWriteParameters(memory);
        // The lambda fills the request map before the emit returns, so the abstractor reads the
        // answer from the same map it sent.
        QObject::connect(&abstractor, &Abstractor::signalGetMemApiPrmData,
            [this](QVariantMap &map) { memory.answerByMask(map); });
        ASSERT_TRUE(folder.isValid());
        // The tables go into the folder before load reads them.
        ASSERT_TRUE(writeViewItemTables(folder, writeRows()));
        ASSERT_TRUE(abstractor.load("QAD2470", folder.path()));
    }
};

// Frequency of a point on the value curve. Frequency texts are expected to be written as such a
// point's frequency: "2k" as point 168, and "5", under the 20 Hz minimum, as point 8.
float curvePoint(int point)
{
    float hz = 0;
    curvePointToFrequency(hz, point);
    return hz;
}

struct setRow
{
    const char *name;
    const char *item; // item name; the id is "1/5/<item>_0_0"
    attributeMap request;
    int type; // the written "type"; -1: setPrm fails
    // Compared by type as well as by text, since 40 and 40.0f print alike.
    QVariant val;
};

// Lets gtest print a row by its name.
void PrintTo(const setRow &row, std::ostream *out)
{
    *out << row.name;
}

class SetPrm : public WriteFixture, public testing::WithParamInterface<setRow>
{
};

TEST_P(SetPrm, writesTheItemOrNothing)
{
    const setRow &row = GetParam();

    const bool ok = abstractor.setPrm(writes, idOf(row.item), row.request);

    // A failed write must append nothing and leave the stale entry alone.
    if (row.type < 0) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(writes, QList<QVariantMap>{stale});
        return;
    }
    ASSERT_TRUE(ok);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.first(), stale);
    const QVariantMap &write = writes.last();
    // Keys come back sorted; the write carries only the address, type and value, and none of the
    // item's name or limits.
    EXPECT_EQ(write.keys(),
        QStringList({"cpt", "elm", "index", "mem", "prmNo", "type", "val", "xPos", "yPos"}));
    QVariantMap item;
    // Without a memory read, only the item's address is compared against.
    ASSERT_TRUE(abstractor.viewItemToPrm(item, idOf(row.item), false));
    for (const char *key : {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"}) {
        // Each address field must be a plain int, whatever type the item held.
        EXPECT_EQ(write.value(key).typeId(), QMetaType::Int) << key;
        EXPECT_EQ(write.value(key), item.value(key)) << key;
    }
    EXPECT_EQ(write.value("type"), QVariant(row.type));
    const QVariant val = write.value("val");
    // The type is checked on its own because the text alone cannot tell 40 from 40.0f.
    EXPECT_EQ(val.typeId(), row.val.typeId()) << val.typeName();
    EXPECT_EQ(val.toString().toStdString(), row.val.toString().toStdString());
}

// The infinity sign, which text writes are expected to spell as "INFINITY" in capitals, keeping a
// leading minus and staying upper case even on a small-letter item.
const QString infinity = QString(QChar(0x221E));

// Worked values: bandwidth 1.388 gives index 40 and 0.5 gives 58; "1.5" ms gives 1500; "48" on the
// element-unit item gives 1000. Position 0.5 on 0 to 100 gives 50; 3 steps give 33, and 500 steps
// stop at 100. A default keeps the memory's own type: 20 as an int, and "Ch" without capitals.
// Text on Plain is written as type 11, although its parameter is type 5.
std::vector<setRow> setRows()
{
    return {
        // set by text: the kind of item decides the conversion
        {"frequencyKilohertzOnCurve", "Freq", {{"setPrmType", "1"}, {"value", "2k"}}, 10,
            curvePoint(168)},
        {"frequencyBelowMinimumAtMinimum", "Freq", {{"setPrmType", "1"}, {"value", "5"}}, 10,
            curvePoint(8)},
        {"frequencyTextNoNumber", "Freq", {{"setPrmType", "1"}, {"value", "abc"}}, -1, {}},
        {"bandwidthToQIndex", "Bw", {{"setPrmType", "1"}, {"value", "1.388"}}, 5, 40.0f},
        {"bandwidthHalfOctave", "Bw", {{"setPrmType", "1"}, {"value", "0.5"}}, 5, 58.0f},
        {"bandwidthTextNoNumber", "Bw", {{"setPrmType", "1"}, {"value", "wide"}}, -1, {}},
        {"bandwidthAfterFrequencyDecides", "FreqBw", {{"setPrmType", "1"}, {"value", "1.388"}}, 5,
            40.0f},
        {"plainWritesTheText", "Plain", {{"setPrmType", "1"}, {"value", "0.5"}}, 11,
            QString("0.5")},
        {"textWithEveryMark", "Plain", {{"setPrmType", "1"}, {"value", "a,b=c>d<e"}}, 11,
            QString("a,b=c>d<e")},
        {"capitalLetters", "Caps", {{"setPrmType", "1"}, {"value", "abc"}}, 11, QString("ABC")},
        {"smallLetters", "Small", {{"setPrmType", "1"}, {"value", "ABC"}}, 11, QString("abc")},
        {"infinitySign", "Plain", {{"setPrmType", "1"}, {"value", "-" + infinity}}, 11,
            QString("-INFINITY")},
        {"infinityStaysUpperAfterSmall", "Small", {{"setPrmType", "1"}, {"value", "A" + infinity}},
            11, QString("aINFINITY")},
        {"delayMilliseconds", "Delay_DelayTime", {{"setPrmType", "1"}, {"value", "1.5"}}, 6,
            1500.0f},
        {"delayInElementUnit", "Dly", {{"setPrmType", "1"}, {"value", "48"}}, 6, 1000.0f},
        {"delayTextNoNumber", "Delay_DelayTime", {{"setPrmType", "1"}, {"value", "ms"}}, -1, {}},
        // the other set types
        {"positionWithoutSetType", "Plain", {{"value", "0.5"}}, 5, 50.0f},
        {"positionOutOfRange", "Plain", {{"setPrmType", "0"}, {"value", "1.5"}}, -1, {}},
        {"steps", "Plain", {{"setPrmType", "2"}, {"value", "3"}}, 5, 33.0f},
        {"stepsBeyondMaximum", "Plain", {{"setPrmType", "2"}, {"value", "500"}}, 5, 100.0f},
        {"defaultAsTheMemoryGivesIt", "Plain", {{"setPrmType", "3"}}, 5, 20},
        {"defaultIgnoresValue", "Plain", {{"setPrmType", "3"}, {"value", "7"}}, 5, 20},
        {"defaultText", "Caps", {{"setPrmType", "3"}}, 11, QString("Ch")},
        {"defaultRefusedByRow", "NoDefault", {{"setPrmType", "3"}}, -1, {}},
        {"defaultNotInRow", "Small", {{"setPrmType", "3"}}, -1, {}},
        // requests that are refused
        {"positionWithoutValue", "Plain", {{"setPrmType", "0"}}, -1, {}},
        {"textWithoutValue", "Plain", {{"setPrmType", "1"}}, -1, {}},
        {"stepsWithoutValue", "Plain", {{"setPrmType", "2"}}, -1, {}},
        {"emptyRequest", "Plain", {}, -1, {}},
        {"setTypeFour", "Plain", {{"setPrmType", "4"}, {"value", "1"}}, -1, {}},
        {"setTypeNegative", "Plain", {{"setPrmType", "-1"}, {"value", "1"}}, -1, {}},
        {"setTypeNoNumber", "Plain", {{"setPrmType", "one"}, {"value", "1"}}, -1, {}},
        // 2^32 + 1 once wrapped round to set type 1
        {"setTypeBeyond32BitsFails", "Plain", {{"setPrmType", "4294967297"}, {"value", "abc"}}, -1,
            {}},
        {"limitsNotInMemory", "Missing", {{"value", "0.5"}}, -1, {}},
        {"unknownItem", "Nope", {{"value", "0.5"}}, -1, {}},
    };
}

// Each instance is named after its row, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(Rows, SetPrm, testing::ValuesIn(setRows()),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WriteFixture, malformedIdWritesNothing)
{
    // An empty id, too few or too many parts, a memory that is no number, and a negative component
    // are all refused before the memory is asked anything.
    for (const char *id : {"", "1/5", "1/5/Plain_0_0/x", "a/5/Plain_0_0", "1/-5/Plain_0_0"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(abstractor.setPrm(writes, id, {{"value", "0.5"}}));
        EXPECT_EQ(writes, QList<QVariantMap>{stale});
        EXPECT_TRUE(memory.requests.isEmpty());
    }
}

TEST_F(WriteFixture, defaultIsReadOnlyWhenTheRowAllowsIt)
{
    // The limits are read with mask 3 first; a row that forbids defaults stops there, before mask
    // 4.
    ASSERT_FALSE(abstractor.setPrm(writes, idOf("NoDefault"), {{"setPrmType", "3"}}));
    EXPECT_EQ(memory.masks(), QList<quint32>{3});

    memory.requests.clear();
    ASSERT_TRUE(abstractor.setPrm(writes, idOf("Plain"), {{"setPrmType", "3"}}));
    // The default is then read with mask 4 at Plain's own address.
    EXPECT_EQ(memory.masks(), QList<quint32>({3, 4}));
    EXPECT_EQ(memoryStandIn::address(memory.requests.last()), "5/1/0/0/1/0");
}

TEST_F(WriteFixture, limitsComeFromTheMemoryWhenAsked)
{
    QVariantMap item;
    ASSERT_TRUE(abstractor.viewItemToPrm(item, idOf("Freq"), false));
    // Asked not to read, viewItemToPrm leaves the limits at zero and makes no request.
    EXPECT_TRUE(memory.requests.isEmpty());
    EXPECT_EQ(item.value("max").toFloat(), 0.0f);

    ASSERT_TRUE(abstractor.viewItemToPrm(item, idOf("Freq"), true));
    // Asked to read, it makes one mask-3 request and stores the limits as floats and the flags as
    // given.
    EXPECT_EQ(memory.masks(), QList<quint32>{3});
    EXPECT_EQ(memoryStandIn::address(memory.requests.first()), "5/0/0/0/1/0");
    EXPECT_EQ(item.value("max").typeId(), QMetaType::Float);
    EXPECT_EQ(item.value("max").toFloat(), 20000.0f);
    EXPECT_EQ(item.value("min").toFloat(), 20.0f);
    EXPECT_EQ(item.value("flags").toUInt(), frequencyTextFlag);

    // A parameter the memory lacks fails the read.
    EXPECT_FALSE(abstractor.viewItemToPrm(item, idOf("Missing"), true));
}

TEST(MakePrmWrites, flattensPairsInOrderOrAppendsNothing)
{
    const QVariantMap earlier{{"earlier", 1}};
    QList<QVariantMap> writes{earlier};
    const QVariantMap address{{"mem", "1"}, {"cpt", "5"}, {"elm", 2}, {"xPos", 3u}, {"yPos", 4},
        {"prmNo", 5}, {"index", 6}, {"type", "11"}, {"itemName", "Gain_0_0"}, {"max", 9.0f}};

    // One value with no address is refused, and nothing is appended.
    EXPECT_FALSE(Abstractor::makePrmWrites(writes, {{{"value", 1}}}, {}));
    EXPECT_EQ(writes, QList<QVariantMap>{earlier});

    // Nothing to write counts as success, with nothing appended.
    EXPECT_TRUE(Abstractor::makePrmWrites(writes, {}, {}));
    EXPECT_EQ(writes, QList<QVariantMap>{earlier});

    QVariantMap second = address;
    second["prmNo"] = 7;
    // Values pair with addresses in order, and address fields given as text or unsigned become
    // ints. Keys outside the address, such as itemName and max, are dropped. The value keeps its
    // type, so 4000000000 stays unsigned although it would not fit an int.
    ASSERT_TRUE(Abstractor::makePrmWrites(
        writes, {{{"value", 4000000000u}}, {{"value", "Ch"}}}, {address, second}));
    const QVariantMap first{{"mem", 1}, {"cpt", 5}, {"elm", 2}, {"xPos", 3}, {"yPos", 4},
        {"prmNo", 5}, {"index", 6}, {"type", 11}, {"val", 4000000000u}};
    QVariantMap next = first;
    next["prmNo"] = 7;
    next["val"] = "Ch";
    EXPECT_EQ(writes, QList<QVariantMap>({earlier, first, next}));
    EXPECT_EQ(writes.at(1).value("val").typeId(), QMetaType::UInt);
    EXPECT_EQ(writes.at(1).value("xPos").typeId(), QMetaType::Int);
}

} // namespace
