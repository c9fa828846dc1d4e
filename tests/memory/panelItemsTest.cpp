/*
 * Exercises the panel item model: the `PanelItems` fixture configures panel 0 of a branch with the
 * PNL-2S1V model, then reads and writes its items and slots through cmd_PnlItem and cmd_PnlPrm
 * requests. Each assignment code is checked for the fields a slot keeps, and refused writes are
 * shown to leave the previous record untouched. Song assignments are also checked against the
 * number of presets in the player library. `PanelLibraryForm` drives a standalone `pnlModels`
 * collection over a three-panel descriptor, recalling and storing the `pnls` XML form that
 * libraries hold. The helper maps give request fields, often as text, next to the typed values a
 * slot reads back.
 */
#include "fileHelpers.h"
#include "libVMemAdapter.h"
#include "panelSupport.h"
#include "pnlModels.h"
#include "xmlHelpers.h"

#include <QDomDocument>

namespace {

// Editor folder handed to every `pnlModels` built by the library fixture; its value is fixed at
// build time by QAD_EDITOR_DIR.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

// Address fields as a request may send them: mem is text and the rest are plain ints, so the
// setter's conversions are exercised.
QVariantMap address()
{
    return {{"devUID", "DEV"}, {"mem", "0"}, {"cpt", 20013}, {"elm", 0}, {"xPos", 3}, {"yPos", 0},
        {"prmNo", 1}, {"index", 0}};
}

// The same address as a slot reads it back, with mem, cpt and index as unsigned ints and the other
// four fields as 16-bit unsigned values.
QVariantMap storedAddress()
{
    return {{"devUID", "DEV"}, {"mem", 0u}, {"cpt", 20013u},
        {"elm", QVariant::fromValue(quint16(0))}, {"xPos", QVariant::fromValue(quint16(3))},
        {"yPos", QVariant::fromValue(quint16(0))}, {"prmNo", QVariant::fromValue(quint16(1))},
        {"index", 0u}};
}

// Level-control request fields, several given as text (upperLimit "6", nominalOn "false",
// nominalPos "3"); the key spelling "accelaration" is the one the model uses.
QVariantMap level()
{
    return {{"upperLimit", "6"}, {"lowerLimit", -12.5}, {"mute", true}, {"nominalOn", "false"},
        {"nominalVal", 0.1}, {"nominalPos", "3"}, {"sensitivity", 2}, {"accelaration", true}};
}

// The level fields as stored: limits and nominal value as float, position and sensitivity as
// unsigned, flags as bool.
QVariantMap storedLevel()
{
    return {{"upperLimit", 6.0f}, {"lowerLimit", -12.5f}, {"mute", true}, {"nominalOn", false},
        {"nominalVal", 0.1f}, {"nominalPos", 3u}, {"sensitivity", 2u}, {"accelaration", true}};
}

// QMap::insert(map) overwrites shared keys, so `more` wins. For example, merged(address(),
// {{"pnlAssign", 1}}) adds the code, and merged({{"a", 1}}, {{"a", 2}}) yields a = 2. `map` is
// taken by value, so the caller's map is not changed.
QVariantMap merged(QVariantMap map, const QVariantMap &more)
{
    map.insert(more);
    return map;
}

// Panel 0 of the branch carries the sample with two switches and a level
// control.
class PanelItems : public panelBranch
{
protected:
    void SetUp() override
    {
        build(8);
        // The later tests index items 0..2 and both slots of item 2, which this model provides; a
        // failed configure stops each test before it starts.
        ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-2S1V"}, {"name", "Lobby"}}}));
    }
    // Keys that address one slot; `slot` goes in as pnlPrmNo.
    static QVariantMap slotKeys(int item, int slot)
    {
        return {{"pnlNo", 0}, {"pnlItemNo", item}, {"pnlPrmNo", slot}};
    }
    // Fields are merged over the keys, so a pnlNo, pnlItemNo or pnlPrmNo inside `fields` would
    // redirect the write to another slot.
    bool assign(int item, int slot, const QVariantMap &fields)
    {
        return set("cmd_PnlPrm", merged(slotKeys(item, slot), fields));
    }
    // The slot's record without the keys that led to it.
    QVariantMap assignment(int item, int slot)
    {
        QVariantMap map = get("cmd_PnlPrm", slotKeys(item, slot));
        // pnlPrmNo is kept, which is why every expected record below includes it.
        map.remove("pnlNo");
        map.remove("pnlItemNo");
        return map;
    }
    // Counts occurrences of the text "pnlMp3Keys" in the player's library data, so each stored
    // song preset is assumed to write that tag once.
    int songPresets()
    {
        QVariantMap map;
        EXPECT_TRUE(player.getLibData(map));
        return int(map.value("data").toByteArray().count("pnlMp3Keys"));
    }
};

TEST_F(PanelItems, itemsAndTheirSlotsFollowTheDescriptor)
{
    const QList<QVariantMap> items = list("cmd_PnlItem", {{"pnlNo", 0}});
    ASSERT_EQ(items.size(), 3);
    QList<int> slotCounts;
    for (int item = 0; item < 3; ++item) {
        // Item 2 is the level control (type 1); items 0 and 1 are switches (type 0).
        EXPECT_EQ(items.at(item).value("pnlItemType"), item == 2 ? 1u : 0u);
        const QList<QVariantMap> slotList = list("cmd_PnlPrm", {{"pnlNo", 0}, {"pnlItemNo", item}});
        slotCounts.append(slotList.size());
        for (const QVariantMap &slot : slotList)
            EXPECT_EQ(slot.value("pnlAssign"), 0u);
    }
    // The level control has two slots; each switch has one.
    EXPECT_EQ(slotCounts, QList<int>({1, 1, 2}));
    // The unknown "extra" key is ignored, and the answer holds only pnlItemNo and pnlItemType, not
    // the pnlNo it was asked with.
    EXPECT_EQ(get("cmd_PnlItem", {{"pnlNo", 0}, {"pnlItemNo", 2}, {"extra", 1}}),
        QVariantMap({{"pnlItemNo", 2u}, {"pnlItemType", 1u}}));
    // Item 3 and slot 2 of item 2 lie beyond the model and are refused.
    EXPECT_TRUE(get("cmd_PnlItem", {{"pnlNo", 0}, {"pnlItemNo", 3}}).contains("refused"));
    EXPECT_TRUE(get("cmd_PnlPrm", slotKeys(2, 2)).contains("refused"));
}

// Each row is set over a preset recall on the level control's second slot;
// a refused row leaves that recall in place.
TEST_F(PanelItems, assignmentsByCode)
{
    // Record after recalling scene 9 into item 2 slot 1; this is what a refused write must leave
    // behind.
    const QVariantMap before{{"pnlAssign", 3u}, {"pnlPrmNo", 1u}, {"scnNo", 9u}};
    // In the first table `stored` lists what the slot keeps besides pnlAssign and pnlPrmNo. An
    // empty map there means a request that is accepted but keeps nothing else, as for code 0, or
    // for a switch whose address is missing or incomplete.
    struct row
    {
        const char *name;
        QVariantMap request;
        QVariantMap stored; // empty: refused
    };
    // The recall row sends scnNo "4" and reads back 4u, and the earlier scnNo 9 is gone: an
    // accepted assignment replaces the whole record instead of merging into it.
    const row rows[] = {
        {"none", {{"pnlAssign", 0}}, {}},
        {"switch without address", {{"pnlAssign", "1"}}, {}},
        {"switch", merged(address(), {{"pnlAssign", 1}}), storedAddress()},
        {"switch, address without index",
            [] {
                QVariantMap m = merged(address(), {{"pnlAssign", 1}});
                m.remove("index");
                return m;
            }(),
            {}},
        {"level", merged(merged(address(), level()), {{"pnlAssign", 2}}),
            merged(storedAddress(), storedLevel())},
        {"level without its address", merged(level(), {{"pnlAssign", 2}}), storedLevel()},
        {"recall", {{"pnlAssign", 3}, {"scnNo", "4"}}, {{"scnNo", 4u}}},
        {"selection", {{"pnlAssign", 4}, {"pnlSelectNo", 2}}, {{"pnlSelectNo", 2u}}},
        {"pause", merged(address(), {{"pnlAssign", 6}, {"val", "0.25"}}),
            merged(storedAddress(), {{"val", 0.25f}})},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // Starting each row from a scene-9 recall would expose any field a new assignment failed
        // to clear.
        ASSERT_TRUE(assign(2, 1, {{"pnlAssign", 3}, {"scnNo", 9}}));
        EXPECT_TRUE(assign(2, 1, r.request));
        // toUInt turns "1" into 1 as well as 1, so the expected code matches for both spellings.
        const quint32 code = r.request.value("pnlAssign").toUInt();
        EXPECT_EQ(assignment(2, 1), merged(r.stored, {{"pnlAssign", code}, {"pnlPrmNo", 1u}}));
    }

    // Every request here must fail and leave `before` in place. The rows cover a level missing
    // sensitivity or with a limit that does not convert, a recall or selection without its number,
    // songs missing their device or naming a preset id that is none, and codes 7 and "x".
    const row refused[] = {
        {"level without sensitivity",
            [] {
                QVariantMap m = merged(merged(address(), level()), {{"pnlAssign", 2}});
                m.remove("sensitivity");
                return m;
            }(),
            {}},
        {"level with an unreadable limit",
            merged(merged(level(), {{"upperLimit", "loud"}}), {{"pnlAssign", 2}}), {}},
        {"recall without a number", {{"pnlAssign", 3}}, {}},
        {"selection without a number", {{"pnlAssign", 4}}, {}},
        {"song without its place", {{"pnlAssign", 5}, {"mem", "512"}, {"cpt", "1"}}, {}},
        {"song with a preset id that is none",
            {{"pnlAssign", 5}, {"devUID", "DEV"}, {"mem", "512"}, {"cpt", "1"},
                {"cptPstId", "song"}},
            {}},
        {"pause without a value", merged(address(), {{"pnlAssign", 6}}), {}},
        {"unknown code", {{"pnlAssign", 7}}, {}},
        {"unreadable code", {{"pnlAssign", "x"}}, {}},
    };
    for (const row &r : refused) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(assign(2, 1, {{"pnlAssign", 3}, {"scnNo", 9}}));
        EXPECT_FALSE(assign(2, 1, r.request));
        EXPECT_EQ(assignment(2, 1), before);
    }
    // Slot 0 of item 2 was never written, so it reads code 0 for slot 0.
    EXPECT_EQ(assignment(2, 0), QVariantMap({{"pnlAssign", 0u}, {"pnlPrmNo", 0u}}));
}

// A song's settings live in the player library for as long as an assignment
// names them.
TEST_F(PanelItems, aSongPresetLivesAsLongAsItsAssignment)
{
    const QVariantMap song{{"pnlAssign", 5}, {"devUID", "DEV"}, {"mem", "512"}, {"cpt", "1"},
        {"mp3_name", "a.mp3"}, {"mp3_folder", "music"}};
    // Storing a song adds exactly one preset to the player library.
    ASSERT_TRUE(assign(0, 0, song));
    EXPECT_EQ(songPresets(), 1);
    const QVariantMap stored = assignment(0, 0);
    // The slot gains the preset id in braced UUID form, and keeps mp3_name and mem as they were
    // sent.
    const QString id = stored.value("cptPstId").toString();
    EXPECT_TRUE(isBracedUuid(id)) << id.toStdString();
    EXPECT_EQ(stored.value("mp3_name"), "a.mp3");
    EXPECT_EQ(stored.value("mem"), "512");

    QVariantMap incomplete = merged(level(), {{"pnlAssign", 2}});
    incomplete.remove("mute");
    // A level request without mute is refused, and the song, its preset and its id survive.
    EXPECT_FALSE(assign(0, 0, incomplete));
    EXPECT_EQ(songPresets(), 1);
    EXPECT_EQ(assignment(0, 0).value("cptPstId"), id);

    // Naming its own preset keeps it.
    ASSERT_TRUE(assign(0, 0, merged(song, {{"cptPstId", id}, {"mp3_name", "ignored.mp3"}})));
    // The stored name stays "a.mp3" and the count stays 1; the request's "ignored.mp3" is dropped.
    EXPECT_EQ(songPresets(), 1);
    EXPECT_EQ(assignment(0, 0).value("mp3_name"), "a.mp3");

    // A song request without cptPstId creates a new preset with a new id. Because the count stays
    // at 1, the previous preset has been removed.
    ASSERT_TRUE(assign(0, 0, merged(song, {{"mp3_name", "b.mp3"}})));
    EXPECT_EQ(songPresets(), 1);
    EXPECT_EQ(assignment(0, 0).value("mp3_name"), "b.mp3");
    EXPECT_NE(assignment(0, 0).value("cptPstId"), id);

    // Reassigning the slot to a recall removes its preset, so the count drops to 0.
    ASSERT_TRUE(assign(0, 0, {{"pnlAssign", 3}, {"scnNo", 1}}));
    EXPECT_EQ(songPresets(), 0);

    ASSERT_TRUE(assign(1, 0, song));
    EXPECT_EQ(songPresets(), 1);
    // cmd_Init on a slot also drops that slot's preset and resets it to code 0; pnlPrmNo reads 0
    // here because the slot is 0.
    ASSERT_TRUE(set("cmd_Init", slotKeys(1, 0)));
    EXPECT_EQ(songPresets(), 0);
    EXPECT_EQ(assignment(1, 0), QVariantMap({{"pnlAssign", 0u}, {"pnlPrmNo", 0u}}));
}

TEST_F(PanelItems, initRebuildsEveryItemAndResetsTheDimmer)
{
    ASSERT_TRUE(assign(2, 1, {{"pnlAssign", 3}, {"scnNo", 9}}));
    ASSERT_TRUE(set("cmd_PnlDimmer", merged(defaultDimmer(), {{"pnlNo", 0}, {"pnlLed", 7}})));
    // cmd_PnlInit takes no keys and resets every item's slots to code 0, keeping pnlPrmNo (1
    // here), and puts each dimmer back to its default.
    ASSERT_TRUE(set("cmd_PnlInit", {}));
    EXPECT_EQ(assignment(2, 1), QVariantMap({{"pnlAssign", 0u}, {"pnlPrmNo", 1u}}));
    EXPECT_EQ(get("cmd_PnlDimmer", {{"pnlNo", 0}}), merged(defaultDimmer(), {{"pnlNo", 0}}));
}

// The panel collection on its own, as the libraries use it: a library holds
// one panel element per panel with a model, in panel order, and knows no
// panel numbers.
class PanelLibraryForm : public panelBranch
{
protected:
    void SetUp() override
    {
        // A minimal descriptor whose PNL element has num 3; the tests configure up to three panels
        // against it.
        ASSERT_TRUE(descriptor.setContent(QByteArray("<Dev><PNL num=\"3\"/></Dev>")));
    }
    // Each panel i gets its model through cmd_PnlInfo. Unless `added` is true, it is also sent
    // cmd_pnlAddEnd; a panel given only cmd_PnlInfo stays marked as new and is treated as having
    // no settled model. The adapter and owner are fixture members and outlive the returned
    // collection.
    std::unique_ptr<pnlModels> panels(const QStringList &models, bool added = false)
    {
        auto made = std::make_unique<pnlModels>(&descriptor, editorDir, &adapter, &owner);
        for (int i = 0; i < models.size(); ++i) {
            QVariantMap info{{"pnlNo", i}, {"devModel", models.at(i)}};
            EXPECT_TRUE(made->set("cmd_PnlInfo", info));
            if (!added) {
                EXPECT_TRUE(made->set("cmd_pnlAddEnd", info));
            }
        }
        return made;
    }
    // pnlNo is stripped so the result compares directly with defaultDimmer().
    static QVariantMap dimmerOf(pnlModels &panels, int number)
    {
        QVariantMap map{{"pnlNo", number}};
        EXPECT_TRUE(panels.get("cmd_PnlDimmer", map));
        map.remove("pnlNo");
        return map;
    }
    // Slot records of panel 0's items 0..2 in order, matching the three items of PNL-2S1V.
    static QList<QVariantMap> records(pnlModels &panels)
    {
        QList<QVariantMap> all;
        for (int item = 0; item < 3; ++item) {
            QVariantMap keys{{"pnlNo", 0}, {"pnlItemNo", item}};
            QList<QVariantMap> slotList;
            EXPECT_TRUE(panels.getList("cmd_PnlPrm", keys, slotList));
            all.append(slotList);
        }
        return all;
    }

    // Gives `pnlModels` its player access; the player is a base-class member, so it is built
    // before this adapter.
    libVMemAdapter adapter{&player};
};

// Parses into the caller's document, so the returned element's document stays in the caller's
// scope.
QDomElement libraryPanels(QDomDocument &document, const QByteArray &xml)
{
    document = domFromBytes(xml);
    return document.documentElement();
}

TEST_F(PanelLibraryForm, panelsAreRecalledByPositionIntoPanelsWithSettledModels)
{
    auto collection = panels({"PNL-4S", "", "PNL-4S"});
    QVariantMap marked{{"pnlNo", 1}, {"devModel", "PNL-2S1V"}};
    ASSERT_TRUE(collection->set("cmd_PnlInfo", marked)); // still marked as new
    QDomDocument document;
    const QDomElement pnls = libraryPanels(document,
        "<pnls>"
        "<pnl pnlLed=\"5\" pnlInactiveMode=\"false\" pnlInactiveLed=\"0\" "
        "pnlInactiveWaitTime=\"00:00:05\" pnlPanelLock=\"false\"/>"
        "<pnl pnlLed=\"6\" pnlInactiveMode=\"true\" pnlInactiveLed=\"1\" "
        "pnlInactiveWaitTime=\"00:00:07\" pnlPanelLock=\"true\"/>"
        "<pnl pnlLed=\"7\" pnlInactiveMode=\"false\" pnlInactiveLed=\"0\" "
        "pnlInactiveWaitTime=\"00:00:05\" pnlPanelLock=\"false\"/>"
        "</pnls>");
    EXPECT_TRUE(collection->loadProject("cmd_PnlRecall", pnls));
    EXPECT_EQ(dimmerOf(*collection, 0).value("pnlLed"), 5u);
    EXPECT_EQ(dimmerOf(*collection, 1), defaultDimmer());
    EXPECT_EQ(dimmerOf(*collection, 2),
        QVariantMap({{"pnlLed", 6u}, {"pnlInactiveMode", true}, {"pnlInactiveLed", 1u},
            {"pnlInactiveWaitTime", QTime(0, 0, 7)}, {"pnlPanelLock", true}}));
}

TEST_F(PanelLibraryForm, aPanelElementForAnotherModelLeavesTheItems)
{
    auto collection = panels({"PNL-2S1V"});
    QDomDocument document;
    // PNL-2S1V has three items, but this element carries four; the item records must stay as they
    // were while the dimmer led 4 still applies.
    QByteArray xml = "<pnls><pnl pnlLed=\"4\" pnlInactiveMode=\"false\" pnlInactiveLed=\"0\" "
                     "pnlInactiveWaitTime=\"00:00:05\" pnlPanelLock=\"false\">";
    for (int item = 0; item < 4; ++item)
        xml += QStringLiteral("<pnlItem pnlItemNo=\"%1\"><pnlPrm pnlAssign=\"3\" pnlPrmNo=\"0\" "
                              "scnNo=\"8\"/></pnlItem>")
                   .arg(item)
                   .toLatin1();
    xml += "</pnl></pnls>";
    const QList<QVariantMap> before = records(*collection);
    EXPECT_TRUE(collection->loadProject("cmd_PnlRecall", libraryPanels(document, xml)));
    EXPECT_EQ(records(*collection), before);
    EXPECT_EQ(dimmerOf(*collection, 0).value("pnlLed"), 4u);
}

TEST_F(PanelLibraryForm, aStoredPanelComesBackIntoAFreshWorkingCopy)
{
    auto stored = panels({"PNL-2S1V"});
    // One assignment for each of the model's four slots: a switch, a selection, a level, and a
    // pause value on the level's second slot.
    const QList<QVariantMap> assignments{
        merged(address(), {{"pnlItemNo", 0}, {"pnlPrmNo", 0}, {"pnlAssign", 1}}),
        {{"pnlItemNo", 1}, {"pnlPrmNo", 0}, {"pnlAssign", 4}, {"pnlSelectNo", 3}},
        merged(merged(address(), level()), {{"pnlItemNo", 2}, {"pnlPrmNo", 0}, {"pnlAssign", 2}}),
        merged(address(), {{"pnlItemNo", 2}, {"pnlPrmNo", 1}, {"pnlAssign", 6}, {"val", 0.1}}),
    };
    for (QVariantMap request : assignments) {
        request.insert("pnlNo", 0);
        ASSERT_TRUE(stored->set("cmd_PnlPrm", request));
    }
    QVariantMap dimmer = merged(defaultDimmer(), {{"pnlNo", 0}, {"pnlInactiveLed", 3}});
    ASSERT_TRUE(stored->set("cmd_PnlDimmer", dimmer));

    QDomDocument document;
    QDomElement root = appendRootElement(document, "pnlPst");
    owner.names.clear();
    // Storing reports exactly one notification, ntf_ProjectModify, to the owner.
    ASSERT_TRUE(stored->saveProject("cmd_PnlStore", root));
    EXPECT_EQ(owner.names, QStringList({"ntf_ProjectModify"}));
    const QDomElement pnls = root.firstChildElement("pnls");
    const QDomElement panel = pnls.firstChildElement("pnl");
    // Times are written as hh:mm:ss text, booleans as "true"/"false", and floats in short form
    // such as "0.1" and "-12.5".
    EXPECT_EQ(panel.attribute("pnlInactiveWaitTime"), "00:00:05");
    EXPECT_EQ(panel.attribute("pnlInactiveMode"), "false");
    // The level assignment is the first slot of the last item.
    const QDomElement levelSlot = panel.lastChildElement("pnlItem").firstChildElement("pnlPrm");
    EXPECT_EQ(levelSlot.attribute("nominalVal"), "0.1");
    EXPECT_EQ(levelSlot.attribute("lowerLimit"), "-12.5");
    EXPECT_EQ(levelSlot.attribute("accelaration"), "true");
    EXPECT_EQ(pnls.elementsByTagName("pnl").count(), 1);
    // A slot the panel does not have is passed over.
    QDomElement stray = document.createElement("pnlPrm");
    stray.setAttribute("pnlPrmNo", "9");
    stray.setAttribute("pnlAssign", "3");
    panel.firstChildElement("pnlItem").appendChild(stray);

    auto fresh = panels({"PNL-2S1V"});
    // The fresh collection must start different, so the equality after recall proves the recall
    // did the copying.
    ASSERT_NE(records(*fresh), records(*stored));
    ASSERT_TRUE(fresh->loadProject("cmd_PnlRecall", pnls));
    EXPECT_EQ(records(*fresh), records(*stored));
    EXPECT_EQ(dimmerOf(*fresh, 0), dimmerOf(*stored, 0));
}

} // namespace
