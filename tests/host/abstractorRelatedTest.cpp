/*
 * Checks addRelatedPrms and pairOnOffPrms against a small element memory. A written on/off item
 * carries relatePrm tokens, and the Abstractor appends a follower address and value for each
 * partner it resolves. It asks the memory through signalGetMemApiElmData which elements each
 * follower component holds. Rows cover the speaker-processor table, the input and output pair
 * tables with their channel shifts, and memories that lack or misname components.
 */
#include "Abstractor.h"
#include "abstractorTableFixture.h"

#include <gtest/gtest.h>

#include <QMap>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Every component of the pair tables, each with its pair element at a
// different number and with another element before it.
QMap<int, QStringList> fullDevice()
{
    return {
        {20010, {"Source", "InPair"}},
        {20011, {"Cross", "Pair"}},
        {20012, {"Level", "Pair"}},
        {20013, {"Dyn", "Pair"}},
        {20014, {"Dyn", "Gate", "Pair"}},
        {30001, {"Gain", "HPF", "Pair"}},
        {40001, {"Pair"}},
        {40003, {"Xover", "Pair"}},
        {60000, {"PEQ", "Bypass", "Pair"}},
        {60001, {"PEQ", "Bypass", "Pair"}},
        {60002, {"PEQ", "Pair"}},
        {60003, {"PEQ", "Pair"}},
    };
}

// Every written item sits at element 3 of memory 2, so a follower's element shows whether it came
// from the memory, and each query must name memory 2.
QVariantMap writtenItem(int cpt, int xPos, int yPos, const QString &relatePrm)
{
    return {{"mem", 2}, {"cpt", cpt}, {"elm", 3}, {"xPos", xPos}, {"yPos", yPos}, {"prmNo", 1},
        {"index", 0}, {"type", 4}, {"itemName", "OnOff"}, {"relatePrm", relatePrm}};
}

// The followers appended after the written item's own record, each as
// "cpt:elm:x:y=value".
std::string followers(const QList<QVariantMap> &values, const QList<QVariantMap> &addresses)
{
    QStringList out;
    // The loop is bounded by both lists, so a size mismatch is left to the size check rather than
    // indexing past values.
    for (int i = 1; i < addresses.size() && i < values.size(); ++i) {
        const QVariantMap &a = addresses.at(i);
        out << QStringLiteral("%1:%2:%3:%4=%5")
                   .arg(a.value("cpt").toInt())
                   .arg(a.value("elm").toInt())
                   .arg(a.value("xPos").toInt())
                   .arg(a.value("yPos").toInt())
                   .arg(values.at(i).value("value").toString());
    }
    return out.join(QLatin1Char('|')).toStdString();
}

struct relatedRow
{
    const char *name;
    QVariantMap item;
    int value; // the written item's own value
    // Holds the element lists the memory answers with; an empty map gives no component any
    // element.
    QMap<int, QStringList> device;
    const char *expected;
};

void PrintTo(const relatedRow &row, std::ostream *out)
{
    *out << row.name;
}

class RelatedFixture : public testing::Test
{
protected:
    RelatedFixture()
    {
        // Only element lists are asked for; elmMemory answers them from its map and keeps each
        // query for the checks.
        QObject::connect(&abstractor, &Abstractor::signalGetMemApiElmData, &abstractor,
            [this](QList<QVariantMap> &list, const QVariantMap &key) { memory.answer(list, key); });
    }

    // The lists as the item's own conversion leaves them.
    void writeOwnValue(const QVariantMap &item, int value)
    {
        // The own value is a float, while each follower's value must come out as an int.
        values = {{{"value", float(value)}}};
        addresses = {item};
    }

    Abstractor abstractor;
    elmMemory memory;
    QList<QVariantMap> values;
    QList<QVariantMap> addresses;
};

class AddRelatedPrms : public RelatedFixture, public testing::WithParamInterface<relatedRow>
{
};

TEST_P(AddRelatedPrms, appendsTheFollowersAfterTheWrittenItem)
{
    const relatedRow &row = GetParam();
    memory.elements = row.device;
    writeOwnValue(row.item, row.value);

    ASSERT_TRUE(abstractor.addRelatedPrms(values, addresses, row.item));

    ASSERT_EQ(values.size(), addresses.size());
    EXPECT_EQ(followers(values, addresses), row.expected);
    // The written item's own address stays first and unchanged.
    EXPECT_EQ(addresses.first(), row.item);
    for (int i = 1; i < addresses.size(); ++i) {
        SCOPED_TRACE(i);
        // Only the component and the position of a follower differ from the
        // written item; its value is an integer.
        for (const char *key : {"mem", "prmNo", "index", "type", "itemName", "relatePrm"})
            EXPECT_EQ(addresses.at(i).value(key), row.item.value(key)) << key;
        EXPECT_EQ(values.at(i).value("value").typeId(), QMetaType::Int);
    }
    for (const QVariantMap &query : std::as_const(memory.queries))
        EXPECT_EQ(query.value("mem"), row.item.value("mem"));
}

std::vector<relatedRow> relatedRows()
{
    const QString spk = "SpkProcOnOff";
    const QString in = "InPairOnOff";
    const QString out = "OutPairOnOff";
    const QMap<int, QStringList> device = fullDevice();
    // lacking drops 60001 and 20013. misnamed renames 20010's InPair element to Pair, which costs
    // that follower.
    QMap<int, QStringList> lacking = device;
    lacking.remove(60001);
    lacking.remove(20013);
    QMap<int, QStringList> misnamed = device;
    misnamed[20010] = QStringList{"Source", "Pair"};
    // Speaker-processor rows need no memory: their followers keep element 3 and the written
    // position. A processor turned on or off gives its partner the same value and its alternative
    // the opposite. An alternative turned on sets both partners to 0, and 40005 and 40020 lie
    // outside the table. Input pair channels 4 to 6 reach 30001 at x − 4, and only 4 and 5 also
    // reach 40001 and 40003. The output pair at y 1 reaches 20011 at y 1, 5 and 9.
    return {
        {"processorOnTakesPartnerAndTurnsAlternativeOff", writtenItem(40006, 0, 0, spk), 1, {},
            "40007:3:0:0=1|40014:3:0:0=0"},
        {"processorOffTurnsAlternativeOn", writtenItem(40007, 2, 1, spk), 0, {},
            "40006:3:2:1=0|40014:3:2:1=1"},
        {"lastPartnerRow", writtenItem(40013, 0, 0, spk), 1, {}, "40012:3:0:0=1|40017:3:0:0=0"},
        {"alternativeOnTurnsBothPartnersOff", writtenItem(40014, 0, 0, spk), 1, {},
            "40006:3:0:0=0|40007:3:0:0=0"},
        {"lastAlternativeRow", writtenItem(40017, 0, 0, spk), 1, {}, "40012:3:0:0=0|40013:3:0:0=0"},
        {"processorOutsideTheTable", writtenItem(40020, 0, 0, spk), 1, {}, ""},
        {"processorBelowTheTable", writtenItem(40005, 0, 0, spk), 1, {}, ""},
        {"inputPairAtFifthChannel", writtenItem(20010, 5, 0, in), 1, device,
            "20010:1:5:0=1|60000:2:5:0=1|60001:2:5:0=1|30001:2:1:0=1|40001:0:1:0=1"
            "|40003:1:1:0=1"},
        {"inputPairAtSixthChannelLeavesTheProcessorsOut", writtenItem(20010, 6, 0, in), 0, device,
            "20010:1:6:0=0|60000:2:6:0=0|60001:2:6:0=0|30001:2:2:0=0"},
        {"inputPairAtFourthChannelPairsTheFirstShifted", writtenItem(20010, 4, 0, in), 1, device,
            "20010:1:4:0=1|60000:2:4:0=1|60001:2:4:0=1|30001:2:0:0=1|40001:0:0:0=1"
            "|40003:1:0:0=1"},
        {"inputPairBelowTheShiftedChannelsSkipsThem", writtenItem(20010, 0, 0, in), 1, device,
            "20010:1:0:0=1|60000:2:0:0=1|60001:2:0:0=1"},
        {"outputPair", writtenItem(20012, 0, 1, out), 1, device,
            "60002:1:1:0=1|60003:1:1:0=1|20013:1:1:0=1|20012:1:1:0=1|20014:2:1:0=1"
            "|20011:1:0:1=1|20011:1:0:5=1|20011:1:0:9=1"},
        {"bothPairTokensPutInputsFirst", writtenItem(20010, 6, 1, out + "," + in), 1, device,
            "20010:1:6:0=1|60000:2:6:0=1|60001:2:6:0=1|30001:2:2:0=1"
            "|60002:1:1:0=1|60003:1:1:0=1|20013:1:1:0=1|20012:1:1:0=1|20014:2:1:0=1"
            "|20011:1:0:1=1|20011:1:0:5=1|20011:1:0:9=1"},
        {"componentsTheMemoryLacksAddNothing", writtenItem(20010, 6, 1, in + out), 1, lacking,
            "20010:1:6:0=1|60000:2:6:0=1|30001:2:2:0=1"
            "|60002:1:1:0=1|60003:1:1:0=1|20012:1:1:0=1|20014:2:1:0=1"
            "|20011:1:0:1=1|20011:1:0:5=1|20011:1:0:9=1"},
        {"elementOfAnotherNameAddsNothing", writtenItem(20010, 6, 0, in), 1, misnamed,
            "60000:2:6:0=1|60001:2:6:0=1|30001:2:2:0=1"},
        {"emptyMemory", writtenItem(20010, 5, 1, in + out), 1, {}, ""},
        {"tokensAreCaseSensitive", writtenItem(40006, 5, 1, "spkproconoff inpaironoff"), 1, device,
            ""},
        {"none", writtenItem(40006, 5, 1, "None"), 1, device, ""},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, AddRelatedPrms, testing::ValuesIn(relatedRows()),
    [](const testing::TestParamInfo<relatedRow> &info) { return std::string(info.param.name); });

TEST_F(RelatedFixture, noTokenAsksTheMemoryNothing)
{
    memory.elements = fullDevice();
    const QVariantMap item = writtenItem(20010, 5, 1, "None");
    writeOwnValue(item, 1);

    ASSERT_TRUE(abstractor.addRelatedPrms(values, addresses, item));

    // With None, no query is made and the lists keep only the written item's entry.
    EXPECT_TRUE(memory.queries.isEmpty());
    EXPECT_EQ(values.size(), 1);
}

TEST_F(RelatedFixture, failsAppendingNothingWithoutAWrittenValueOrOnAnUnknownSide)
{
    memory.elements = fullDevice();
    const QVariantMap item = writtenItem(20010, 5, 1, "InPairOnOff SpkProcOnOff");
    // With empty lists there is no written value to follow, so the call fails and appends nothing.
    EXPECT_FALSE(abstractor.addRelatedPrms(values, addresses, item));
    EXPECT_TRUE(values.isEmpty());
    EXPECT_TRUE(addresses.isEmpty());

    writeOwnValue(item, 1);
    for (int side : {-1, 2}) {
        SCOPED_TRACE(side);
        // pairOnOffPrms refuses sides -1 and 2 and leaves the one written entry as it was.
        EXPECT_FALSE(abstractor.pairOnOffPrms(values, addresses, item, side));
        EXPECT_EQ(values.size(), 1);
        EXPECT_EQ(addresses.size(), 1);
    }
}

} // namespace
