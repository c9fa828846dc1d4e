// The wall-panel configuration and a library's contents from pages over
// 127.0.0.1 on the real hub, read back through the hub's IData.

#include "descContainer.h"
#include "frameAtCap.h"
#include "ntvcmd_pnl.h"
#include "pnlPagesFixture.h"
#include "recordingData.h"
#include "uiDescContainer.h"

namespace {

using attributes = QList<QPair<QString, QString>>;

// The configuration write has no attributes of its own; each panel is a child element.
QString configCommand(const QList<pageElement> &panels)
{
    return pageCommand("set_pnl_config", {}, panels);
}
// A "pnl" element; the label defaults to empty.
pageElement panel(const QString &id, const QString &model, const QString &label = QString())
{
    return {"pnl", {{"id", id}, {"model", model}, {"label", label}}, {}};
}

// The reply's objects for the sample's panels 0 to 7, each with empty model and label, joined by
// commas.
QString emptyPanels()
{
    QStringList objects;
    for (int i = 0; i < 8; ++i)
        objects << QStringLiteral(R"({"id":"%1","model":"","label":""})").arg(i);
    return objects.join(',');
}

// A page's dimmer texts, each one replaceable.
attributes dimmerTexts(const attributes &changes = {})
{
    // The defaults: slot 3, panel 0, LED 3, inactive with LED 2 after 30 seconds, unlocked.
    attributes texts{{"no", "3"}, {"id", "0"}, {"guid", "A"}, {"led", "3"}, {"inactive", "1"},
        {"inactive_led", "2"}, {"inactive_time", "30sec"}, {"lock", "0"}};
    // Only names already in the defaults are replaced; any other name in `changes` is ignored, not
    // added. For example, dimmerTexts({{"lock", "2"}}) changes the lock alone.
    for (const auto &[name, value] : changes) {
        for (auto &text : texts) {
            if (text.first == name)
                text.second = value;
        }
    }
    return texts;
}

// A switch element aimed at device "A" with selector 0. Passing a model lets a test send an empty
// or unsafe one.
pageElement switchItem(const QString &type, const QString &prm = QString(),
    const QString &prm2 = QString(), const QString &model = "QAD2470")
{
    return {"s",
        {{"target", "A"}, {"model", model}, {"type", type}, {"prm", prm}, {"prm2", prm2},
            {"selector", "0"}},
        {}};
}
// A level element with a full set of texts; as in dimmerTexts, only existing names can be changed.
pageElement levelItem(const attributes &changes = {})
{
    pageElement item{"v",
        {{"target", "A"}, {"model", "QAD2470"}, {"type", "Output Ch Level"}, {"prm", "1"},
            {"prm2", ""}, {"upper", "-10dB"}, {"lower", "-60dB"}, {"mute", "1"}, {"nominal", "1"},
            {"nominal_val", "-20dB"}, {"nominal_led", "5"}, {"sens", "Slow"}, {"accel", "0"}},
        {}};
    for (const auto &[name, value] : changes) {
        for (auto &text : item.attributes) {
            if (text.first == name)
                text.second = value;
        }
    }
    return item;
}

// The dimmer texts become attributes of the command element, and the items become its children.
QString setLib(const attributes &dimmer, const QList<pageElement> &items)
{
    return pageCommand("set_pnl_lib", dimmer, items);
}
// Reads slot 3, panel 0 by default, under guid "A".
QString getLib(const QString &no = "3", const QString &id = "0")
{
    return pageCommand("get_pnl_lib", {{"no", no}, {"id", id}, {"guid", "A"}});
}

} // namespace

// --- Configuration ---------------------------------------------------------------

class PnlConfig : public pnlPagesFixture
{
};

TEST_F(PnlConfig, theSamplesEightEmptyPanelsAreListed)
{
    // The request's guid "X" is ignored: the reply carries the device's "A".
    EXPECT_EQ(ask(R"(<cmd cmd="get_pnl_config" guid="X"/>)"),
        QStringLiteral(R"({"cmd":"get_pnl_config_reply", "guid":"A", "pnls":[%1], "result":"ok"})")
            .arg(emptyPanels()));
}

TEST_F(PnlConfig, aModelGivesThePanelItsItemsAndTheReplyListsTheRequest)
{
    // The reply lists only the panels the request named.
    EXPECT_EQ(ask(configCommand({panel("0", "PNL-4S", "Hall")})),
        R"({"cmd":"set_pnl_config_reply", "guid":"A", "pnls":[{"id":"0","model":"PNL-4S","label":"Hall"}], "result":"ok"})");
    EXPECT_EQ(panels().value(0).value("devModel"), "PNL-4S");
    EXPECT_EQ(panels().value(0).value("name"), "Hall");
    QVariantMap keys{{"pnlNo", 0}};
    QList<QVariantMap> items;
    // Giving panel 0 the PNL-4S model created its four items in the model.
    ASSERT_TRUE(hub->getList("cmd_PnlItem", keys, items));
    EXPECT_EQ(items.size(), 4);
}

// The whole request is checked first: a good panel before a bad one is not
// written either.
TEST_F(PnlConfig, anUnknownPanelOrAnUnsafeModelFailsTheRequestAndWritesNothing)
{
    // Bad ids are 99, x and empty. Bad models are the ones with path parts. The last element has
    // no attributes at all. Each follows a good panel 0.
    for (const pageElement &bad : {panel("99", ""), panel("x", ""), panel("", ""),
             panel("1", "../QAD2470"), panel("1", "a/b"), pageElement{"pnl", {}, {}}}) {
        // The trace shows the first attribute, the id; it is empty for the element without
        // attributes.
        SCOPED_TRACE(bad.attributes.value(0).second.toStdString());
        const auto before = panels();
        EXPECT_EQ(ask(configCommand({panel("0", "PNL-4S", "first"), bad})),
            R"({"cmd":"set_pnl_config_reply", "guid":"A", "pnls":[], "result":"ng"})");
        // Panel 0 is unchanged too, so nothing was written before the bad panel was found.
        EXPECT_EQ(panels(), before);
    }
}

TEST_F(PnlConfig, aLabelIsStoredUnescapedAndCutAndComesBackEscapedAsValidJson)
{
    // The label holds an &quot; entity, a backslash, a tab and a newline.
    const QString label = QStringLiteral("a&quot;b\\c\td\ne");
    const QString reply = ask(configCommand({panel("2", "", label)}));
    // The reply keeps &quot; as the entity, and the reply parses as JSON even with the tab and the
    // newline.
    EXPECT_EQ(
        parsed(reply).value("pnls").toArray().at(0).toObject().value("label"), "a&quot;b\\c\td\ne");
    // The model stores a real quote in place of &quot;.
    EXPECT_EQ(panels().value(2).value("name"), "a\"b\\c\td\ne");

    const QString forty(40, QLatin1Char('z'));
    ask(configCommand({panel("2", "", forty)}));
    // Forty characters are stored as the first 31.
    EXPECT_EQ(panels().value(2).value("name"), forty.left(31));
}

TEST_F(PnlConfig, theAreaAndWizardPagesHearEachOthersChanges)
{
    // Each row gives the page that asks and the pages that must receive its reply as well.
    const struct
    {
        pageclient::pageConnection *asker;
        QList<pageclient::pageConnection *> alsoHear;
    } rows[] = {{list.get(), {wizard.get()}}, {wizard.get(), {list.get()}}, {other.get(), {}}};
    // Gives each row a different label.
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(n);
        QMap<pageclient::pageConnection *, int> before;
        for (auto *page : {list.get(), wizard.get(), other.get()})
            before.insert(page, int(page->frames().size()));
        const QString reply
            = ask(*row.asker, configCommand({panel("1", "", QString::number(n++))}));
        for (auto *page : {list.get(), wizard.get(), other.get()}) {
            if (page == row.asker)
                continue;
            // Only pages that should hear something are waited for. framesSince's marker then
            // proves that the rest received nothing.
            if (row.alsoHear.contains(page)) {
                EXPECT_TRUE(page->waitForFrames(before.value(page) + 1, pageAnswerWaitMs));
            }
            const QStringList heard = framesSince(*page, before.value(page));
            // A page that hears receives the asker's reply text exactly.
            EXPECT_EQ(heard, row.alsoHear.contains(page) ? QStringList{reply} : QStringList());
        }
    }
}

// --- A library's contents ----------------------------------------------------------

class PnlContents : public pnlPagesFixture
{
protected:
    void SetUp() override
    {
        pnlPagesFixture::SetUp();
        // Panel 0 gets a model with two switches and a level, as the item counts in later tests
        // show. Slots 3 and 4 are given libraries to write into.
        configure(0, "PNL-2S1V");
        configure(1, "PNL-4S");
        ASSERT_TRUE(addLibrary(3, "three"));
        ASSERT_TRUE(addLibrary(4, "four"));
    }
    QJsonObject set(const attributes &dimmer, const QList<pageElement> &items)
    {
        return parsed(ask(setLib(dimmer, items)));
    }
    QJsonObject get(const QString &no = "3", const QString &id = "0")
    {
        return parsed(ask(getLib(no, id)));
    }
};

TEST_F(PnlContents, theDimmerIsStoredInModelFormAndReadBack)
{
    // Read back, the time is given in minutes when it is a nonzero whole number of minutes and in
    // seconds otherwise. So 120sec comes back as "2min", while 90sec and 0sec stay in seconds.
    const struct
    {
        QString time;
        QTime stored;
        QString back;
    } rows[] = {{"30sec", QTime(0, 0, 30), "30sec"}, {"90sec", QTime(0, 1, 30), "90sec"},
        {"120sec", QTime(0, 2, 0), "2min"}, {"75min", QTime(1, 15, 0), "75min"},
        {"0sec", QTime(0, 0, 0), "0sec"}, {"3599sec", QTime(0, 59, 59), "3599sec"},
        {"1439min", QTime(23, 59, 0), "1439min"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.time.toStdString());
        EXPECT_EQ(set(dimmerTexts({{"inactive_time", row.time}}), {}).value("result"), "ok");
        const QVariantMap dimmer = storedDimmer(3, 0);
        // The model counts LEDs from 0 where the page counts from 1: led "3" is stored as 2 and
        // inactive_led "2" as 1.
        EXPECT_EQ(dimmer.value("pnlLed"), 2u);
        EXPECT_EQ(dimmer.value("pnlInactiveLed"), 1u);
        EXPECT_EQ(dimmer.value("pnlInactiveMode"), true);
        EXPECT_EQ(dimmer.value("pnlPanelLock"), false);
        EXPECT_EQ(dimmer.value("pnlInactiveWaitTime").toTime(), row.stored);
        const QJsonObject read = get();
        EXPECT_EQ(read.value("result"), "ok");
        // The read gives back the page's own forms, not the model's.
        EXPECT_EQ(read.value("led"), "3");
        EXPECT_EQ(read.value("inactive"), "1");
        EXPECT_EQ(read.value("inactive_led"), "2");
        EXPECT_EQ(read.value("lock"), "0");
        EXPECT_EQ(read.value("inactive_time"), row.back);
    }
}

TEST_F(PnlContents, everyKindOfSwitchAndALevelReadBackAsTheyWereSent)
{
    const struct
    {
        pageElement item;
        QString type, prm, prm2; // as read back
    } rows[] = {
        {switchItem(""), "No Assign", "", ""},
        {switchItem("No Assign"), "No Assign", "", ""},
        {switchItem("Output Ch ON", "2"), "Output Ch ON", "2", ""},
        {switchItem("Input Ch Send ON", "1", "2"), "Input Ch Send ON", "1", "2"},
        {switchItem("Preset Recall", "5"), "Preset Recall", "5", ""},
        {switchItem("SD Song Select & Play", "music/song.mp3|0|1"), "SD Song Select & Play",
            "music/song.mp3|0|1", ""},
        {switchItem("SD Song Pause"), "SD Song Pause", "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.item.attributes.value(2).second.toStdString());
        const QJsonObject reply = set(dimmerTexts(), {row.item, switchItem(""), levelItem()});
        ASSERT_EQ(reply.value("result"), "ok");
        const QJsonObject read = get();
        ASSERT_EQ(read.value("result"), "ok");
        const QJsonObject first = read.value("s").toArray().at(0).toObject();
        // Only "ON" and "SD" types keep their target; "No Assign" and "Preset Recall" read back
        // with an empty target.
        const bool addressed = row.type.contains("ON") || row.type.startsWith("SD");
        // QJsonObject keeps its keys sorted on both sides, so the compact texts compare the
        // objects and print readably on failure. A switch reads back with an empty "v" array.
        EXPECT_EQ(QJsonDocument(first).toJson(QJsonDocument::Compact).toStdString(),
            QJsonDocument(
                QJsonObject({{"target", addressed ? "A" : ""}, {"type", row.type}, {"prm", row.prm},
                    {"prm2", row.prm2}, {"selector", "0"}, {"v", QJsonArray()}}))
                .toJson(QJsonDocument::Compact)
                .toStdString());
        const QJsonObject level = read.value("v").toArray().at(0).toObject();
        EXPECT_EQ(level.value("type"), "Output Ch Level");
        EXPECT_EQ(level.value("prm"), "1");
        EXPECT_EQ(level.value("target"), "A");
        EXPECT_EQ(level.value("sens"), "Slow");
        EXPECT_EQ(level.value("nominal_led"), "5");
        EXPECT_EQ(level.value("mute"), "1");
        EXPECT_EQ(level.value("accel"), "0");
        // Attribute 5 is "upper": the level reads back in the same text it was sent.
        EXPECT_EQ(level.value("upper"), levelItem().attributes.value(5).second);
    }
    // The send's key channel is the send bus, its address's x the sending input.
    set(dimmerTexts(), {switchItem("Input Ch Send ON", "1", "2")});
    const QVariantMap send = storedItem(3, 0, 0);
    EXPECT_EQ(send.value("cpt").toUInt(), 20011u);
    EXPECT_EQ(send.value("xPos").toUInt(), 1u);
    // yPos is the prm2 text, 2, and xPos the prm text, 1.
    EXPECT_EQ(send.value("yPos").toUInt(), 2u);
    EXPECT_EQ(send.value("prmNo").toUInt(), 1u);
}

TEST_F(PnlContents, aMidSensitivityIsStoredAsOneAndLevelsInHundredths)
{
    ASSERT_EQ(
        set(dimmerTexts(), {levelItem({{"sens", "Mid"}, {"upper", "-10dB"}})}).value("result"),
        "ok");
    const QVariantMap level = storedItem(3, 0, 0);
    // A level is stored with assign code 2.
    EXPECT_EQ(level.value("pnlAssign").toUInt(), 2u);
    EXPECT_EQ(level.value("sensitivity").toUInt(), 1u);
    // -10dB is stored in hundredths, as -1000.
    EXPECT_EQ(level.value("upperLimit").toFloat(), -1000.0f);
    // nominal_led "5" is stored as 4, one less, like the LEDs.
    EXPECT_EQ(level.value("nominalPos").toUInt(), 4u);
    EXPECT_EQ(level.value("accelaration").toBool(), false);
}

TEST_F(PnlContents, unassignedLevelsReadWithTheirDefaultsAndASelectionCodeWithoutNames)
{
    // The library is written straight through the hub: recall slot 3's panel 0, change item 1,
    // then store.
    QVariantMap keys{{"libID", pnlLibGuid(3)}, {"pnlNo", 0}};
    ASSERT_TRUE(hub->set("cmd_PnlRecall", keys));
    QVariantMap selection{
        {"pnlNo", 0}, {"pnlItemNo", 1}, {"pnlPrmNo", 0}, {"pnlAssign", 4}, {"pnlSelectNo", 2}};
    ASSERT_TRUE(hub->set("cmd_PnlPrm", selection));
    ASSERT_TRUE(hub->set("cmd_PnlStore", keys));

    const QJsonObject read = get();
    EXPECT_EQ(read.value("result"), "ok");
    // Item 1 carries a selection code the read has no names for, so the whole switch reads back
    // empty.
    EXPECT_EQ(read.value("s").toArray().at(1).toObject(),
        QJsonObject({{"target", ""}, {"type", ""}, {"prm", ""}, {"prm2", ""}, {"selector", "0"},
            {"v", QJsonArray()}}));
    // An unassigned level reads back with the defaults shown, including lowercase "db", nominal
    // LED "4", sensitivity "Mid" and accel "1".
    EXPECT_EQ(read.value("v").toArray().at(0).toObject(),
        QJsonObject({{"target", ""}, {"type", "No Assign"}, {"prm", ""}, {"prm2", ""},
            {"upper", "10db"}, {"lower", "0db"}, {"mute", "0"}, {"nominal", "0"},
            {"nominal_val", "0db"}, {"nominal_led", "4"}, {"sens", "Mid"}, {"accel", "1"}}));
}

// Never read past the table of names.
TEST_F(PnlContents, aStoredSensitivityOutsideTheTableFailsTheRead)
{
    // Three items, so the level is item 2.
    ASSERT_EQ(
        set(dimmerTexts(), {switchItem(""), switchItem(""), levelItem()}).value("result"), "ok");
    QVariantMap keys{{"libID", pnlLibGuid(3)}, {"pnlNo", 0}};
    QVariantMap level = storedItem(3, 0, 2);
    // 7 is stored as the level's sensitivity, and the test expects the read to fail on it.
    level.insert("sensitivity", 7u);
    ASSERT_TRUE(hub->set("cmd_PnlPrm", level));
    ASSERT_TRUE(hub->set("cmd_PnlStore", keys));
    const QJsonObject read = get();
    EXPECT_EQ(read.value("result"), "ng");
    // The failing read leaves the level's sensitivity text empty.
    EXPECT_EQ(read.value("v").toArray().at(0).toObject().value("sens"), "");
}

TEST_F(PnlContents, aRequestWithOneBadTextFailsAndWritesNothing)
{
    // The stored state that every refused request below must leave alone.
    ASSERT_EQ(set(dimmerTexts(), {switchItem("Output Ch ON", "1"), switchItem(""), levelItem()})
                  .value("result"),
        "ok");
    const QVariantMap dimmerBefore = storedDimmer(3, 0);
    const QVariantMap itemBefore = storedItem(3, 0, 0);
    const auto good = [](const pageElement &first) {
        return QList<pageElement>{first, switchItem(""), levelItem()};
    };
    // Differs from what is stored (channel 3, not 1), so a refusal cannot come from there being
    // nothing to change.
    const QList<pageElement> changed = good(switchItem("Output Ch ON", "3"));
    // The refusals: a lock other than "0" or "1", "mid" in the wrong case, a nominal LED of 0, a
    // level with no type, an unknown type, a non-number preset, an unknown channel, an empty or
    // unsafe model, more items than the panel has, slot 32, a slot with no library, and bad panel
    // ids.
    const struct
    {
        const char *why;
        attributes dimmer;
        QList<pageElement> items;
    } rows[] = {
        {"lock 2", dimmerTexts({{"lock", "2"}}), changed},
        {"lock empty", dimmerTexts({{"lock", ""}}), changed},
        {"sens mid", dimmerTexts(),
            {switchItem("Output Ch ON", "3"), switchItem(""), levelItem({{"sens", "mid"}})}},
        {"upper x", dimmerTexts(),
            {switchItem("Output Ch ON", "3"), switchItem(""), levelItem({{"upper", "x"}})}},
        {"nominal_led 0", dimmerTexts(),
            {switchItem("Output Ch ON", "3"), switchItem(""), levelItem({{"nominal_led", "0"}})}},
        {"level without type", dimmerTexts(),
            {switchItem("Output Ch ON", "3"), switchItem(""), levelItem({{"type", ""}})}},
        {"unknown type", dimmerTexts(), {switchItem("Output Ch ON", "3"), switchItem("Output ON")}},
        {"preset x", dimmerTexts(), good(switchItem("Preset Recall", "x"))},
        {"unknown channel", dimmerTexts(), good(switchItem("Output Ch ON", "9"))},
        {"no model", dimmerTexts(), good(switchItem("Output Ch ON", "3", "", ""))},
        {"unsafe model", dimmerTexts(), good(switchItem("Output Ch ON", "3", "", "../QAD2470"))},
        {"one switch too many", dimmerTexts(),
            {switchItem("Output Ch ON", "3"), switchItem(""), switchItem(""), levelItem()}},
        {"slot 32", dimmerTexts({{"no", "32"}}), changed},
        {"slot without library", dimmerTexts({{"no", "5"}}), changed},
        {"panel x", dimmerTexts({{"id", "x"}}), changed},
        {"panel 99", dimmerTexts({{"id", "99"}}), changed},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        const QJsonObject reply = set(row.dimmer, row.items);
        EXPECT_EQ(reply.value("result"), "ng");
        // Slot 3's dimmer and first item are checked after every row.
        EXPECT_EQ(storedDimmer(3, 0), dimmerBefore);
        EXPECT_EQ(storedItem(3, 0, 0), itemBefore);
    }
    // The refused write to slot 5 created no library there, unlike the read of a free slot below.
    EXPECT_EQ(libraries().contains(pnlLibGuid(5)), false);
}

// A dimmer text the pages do not write is no reason to lose the save: it
// takes its default (the first LED, an active panel, no wait), and numbers
// written with leading zeros are read for their value.
TEST_F(PnlContents, aDimmerTextThatReadsAsNothingTakesItsDefault)
{
    // Each odd text takes its default, and the second write must still succeed. LED texts of 0,
    // letters, empty or negative store 0. Times of 3600sec or more, 1440min or more, an unknown
    // unit, or a negative number store zero. "03" and "090sec" are read for their values, 2 and
    // 1:30.
    const struct
    {
        const char *why;
        attributes dimmer;
        const char *key;
        QVariant stored;
    } rows[] = {
        {"led 0", dimmerTexts({{"led", "0"}}), "pnlLed", 0u},
        {"led x", dimmerTexts({{"led", "x"}}), "pnlLed", 0u},
        {"led empty", dimmerTexts({{"led", ""}}), "pnlLed", 0u},
        {"led 03", dimmerTexts({{"led", "03"}}), "pnlLed", 2u},
        {"inactive_led 0", dimmerTexts({{"inactive_led", "0"}}), "pnlInactiveLed", 0u},
        {"inactive_led -2", dimmerTexts({{"inactive_led", "-2"}}), "pnlInactiveLed", 0u},
        {"inactive x", dimmerTexts({{"inactive", "x"}}), "pnlInactiveMode", false},
        {"3600sec", dimmerTexts({{"inactive_time", "3600sec"}}), "pnlInactiveWaitTime", QTime(0, 0)},
        {"1440min", dimmerTexts({{"inactive_time", "1440min"}}), "pnlInactiveWaitTime", QTime(0, 0)},
        {"5hr", dimmerTexts({{"inactive_time", "5hr"}}), "pnlInactiveWaitTime", QTime(0, 0)},
        {"-5sec", dimmerTexts({{"inactive_time", "-5sec"}}), "pnlInactiveWaitTime", QTime(0, 0)},
        {"090sec", dimmerTexts({{"inactive_time", "090sec"}}), "pnlInactiveWaitTime",
            QTime(0, 1, 30)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        // Resets to channel 1 each round, so the second write's channel 2 shows it landed.
        ASSERT_EQ(set(dimmerTexts(), {switchItem("Output Ch ON", "1")}).value("result"), "ok");
        EXPECT_EQ(set(row.dimmer, {switchItem("Output Ch ON", "2")}).value("result"), "ok");
        const QVariantMap dimmer = storedDimmer(3, 0);
        EXPECT_EQ(dimmer.value(row.key), row.stored);
        EXPECT_EQ(dimmer.value("pnlPanelLock"), false);
        // xPos 2 proves the write with the odd dimmer text was saved.
        EXPECT_EQ(storedItem(3, 0, 0).value("xPos").toUInt(), 2u);
    }
}

TEST_F(PnlContents, switchesAreNumberedFirstWhateverTheOrderOfTheElements)
{
    // The level comes first among the elements, yet switches take the lower item numbers.
    ASSERT_EQ(set(dimmerTexts(),
                  {levelItem(), switchItem("Output Ch ON", "1"), switchItem("SD Song Pause")})
                  .value("result"),
        "ok");
    // The switches become items 0 and 1 (assign codes 1 and 6), and the level item 2 (code 2).
    EXPECT_EQ(storedItem(3, 0, 0).value("pnlAssign").toUInt(), 1u);
    EXPECT_EQ(storedItem(3, 0, 1).value("pnlAssign").toUInt(), 6u);
    EXPECT_EQ(storedItem(3, 0, 2).value("pnlAssign").toUInt(), 2u);
}

TEST_F(PnlContents, aFreeSlotReadBecomesALibraryWithAnEmptyNameAndNoOtherFrame)
{
    // Slot 7 has no library yet.
    const QJsonObject read = get("7");
    EXPECT_EQ(read.value("result"), "ok");
    // Panel 0's model gives two switches and one level, even in an empty library.
    EXPECT_EQ(read.value("s").toArray().size(), 2);
    EXPECT_EQ(read.value("v").toArray().size(), 1);
    EXPECT_EQ(libraries().value(pnlLibGuid(7), "<none>"), "");
    // The page received only its reply; no add report was sent to it.
    EXPECT_EQ(framesSince(*list, 0).size(), 1);
}

// Each write recalls its own slot first, so what another page loaded last
// never lands in this slot.
TEST_F(PnlContents, aWriteKeepsTheOtherPanelsOfItsOwnSlot)
{
    const attributes second = dimmerTexts({{"id", "1"}});
    // Slot 4, panel 1 gets channel 0.
    ASSERT_EQ(set(dimmerTexts({{"id", "1"}, {"no", "4"}}), {switchItem("Output Ch ON", "0")})
                  .value("result"),
        "ok");
    // Slot 3, panel 1 gets channel 3.
    ASSERT_EQ(set(second, {switchItem("Output Ch ON", "3")}).value("result"), "ok");
    // Slot 3 is now the last library loaded.
    ASSERT_EQ(get("3", "0").value("result"), "ok");
    // Writes slot 4's panel 0. Unless slot 4 is recalled first, slot 3's panel 1 (channel 3) would
    // be stored into slot 4.
    ASSERT_EQ(
        set(dimmerTexts({{"no", "4"}}), {switchItem("Preset Recall", "1")}).value("result"), "ok");
    EXPECT_EQ(storedItem(4, 1, 0).value("xPos").toUInt(), 0u);
    EXPECT_EQ(storedItem(3, 1, 0).value("xPos").toUInt(), 3u);
}

// The handler on a recording stand-in that passes every request on to the
// hub: a second save of the same page changes nothing but loads and stores.
TEST_F(PnlContents, savingTheSamePageTwiceWritesOnlyTheRecallAndTheStore)
{
    // Passes each get, set and getList on to the hub and records it, so the writes can be read
    // back from the log.
    recordingData data;
    data.setAnswer(
        [this](const QString &op, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list) {
            if (op == "get")
                return hub->get(cmd, map);
            if (op == "set")
                return hub->set(cmd, map);
            if (op == "getList")
                return hub->getList(cmd, map, list);
            return false; // nothing else is expected
        });
    descContainer devices;
    uiDescContainer uiDescs{QStringLiteral(QAD_EDITOR_DIR)};
    ntvcmd_pnl handler("A", "QAD2470", QAD_EDITOR_DIR, &devices, &uiDescs, &data, nullptr);
    QDomDocument request;
    ASSERT_TRUE(request.setContent(setLib(dimmerTexts(),
        {switchItem("Output Ch ON", "1"), switchItem("Preset Recall", "2"), levelItem()})));
    // Keeps only writes, each once, so repeated cmd_PnlPrm sets collapse into one line.
    const auto writes = [&data] {
        QStringList lines = data.lines().filter(QRegularExpression("^(set|add|remove|setList) "));
        lines.removeDuplicates();
        return lines;
    };

    ASSERT_TRUE(handler.exec("set_pnl_lib", request, "area"));
    // The first save writes the dimmer and the items between the recall and the store.
    EXPECT_EQ(writes(),
        QStringList(
            {"set cmd_PnlRecall", "set cmd_PnlDimmer", "set cmd_PnlPrm", "set cmd_PnlStore"}));
    // Clears the log, so the second save's lines stand alone.
    data.clear();
    ASSERT_TRUE(handler.exec("set_pnl_lib", request, "area"));
    // The second, identical save writes neither the dimmer nor any item.
    EXPECT_EQ(writes(), QStringList({"set cmd_PnlRecall", "set cmd_PnlStore"}));
}

TEST_F(PnlContents, commandsWithoutAttributesFailAndAFrameAtTheCapLeavesThePageConnected)
{
    // Each library command with only its cmd attribute is answered "ng".
    for (const char *cmd : {"set_pnl_lib", "get_pnl_lib", "add_pnl_lib", "del_pnl_lib",
             "rename_pnl_lib", "dup_pnl_lib"}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(parsed(ask(QStringLiteral(R"(<cmd cmd="%1"/>)").arg(cmd))).value("result"), "ng");
    }
    // A frame at the size cap is answered "ng" rather than dropping the connection.
    EXPECT_EQ(parsed(ask(frameAtCap("set_pnl_lib", "<s/>"))).value("result"), "ng");
    // The page still gets an answer afterwards, so it is still connected.
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="get_pnl_config"/>)")).value("result"), "ok");
}
