/*
 * Tests the GPI channels that a root model builds from a descriptor element, driving them through
 * the fixture's root with get, getList, set and setList on cmd_GpiInInfo and cmd_GpiOutInfo for
 * single channels, through cmd_GpiInConfigData and cmd_GpiOutConfigData for whole XML documents,
 * and through saveProject and loadProject for the project frame. Most tests are tables run row by
 * row under SCOPED_TRACE, each row checked against state captured before its call, so a refused
 * call must leave the channels, the documents and hub.names as they were. The fixtures GpiSong,
 * GpiConfig and GpiProjectRows build their own descriptor in SetUp and add helpers on top of Gpi.
 */
#include "messageLog.h"
#include "modelChildrenFixture.h"
#include "xmlHelpers.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// A full address for an input set, every value a string so the setter has to convert it;
// gpiTerminal is part of it because the "in 1 without a terminal" row shows an addressed input is
// refused without one.
QVariantMap inAddress()
{
    return {{"devUID", "U"}, {"mem", "0"}, {"cpt", "20012"}, {"elm", "1"}, {"xPos", "2"},
        {"yPos", "3"}, {"prmNo", "4"}, {"index", "5"}, {"gpiTerminal", "6"}};
}

// The same address minus gpiTerminal, since output rows pass their terminal separately, as an int.
QVariantMap outAddress()
{
    QVariantMap address = inAddress();
    address.remove("gpiTerminal");
    return address;
}

// Works on a copy, and QVariantMap::insert(map) overwrites keys already present, so
// with(inAddress(), {{"mem", "x"}}) yields mem "x" in place of "0".
QVariantMap with(QVariantMap map, const QVariantMap &more)
{
    map.insert(more);
    return map;
}

// Copy with one key removed; removing a key that is absent leaves the copy unchanged.
QVariantMap without(QVariantMap map, const QString &key)
{
    map.remove(key);
    return map;
}

// Thin wrappers over root so the tables can name a command and a map; failures of the wrapped call
// are recorded with EXPECT, not ASSERT, so the caller's own checks still run.
class Gpi : public ModelChildren
{
protected:
    // Sends an empty key map; if getList fails the failure is recorded and whatever channels holds
    // is returned, so the caller's size check reports too.
    QList<QVariantMap> list(const char *cmd)
    {
        QVariantMap keys;
        QList<QVariantMap> channels;
        EXPECT_TRUE(root->getList(cmd, keys, channels));
        return channels;
    }
    // chNo goes in as text; get fills the same map in place, so the returned map is the reply with
    // chNo among its keys.
    QVariantMap channel(const char *cmd, int number)
    {
        QVariantMap map{{"chNo", QString::number(number)}};
        EXPECT_TRUE(root->get(cmd, map));
        return map;
    }
    // The map is a local copy, so whatever root->set does to it cannot reach the caller's map.
    bool set(const char *cmd, QVariantMap map) { return root->set(cmd, map); }
    // A whole document travels under the single key "data".
    bool setData(const char *cmd, const QByteArray &data)
    {
        QVariantMap map{{"data", data}};
        return root->set(cmd, map);
    }
    // A get that leaves no "data" key yields an empty QByteArray.
    QByteArray data(const char *cmd)
    {
        QVariantMap map;
        EXPECT_TRUE(root->get(cmd, map));
        return map.value("data").toByteArray();
    }
    // Keeps the order getList returned, which is what the ordering checks rely on.
    static QStringList chNos(const QList<QVariantMap> &channels)
    {
        QStringList numbers;
        for (const QVariantMap &map : channels)
            numbers.append(map.value("chNo").toString());
        return numbers;
    }
};

TEST_F(Gpi, countsTheChannelsOfTheDescriptorInKeyTextOrder)
{
    // Each row is a descriptor and the channel counts it must give: an empty descriptor, a
    // non-numeric count, a missing attribute, a value above int's maximum and a negative one each
    // give zero for that direction; the last row is left built for the check after the loop.
    const struct
    {
        const char *element;
        int inputs;
        int outputs;
    } rows[] = {
        {"", 0, 0}, {"<GPI inputs=\"0\" outputs=\"x\"/>", 0, 0}, {"<GPI outputs=\"3\"/>", 0, 3},
        {"<GPI inputs=\"4000000000\" outputs=\"-1\"/>", 0, 0},
        {"<GPI inputs=\"12\" outputs=\"2\"/>", 12, 2}, // the last, read below
    };
    // build runs per row, so each row's counts come from a fresh model.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.element);
        build(row.element);
        const QList<QVariantMap> inputs = list("cmd_GpiInInfo");
        const QList<QVariantMap> outputs = list("cmd_GpiOutInfo");
        ASSERT_EQ(inputs.size(), row.inputs);
        ASSERT_EQ(outputs.size(), row.outputs);
        QStringList expected;
        // Channel numbers are text and come back in text order, so the expected list is built
        // numerically and then sorted: for 12 inputs it runs 0, 1, 10, 11, 2, ….
        for (int n = 0; n < row.inputs; ++n)
            expected.append(QString::number(n));
        expected.sort();
        EXPECT_EQ(chNos(inputs), expected);
        // Fresh channels carry code 0, and outputs also terminal 0.
        for (const QVariantMap &map : inputs)
            EXPECT_EQ(map.value("gpiAssign").toUInt(), 0u);
        for (const QVariantMap &map : outputs) {
            EXPECT_EQ(map.value("gpiAssign").toUInt(), 0u);
            EXPECT_EQ(map.value("gpiTerminal").toUInt(), 0u);
        }
    }
    // After the loop the 12-input row is still built; its first five numbers in text order are 0,
    // 1, 10, 11 and 2.
    EXPECT_EQ(chNos(list("cmd_GpiInInfo")).mid(0, 5), QStringList({"0", "1", "10", "11", "2"}));
}

// One row per code and direction: what a set keeps, typed, or that it is
// refused; a refused set leaves the channel as an earlier set left it and
// marks nothing modified.
TEST_F(Gpi, aSetKeepsTheKeysOfItsCodeOrChangesNothing)
{
    // Two channels each way; every row works on channel 1.
    build("<GPI inputs=\"2\" outputs=\"2\"/>");
    // A known non-default input state restored before each row, so a refused row is compared
    // against it rather than against what the previous row left.
    const QVariantMap earlierIn{{"chNo", "1"}, {"gpiAssign", 3}, {"scnNo", 9}, {"gpiTerminal", 2}};
    // The output counterpart, with code 1 and an alertType.
    const QVariantMap earlierOut{
        {"chNo", "1"}, {"gpiAssign", 1}, {"gpiTerminal", 3}, {"alertType", 4}};
    // Both limits sent as text, so the Float type check below sees them converted.
    const QVariantMap limits{{"upperLimit", "0.5"}, {"lowerLimit", "-2"}};
    const QVariantMap follow{{"gpiThreashold", "1.5"}, {"gpiDirection", "1"}};
    // The keys an accepted addressed input keeps: chNo, gpiAssign and every key of inAddress,
    // gpiTerminal included.
    const QStringList inKeys = QStringList({"chNo", "gpiAssign"}) + inAddress().keys();
    // Outputs list gpiTerminal by hand because outAddress has none.
    const QStringList outKeys
        = QStringList({"chNo", "gpiAssign", "gpiTerminal"}) + outAddress().keys();
    // Notable rows: "in 0" sends its code as the string "0"; an output with an unreadable
    // alertType is still taken but loses that key; codes 7 are refused in both directions; a
    // request without gpiAssign is refused.
    const struct
    {
        const char *name;
        const char *cmd;
        QVariantMap request;
        QStringList kept; // empty: refused
    } rows[] = {
        {"in 0", "cmd_GpiInInfo", {{"gpiAssign", "0"}}, {"chNo", "gpiAssign"}},
        {"in 1", "cmd_GpiInInfo", with(inAddress(), {{"gpiAssign", 1}}), inKeys},
        {"in 1 without a terminal", "cmd_GpiInInfo",
            with(without(inAddress(), "gpiTerminal"), {{"gpiAssign", 1}}), {}},
        {"in 1 with mem no number", "cmd_GpiInInfo",
            with(inAddress(), {{"gpiAssign", 1}, {"mem", "x"}}), {}},
        {"in 2", "cmd_GpiInInfo", with(with(inAddress(), limits), {{"gpiAssign", 2}}),
            inKeys + QStringList({"upperLimit", "lowerLimit"})},
        {"in 2 without prmNo", "cmd_GpiInInfo",
            with(with(without(inAddress(), "prmNo"), limits), {{"gpiAssign", 2}}), {}},
        {"in 2 without a limit", "cmd_GpiInInfo",
            with(without(with(inAddress(), limits), "lowerLimit"), {{"gpiAssign", 2}}), {}},
        {"in 3", "cmd_GpiInInfo", {{"gpiAssign", 3}, {"scnNo", "7"}, {"gpiTerminal", "1"}},
            {"chNo", "gpiAssign", "scnNo", "gpiTerminal"}},
        {"in 3 without scnNo", "cmd_GpiInInfo", {{"gpiAssign", 3}, {"gpiTerminal", "1"}}, {}},
        {"in 5", "cmd_GpiInInfo", with(inAddress(), {{"gpiAssign", 5}, {"val", "0.25"}}),
            inKeys + QStringList({"val"})},
        {"in 5 without val", "cmd_GpiInInfo", with(inAddress(), {{"gpiAssign", 5}}), {}},
        {"in 6", "cmd_GpiInInfo", {{"gpiAssign", 6}, {"gpiTerminal", "1"}},
            {"chNo", "gpiAssign", "gpiTerminal"}},
        {"in 6 without a terminal", "cmd_GpiInInfo", {{"gpiAssign", 6}}, {}},
        {"in 7", "cmd_GpiInInfo", {{"gpiAssign", 7}, {"gpiTerminal", "1"}}, {}},
        {"in without gpiAssign", "cmd_GpiInInfo", {{"gpiTerminal", "1"}}, {}},
        {"out 0", "cmd_GpiOutInfo", {{"gpiAssign", 0}, {"gpiTerminal", "5"}},
            {"chNo", "gpiAssign", "gpiTerminal"}},
        {"out 0 without a terminal", "cmd_GpiOutInfo", {{"gpiAssign", 0}}, {}},
        {"out 1 without alertType", "cmd_GpiOutInfo", {{"gpiAssign", 1}, {"gpiTerminal", "5"}},
            {"chNo", "gpiAssign", "gpiTerminal"}},
        {"out 1 with an unreadable alertType", "cmd_GpiOutInfo",
            {{"gpiAssign", 1}, {"gpiTerminal", "5"}, {"alertType", "x"}},
            {"chNo", "gpiAssign", "gpiTerminal"}},
        {"out 1", "cmd_GpiOutInfo", {{"gpiAssign", 1}, {"gpiTerminal", "5"}, {"alertType", "2"}},
            {"chNo", "gpiAssign", "gpiTerminal", "alertType"}},
        {"out 2", "cmd_GpiOutInfo",
            with(with(outAddress(), follow), {{"gpiAssign", 2}, {"gpiTerminal", 1}}),
            outKeys + QStringList({"gpiThreashold", "gpiDirection"})},
        {"out 3 without a direction", "cmd_GpiOutInfo",
            with(with(outAddress(), {{"gpiThreashold", "1"}}),
                {{"gpiAssign", 3}, {"gpiTerminal", 1}}),
            {}},
        {"out 4", "cmd_GpiOutInfo", with(outAddress(), {{"gpiAssign", 4}, {"gpiTerminal", 1}}),
            outKeys},
        {"out 4 without index", "cmd_GpiOutInfo",
            with(without(outAddress(), "index"), {{"gpiAssign", 4}, {"gpiTerminal", 1}}), {}},
        {"out 7", "cmd_GpiOutInfo", {{"gpiAssign", 7}, {"gpiTerminal", 1}}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The direction is chosen by the command name, which picks the earlier state to restore.
        const bool input = QLatin1String(row.cmd) == QLatin1String("cmd_GpiInInfo");
        // Restoring first means each row starts from the same channel whatever the row before did.
        ASSERT_TRUE(set(row.cmd, input ? earlierIn : earlierOut));
        // Snapshot of the restored channel; a refused row must return exactly this map.
        const QVariantMap before = channel(row.cmd, 1);
        // Cleared after the restore so only the row's own notifications are counted.
        hub.names.clear();
        QVariantMap request = row.request;
        // Every row targets channel 1; the rows themselves carry no chNo.
        request.insert("chNo", "1");
        // A row succeeds exactly when it lists kept keys.
        EXPECT_EQ(set(row.cmd, request), !row.kept.isEmpty());
        const QVariantMap after = channel(row.cmd, 1);
        // Refused: the channel reads back unchanged and no notification was sent.
        if (row.kept.isEmpty()) {
            EXPECT_EQ(after, before);
            EXPECT_TRUE(hub.names.isEmpty());
            continue;
        }
        // QMap keys come back in key order, so the expected list is sorted to match.
        QStringList kept = row.kept;
        kept.sort();
        EXPECT_EQ(after.keys(), kept);
        // An accepted set sends one ntf_ProjectModify and nothing else.
        EXPECT_EQ(hub.names, QStringList({"ntf_ProjectModify"}));
        // Stored with the getter's type, whatever the caller sent.
        EXPECT_EQ(after.value("chNo").typeId(), QMetaType::UInt);
        // Only rows that carried an address are checked for the address types.
        if (after.contains("mem")) {
            EXPECT_EQ(after.value("mem").typeId(), QMetaType::UInt);
            EXPECT_EQ(after.value("elm").typeId(), QMetaType::UShort);
            EXPECT_EQ(after.value("devUID").typeId(), QMetaType::QString);
        }
        // Float keys are checked only where the row kept them.
        for (const char *key : {"upperLimit", "val", "gpiThreashold"}) {
            if (after.contains(key)) {
                EXPECT_EQ(after.value(key).typeId(), QMetaType::Float) << key;
            }
        }
    }
    // A request naming no channel is refused.
    EXPECT_FALSE(set("cmd_GpiInInfo", {{"chNo", "2"}, {"gpiAssign", 0}}));
}

// The list write stops at the first refusal; the maps before it stay.
TEST_F(Gpi, aListWriteStopsAtTheFirstRefusal)
{
    // Three inputs and no outputs, so only the list write on inputs is exercised.
    build("<GPI inputs=\"3\" outputs=\"0\"/>");
    QVariantMap keys;
    // The middle map uses code 6 without gpiTerminal, which the single-set table shows is refused;
    // channel 0 precedes it and channel 2 follows it.
    QList<QVariantMap> maps{{{"chNo", "0"}, {"gpiAssign", 6}, {"gpiTerminal", 1}},
        {{"chNo", "1"}, {"gpiAssign", 6}}, {{"chNo", "2"}, {"gpiAssign", 6}, {"gpiTerminal", 1}}};
    // The write reports failure, yet channel 0 keeps code 6 and channels 1 and 2 stay at 0:
    // nothing after the refusal is applied and nothing before it is undone.
    EXPECT_FALSE(root->setList("cmd_GpiInInfo", keys, maps));
    EXPECT_EQ(channel("cmd_GpiInInfo", 0).value("gpiAssign").toUInt(), 6u);
    EXPECT_EQ(channel("cmd_GpiInInfo", 1).value("gpiAssign").toUInt(), 0u);
    EXPECT_EQ(channel("cmd_GpiInInfo", 2).value("gpiAssign").toUInt(), 0u);
}

// Input channels set with code 4 carry a song; player() exposes the stored items keyed by number
// text, each with an owner, plus a refusesStore switch the tests turn on.
class GpiSong : public Gpi
{
protected:
    void SetUp() override { build("<GPI inputs=\"2\" outputs=\"0\"/>"); }
    // Sends code 4 with devUID, mem, cpt, gpiTerminal, mp3_name and mp3_play; chNo defaults to
    // "0".
    bool setSong(const char *name, const QString &chNo = "0")
    {
        return set("cmd_GpiInInfo",
            {{"chNo", chNo}, {"gpiAssign", 4}, {"devUID", "U"}, {"mem", "512"}, {"cpt", "1"},
                {"gpiTerminal", "2"}, {"mp3_name", name}, {"mp3_play", 1}});
    }
};

// The first song is stored as item "1" owned by "gpiInMp3Keys"; the channel reads back cptPstId
// "1" naming that item together with the song name and the address.
TEST_F(GpiSong, keepsTheSongAsAnItemAndReadsItBack)
{
    ASSERT_TRUE(setSong("a.mp3"));
    ASSERT_EQ(player()->items.keys(), QStringList({"1"}));
    EXPECT_EQ(player()->items.value("1").owner, "gpiInMp3Keys");
    const QVariantMap read = channel("cmd_GpiInInfo", 0);
    EXPECT_EQ(read.value("cptPstId").toString(), "1");
    EXPECT_EQ(read.value("mp3_name").toString(), "a.mp3");
    EXPECT_EQ(read.value("devUID").toString(), "U");

    // Another song replaces the item; code 0 drops it.
    ASSERT_TRUE(setSong("b.mp3"));
    // The second song gets item "2" and item "1" is gone, so the item is replaced rather than
    // added.
    EXPECT_EQ(player()->items.keys(), QStringList({"2"}));
    ASSERT_TRUE(set("cmd_GpiInInfo", {{"chNo", "0"}, {"gpiAssign", 0}}));
    EXPECT_TRUE(player()->items.isEmpty());
}

// Three refusals in turn: a code-4 request lacking most of its keys, a code-1 request lacking its
// address, and a full song the player refuses to store; none of them touches item "1" or the name
// read back.
TEST_F(GpiSong, aRefusedSetKeepsTheOldSong)
{
    ASSERT_TRUE(setSong("a.mp3"));
    EXPECT_FALSE(set("cmd_GpiInInfo", {{"chNo", "0"}, {"gpiAssign", 4}, {"devUID", "U"}}));
    EXPECT_FALSE(set("cmd_GpiInInfo", {{"chNo", "0"}, {"gpiAssign", 1}}));
    player()->refusesStore = true;
    EXPECT_FALSE(setSong("b.mp3"));
    EXPECT_EQ(player()->items.keys(), QStringList({"1"}));
    EXPECT_EQ(channel("cmd_GpiInInfo", 0).value("mp3_name").toString(), "a.mp3");
}

// The song sits on channel 1 so channel 0, at its default, is left for the list check.
TEST_F(GpiSong, aChannelWhoseItemIsGoneFailsItsGetAndLeavesTheList)
{
    ASSERT_TRUE(setSong("a.mp3", "1"));
    // The item disappears without the model being told.
    player()->items.clear();
    QVariantMap map{{"chNo", "1"}};
    // The get of channel 1 fails, and the list then holds channel 0 only, so a channel whose get
    // fails is dropped from getList.
    EXPECT_FALSE(root->get("cmd_GpiInInfo", map));
    EXPECT_EQ(chNos(list("cmd_GpiInInfo")), QStringList({"0"}));
}

// A loaded song's number is not looked up, as the library comes with the
// same project, so it may name no item; the channel still takes sets.
TEST_F(GpiSong, aSongNumberThatIsNoNumberDoesNotBlockASet)
{
    ASSERT_TRUE(setData("cmd_GpiInConfigData",
        "<gpiIns><gpiIn chNo=\"0\" gpiAssign=\"4\" devUID=\"U\" mem=\"512\" cpt=\"1\" "
        "gpiTerminal=\"0\" cptPstId=\"x\"/></gpiIns>"));
    // The code-0 set succeeds even though the loaded cptPstId "x" names no item, and the channel
    // then reads back code 0.
    EXPECT_TRUE(set("cmd_GpiInInfo", {{"chNo", "0"}, {"gpiAssign", 0}}));
    EXPECT_EQ(channel("cmd_GpiInInfo", 0).value("gpiAssign").toUInt(), 0u);
}

// Puts channel 1 of each direction into a non-default state and snapshots both documents, which
// the tests compare their results against byte for byte.
class GpiConfig : public Gpi
{
protected:
    void SetUp() override
    {
        build("<GPI inputs=\"2\" outputs=\"2\"/>");
        // Code 6 with terminal 3 on input 1; channel 0 stays at its default.
        ASSERT_TRUE(set("cmd_GpiInInfo", {{"chNo", "1"}, {"gpiAssign", 6}, {"gpiTerminal", 3}}));
        // Code 1 with terminal 3 and alertType 9 on output 1.
        ASSERT_TRUE(set("cmd_GpiOutInfo",
            {{"chNo", "1"}, {"gpiAssign", 1}, {"gpiTerminal", 3}, {"alertType", 9}}));
        inputs = data("cmd_GpiInConfigData");
        outputs = data("cmd_GpiOutConfigData");
    }
    QByteArray inputs;
    QByteArray outputs;
};

// Exact bytes: one space of indent, a newline after each element, a trailing newline, and a
// default input written as chNo and gpiAssign only.
TEST_F(GpiConfig, writesEveryChannelInKeyOrderWithFloatsInSixDigits)
{
    EXPECT_EQ(inputs,
        "<gpiIns>\n <gpiIn chNo=\"0\" gpiAssign=\"0\"/>\n"
        " <gpiIn chNo=\"1\" gpiAssign=\"6\" gpiTerminal=\"3\"/>\n</gpiIns>\n");
    // The limits go in with more digits than a float keeps; the write is expected to show 0.333333
    // and -12.5.
    ASSERT_TRUE(set("cmd_GpiInInfo",
        with(inAddress(),
            {{"chNo", "0"}, {"gpiAssign", 2}, {"upperLimit", "0.333333333"},
                {"lowerLimit", "-12.5"}})));
    // The first gpiIn is channel 0, because channels are written in key order.
    const QDomElement first
        = domFromBytes(data("cmd_GpiInConfigData")).documentElement().firstChildElement("gpiIn");
    EXPECT_EQ(first.attribute("upperLimit"), "0.333333");
    EXPECT_EQ(first.attribute("lowerLimit"), "-12.5");
    EXPECT_EQ(first.attribute("elm"), "1");
}

// The root element's name is not checked ("any" is accepted); channel 1, which the document omits,
// drops back to code 0 and loses its terminal.
TEST_F(GpiConfig, inputsTakeTheirChannelsAndResetTheRest)
{
    ASSERT_TRUE(setData("cmd_GpiInConfigData",
        "<any><gpiIn chNo=\"0\" gpiAssign=\"3\" scnNo=\"5\" gpiTerminal=\"1\"/></any>"));
    const QVariantMap first = channel("cmd_GpiInInfo", 0);
    EXPECT_EQ(first.value("scnNo").toString(), "5");
    EXPECT_EQ(channel("cmd_GpiInInfo", 1).value("gpiAssign").toUInt(), 0u);
    EXPECT_FALSE(channel("cmd_GpiInInfo", 1).contains("gpiTerminal"));
    // A document changes channels but never their number.
    EXPECT_EQ(list("cmd_GpiInInfo").size(), 2);
}

TEST_F(GpiConfig, aDocumentTheChannelsCannotTakeChangesNothing)
{
    // Each row must be refused whole: a missing terminal, an unknown channel, an out-of-range or
    // non-numeric code, a channel named twice, broken XML, a DOCTYPE, a document over 8 MiB, or an
    // address, scene number or song that is incomplete or unreadable.
    const struct
    {
        const char *name;
        const char *cmd;
        QByteArray data;
    } rows[] = {
        {"outputs, the first without a terminal", "cmd_GpiOutConfigData",
            "<gpiOuts><gpiOut chNo=\"0\" gpiAssign=\"0\"/>"
            "<gpiOut chNo=\"1\" gpiAssign=\"0\" gpiTerminal=\"0\"/></gpiOuts>"},
        {"outputs naming no channel", "cmd_GpiOutConfigData",
            "<gpiOuts><gpiOut chNo=\"0\" gpiAssign=\"0\" gpiTerminal=\"0\"/>"
            "<gpiOut chNo=\"5\" gpiAssign=\"0\" gpiTerminal=\"0\"/></gpiOuts>"},
        {"outputs with code 7", "cmd_GpiOutConfigData",
            "<gpiOuts><gpiOut chNo=\"0\" gpiAssign=\"7\" gpiTerminal=\"0\"/></gpiOuts>"},
        {"outputs naming one channel twice", "cmd_GpiOutConfigData",
            "<gpiOuts><gpiOut chNo=\"1\" gpiAssign=\"1\" gpiTerminal=\"3\" alertType=\"9\"/>"
            "<gpiOut chNo=\"1\" gpiAssign=\"0\" gpiTerminal=\"0\"/></gpiOuts>"},
        {"outputs not XML", "cmd_GpiOutConfigData", "not <xml"},
        {"inputs with code 99", "cmd_GpiInConfigData",
            "<gpiIns><gpiIn chNo=\"0\" gpiAssign=\"99\"/></gpiIns>"},
        {"inputs with a code that is no number", "cmd_GpiInConfigData",
            "<gpiIns><gpiIn chNo=\"0\" gpiAssign=\"x\"/></gpiIns>"},
        {"inputs naming no channel", "cmd_GpiInConfigData",
            "<gpiIns><gpiIn chNo=\"0\" gpiAssign=\"0\"/>"
            "<gpiIn chNo=\"999\" gpiAssign=\"6\" gpiTerminal=\"1\"/></gpiIns>"},
        {"inputs without a channel number", "cmd_GpiInConfigData",
            "<gpiIns><gpiIn gpiAssign=\"0\"/></gpiIns>"},
        {"inputs naming one channel twice", "cmd_GpiInConfigData",
            "<gpiIns><gpiIn chNo=\"1\" gpiAssign=\"6\" gpiTerminal=\"3\"/>"
            "<gpiIn chNo=\"1\" gpiAssign=\"0\"/></gpiIns>"},
        {"inputs with an address lacking its element", "cmd_GpiInConfigData",
            "<gpiIns><gpiIn chNo=\"0\" gpiAssign=\"1\" devUID=\"U\" mem=\"0\" cpt=\"1\" "
            "xPos=\"0\" yPos=\"0\" prmNo=\"0\" index=\"0\" gpiTerminal=\"0\"/></gpiIns>"},
        {"inputs with a scene number that is no number", "cmd_GpiInConfigData",
            "<gpiIns><gpiIn chNo=\"0\" gpiAssign=\"3\" scnNo=\"x\" gpiTerminal=\"0\"/>"
            "</gpiIns>"},
        {"inputs with a song lacking its unit", "cmd_GpiInConfigData",
            "<gpiIns><gpiIn chNo=\"0\" gpiAssign=\"4\" mem=\"0\" cpt=\"1\" "
            "gpiTerminal=\"0\" cptPstId=\"1\"/></gpiIns>"},
        {"inputs not XML", "cmd_GpiInConfigData", "not <xml"},
        {"inputs with a DOCTYPE", "cmd_GpiInConfigData",
            "<!DOCTYPE gpiIns><gpiIns><gpiIn chNo=\"1\" gpiAssign=\"0\"/></gpiIns>"},
        {"inputs over 8 MiB", "cmd_GpiInConfigData",
            "<gpiIns>" + QByteArray(8 * 1024 * 1024, ' ') + "</gpiIns>"},
    };
    // Both directions are compared after each row, so a refused document for one direction must
    // not disturb the other either.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        hub.names.clear();
        EXPECT_FALSE(setData(row.cmd, row.data));
        EXPECT_EQ(data("cmd_GpiInConfigData"), inputs);
        EXPECT_EQ(data("cmd_GpiOutConfigData"), outputs);
        EXPECT_TRUE(hub.names.isEmpty());
    }
    // A request carrying no "data" key at all is refused too.
    QVariantMap none;
    EXPECT_FALSE(root->set("cmd_GpiInConfigData", none));
    EXPECT_EQ(data("cmd_GpiInConfigData"), inputs);
}

// Both directions come back from their own documents; outputs are set as
// requests are, so they read back typed.
TEST_F(GpiConfig, theDocumentsComeBackWhole)
{
    // An empty document is accepted and resets every channel, so the bytes must differ from the
    // SetUp snapshot before the restore means anything.
    ASSERT_TRUE(setData("cmd_GpiInConfigData", ""));
    ASSERT_TRUE(setData("cmd_GpiOutConfigData", ""));
    ASSERT_NE(data("cmd_GpiInConfigData"), inputs);
    ASSERT_NE(data("cmd_GpiOutConfigData"), outputs);
    hub.names.clear();
    // Feeding the snapshots back must reproduce them byte for byte.
    ASSERT_TRUE(setData("cmd_GpiInConfigData", inputs));
    ASSERT_TRUE(setData("cmd_GpiOutConfigData", outputs));
    EXPECT_EQ(data("cmd_GpiInConfigData"), inputs);
    EXPECT_EQ(data("cmd_GpiOutConfigData"), outputs);
    // alertType comes back as UShort, the type a cmd_GpiOutInfo set stores it with.
    EXPECT_EQ(channel("cmd_GpiOutInfo", 1).value("alertType").typeId(), QMetaType::UShort);
}

// The project's elements: written under "device" and read back; a row the
// channels cannot take is left out and the rest loads.
TEST_F(GpiConfig, theProjectElementsAreLoadedWithoutTheRowsTheChannelsCannotTake)
{
    // The project is saved into a "marshaller" root, and the GPI documents land under its "device"
    // child.
    QDomDocument document;
    QDomElement frame = appendRootElement(document, "marshaller");
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", frame));
    const QDomElement saved = frame.firstChildElement("device");
    ASSERT_FALSE(saved.firstChildElement("gpiIns").isNull());
    ASSERT_FALSE(saved.firstChildElement("gpiOuts").isNull());
    // Reset both directions so the loads below have something to restore, and remember the reset
    // output bytes.
    ASSERT_TRUE(setData("cmd_GpiInConfigData", ""));
    ASSERT_TRUE(setData("cmd_GpiOutConfigData", ""));
    const QByteArray resetOut = data("cmd_GpiOutConfigData");

    // The copy goes through bytes so editing it leaves frame intact; the second gpiOut is channel
    // 1, the only non-default output, and loses its terminal.
    QDomDocument spoilt = domFromBytes(stableXmlBytes(document));
    spoilt.elementsByTagName("gpiOut").item(1).toElement().removeAttribute("gpiTerminal");
    // The load answers false, yet the inputs load fully and the outputs match the reset bytes,
    // since only channel 1's row was left out.
    EXPECT_FALSE(root->loadProject("cmd_LoadProject", {}, spoilt.documentElement()));
    EXPECT_EQ(data("cmd_GpiInConfigData"), inputs);
    EXPECT_EQ(data("cmd_GpiOutConfigData"), resetOut);

    // The untouched frame restores both snapshots.
    ASSERT_TRUE(root->loadProject("cmd_LoadProject", {}, frame));
    EXPECT_EQ(data("cmd_GpiInConfigData"), inputs);
    EXPECT_EQ(data("cmd_GpiOutConfigData"), outputs);
}

// Three channels each way, loaded from a project whose channels 0 and 2 hold
// good rows and one more row stands between them.
class GpiProjectRows : public Gpi
{
protected:
    // Saves once so the frame has a "device" element whose two documents loadWith replaces on
    // every call.
    void SetUp() override
    {
        build("<GPI inputs=\"3\" outputs=\"3\"/>");
        QDomElement frame = appendRootElement(document, "marshaller");
        ASSERT_TRUE(root->saveProject("cmd_SaveProject", frame));
    }

    // Loads the frame with `row` between the good rows of its direction.
    bool loadWith(const QString &row)
    {
        // The direction comes from the element name at the start of the row.
        const bool input = row.startsWith("<gpiIn ");
        // The extra row goes between the good rows, second in its document; the other direction
        // gets its good rows alone.
        const QString ins = goodIns.first() + (input ? row : QString()) + goodIns.last();
        const QString outs = goodOuts.first() + (input ? QString() : row) + goodOuts.last();
        QDomElement device = document.documentElement().firstChildElement("device");
        // Each call swaps whole documents in, so rows from earlier calls never pile up.
        device.replaceChild(
            domFromBytes(("<gpiIns>" + ins + "</gpiIns>").toUtf8()).documentElement(),
            device.firstChildElement("gpiIns"));
        device.replaceChild(
            domFromBytes(("<gpiOuts>" + outs + "</gpiOuts>").toUtf8()).documentElement(),
            device.firstChildElement("gpiOuts"));
        return root->loadProject("cmd_LoadProject", {}, document.documentElement());
    }

    // Each channel element of a direction's document as "name=value ..." in
    // attribute name order.
    static QStringList rowsOf(const QByteArray &bytes)
    {
        // Attributes are gathered into a QVariantMap, whose key order makes the comparison blind
        // to the order attributes were written in.
        QStringList rows;
        const QDomNodeList elements = domFromBytes(bytes).documentElement().childNodes();
        for (int i = 0; i < elements.size(); ++i) {
            QVariantMap row;
            getElementAttributesAsVariants(elements.item(i).toElement(), row);
            QStringList pairs;
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                pairs.append(it.key() + "=" + it.value().toString());
            rows.append(pairs.join(' '));
        }
        return rows;
    }
    // Wraps element strings in a root so they go through the same conversion as a written
    // document.
    static QStringList rowsOf(const QStringList &elements)
    {
        return rowsOf(("<any>" + elements.join("") + "</any>").toUtf8());
    }

    QDomDocument document;
    // Channels 0 and 2 only, leaving channel 1 for the row under test.
    const QStringList goodIns{R"(<gpiIn chNo="0" gpiAssign="6" gpiTerminal="1"/>)",
        R"(<gpiIn chNo="2" gpiAssign="3" scnNo="4" gpiTerminal="0"/>)"};
    const QStringList goodOuts{R"(<gpiOut chNo="0" gpiAssign="1" gpiTerminal="2" alertType="7"/>)",
        R"(<gpiOut chNo="2" gpiAssign="0" gpiTerminal="3"/>)"};
    // How channel 1 reads back when no row for it was taken.
    const QString defaultIn = R"(<gpiIn chNo="1" gpiAssign="0"/>)";
    // Outputs write gpiTerminal even at their default.
    const QString defaultOut = R"(<gpiOut chNo="1" gpiAssign="0" gpiTerminal="0"/>)";
};

// Channel 1 holds the row when it is taken and its defaults when it is left
// out; the good rows load either way, and a row left out is named in the
// debug output and makes the load answer false.
TEST_F(GpiProjectRows, aRowTheChannelsCannotTakeIsLeftOutAndTheRestLoads)
{
    // Ends in a space so a gpiTerminal attribute can be appended directly.
    const QString address
        = R"(devUID="U" mem="0" cpt="20012" elm="1" xPos="2" yPos="3" prmNo="4" index="5" )";
    // The boundaries set here: code 2 is taken with no limits and no address, or with both limits,
    // but refused with one limit, unreadable limits, or an address without limits; input terminals
    // run to 5 and output terminals to 3; chNo "01" is refused; a row repeating channel 0 is
    // refused and the first row for it stays.
    const struct
    {
        const char *name;
        QString row;
        bool taken;
    } rows[] = {
        {"a level without its parameter", R"(<gpiIn chNo="1" gpiAssign="2"/>)", true},
        {"a level with both limits and no parameter",
            R"(<gpiIn chNo="1" gpiAssign="2" upperLimit="0.5" lowerLimit="-2"/>)", true},
        {"a level with both limits and part of its parameter",
            R"(<gpiIn chNo="1" gpiAssign="2" upperLimit="0.5" lowerLimit="-2" mem="0"/>)", true},
        {"a whole level",
            R"(<gpiIn chNo="1" gpiAssign="2" upperLimit="0.5" lowerLimit="-2" )" + address
                + R"(gpiTerminal="4"/>)",
            true},
        {"the last input terminal", R"(<gpiIn chNo="1" gpiAssign="6" gpiTerminal="5"/>)", true},
        {"a song",
            R"(<gpiIn chNo="1" gpiAssign="4" devUID="U" mem="512" cpt="50003" )"
            R"(gpiTerminal="2" cptPstId="3"/>)",
            true},
        {"a level with one limit", R"(<gpiIn chNo="1" gpiAssign="2" upperLimit="0.5"/>)", false},
        {"a level whose limits are no numbers",
            R"(<gpiIn chNo="1" gpiAssign="2" upperLimit="x" lowerLimit="y"/>)", false},
        {"a level with its parameter but no limits",
            R"(<gpiIn chNo="1" gpiAssign="2" )" + address + R"(gpiTerminal="4"/>)", false},
        {"an input terminal past the codes", R"(<gpiIn chNo="1" gpiAssign="6" gpiTerminal="6"/>)",
            false},
        {"terminal 99 on a preset input",
            R"(<gpiIn chNo="1" gpiAssign="3" scnNo="1" gpiTerminal="99"/>)", false},
        {"an input terminal that is no number",
            R"(<gpiIn chNo="1" gpiAssign="6" gpiTerminal="x"/>)", false},
        {"an input code past the table", R"(<gpiIn chNo="1" gpiAssign="7"/>)", false},
        {"an input code that is no number", R"(<gpiIn chNo="1" gpiAssign="two"/>)", false},
        {"an input the device lacks", R"(<gpiIn chNo="3" gpiAssign="0"/>)", false},
        {"an input without a number", R"(<gpiIn gpiAssign="0"/>)", false},
        {"an input numbered with a leading zero", R"(<gpiIn chNo="01" gpiAssign="0"/>)", false},
        {"an input named twice", R"(<gpiIn chNo="0" gpiAssign="0"/>)", false},
        {"the last output terminal", R"(<gpiOut chNo="1" gpiAssign="0" gpiTerminal="3"/>)", true},
        {"an alert output", R"(<gpiOut chNo="1" gpiAssign="1" gpiTerminal="1" alertType="9"/>)",
            true},
        {"an output terminal past the codes", R"(<gpiOut chNo="1" gpiAssign="0" gpiTerminal="4"/>)",
            false},
        {"an output without its terminal", R"(<gpiOut chNo="1" gpiAssign="0"/>)", false},
        {"an output code past the table", R"(<gpiOut chNo="1" gpiAssign="5" gpiTerminal="0"/>)",
            false},
        {"an output named twice", R"(<gpiOut chNo="0" gpiAssign="0" gpiTerminal="1"/>)", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const bool input = row.row.startsWith("<gpiIn ");
        // Constructed inside the loop, so each row's messages are collected afresh.
        messageLog messages;
        EXPECT_EQ(loadWith(row.row), row.taken);
        // Expected documents: channel 1 at its default unless the row was taken.
        QStringList ins{goodIns.first(), defaultIn, goodIns.last()};
        QStringList outs{goodOuts.first(), defaultOut, goodOuts.last()};
        // A taken row reads back with exactly the attributes it was given, e.g. "a level without
        // its parameter" writes back just chNo and gpiAssign.
        if (row.taken)
            (input ? ins : outs)[1] = row.row;
        EXPECT_EQ(rowsOf(data("cmd_GpiInConfigData")), rowsOf(ins));
        EXPECT_EQ(rowsOf(data("cmd_GpiOutConfigData")), rowsOf(outs));
        // The left-out row is reported as row 2, its place counted from 1, with the chNo it named.
        const QString leftOut
            = QStringLiteral("gpiCollection::usableElements() %1 row 2 (chNo %2) not taken")
                  .arg(input ? "gpiIn" : "gpiOut",
                      domFromBytes(row.row.toUtf8()).documentElement().attribute("chNo"));
        // The message appears exactly when the row was not taken; on a mismatch every captured
        // line is printed.
        EXPECT_EQ(messages.contains(leftOut), !row.taken)
            << messages.lines().join("\n").toStdString();
    }
}

} // namespace
