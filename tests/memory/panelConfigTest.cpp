/*
 * Tests the wall-panel part of a device, from the whole panel list down to single dimmers,
 * projects and the configuration held as bytes. PanelConfig builds a full device root with the
 * memory library's factory and records every notification in an observerHub. PanelBranch works on
 * a bare branch whose owner also records each library call. A test changes the panels, reads them
 * back through get and list, and compares notification names with their parameter lists, where
 * pnlConfig is a bit mask of changed panels by list position. Every refused request must leave
 * both the stored state and the notifications untouched.
 */
#include "device.h"
#include "fileHelpers.h"
#include "memoryChildFactory.h"
#include "observerHub.h"
#include "panelSupport.h"
#include "pnlItems.h"
#include "xmlHelpers.h"

#include <QDomDocument>

namespace {

const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

// Builds one entry of a configuration list; a missing name goes in as an empty string.
QVariantMap panel(int number, const QString &model, const QString &name = QString())
{
    return {{"pnlNo", number}, {"devModel", model}, {"name", name}};
}

// The branch under the device root made by the memory library's factory,
// with the sample amplifier's eight panels.
class PanelConfig : public panelRequests
{
protected:
    basedItem *node() override { return root.get(); }
    PanelConfig()
    {
        // The folder is made before the device is built and bears its devUID inside wkFolder.
        EXPECT_TRUE(QDir(temp.path()).mkpath("DEV"));
        root
            = std::make_unique<device>(QVariantMap{{"devUID", "DEV"}, {"devModel", "QAD2470"},
                                           {"wkFolder", temp.path()}, {"extFileFolder", editorDir}},
                memoryChildFactory(virtualMemory), &hub);
        // Without the default library no change is followed by a library
        // recall, so the working copy is what a test made it.
        QVariantMap library{{"libID", "{5F9F6143-8253-4BB1-9087-7D4C02B77E17}"}};
        EXPECT_TRUE(root->remove("cmd_PnlLib", library));
        // Building and the library removal also notify, so their records are dropped before any
        // test counts notifications.
        forgetTold();
    }

    void forgetTold()
    {
        hub.names.clear();
        hub.lists.clear();
    }
    // One model per panel in list order; the sample amplifier always gives eight entries, empty
    // where no panel is fitted.
    QStringList models()
    {
        QStringList names;
        for (const QVariantMap &info : list("cmd_PnlInfo"))
            names.append(info.value("devModel").toString());
        return names;
    }
    QByteArray configData() { return get("cmd_PnlConfigData", {}).value("data").toByteArray(); }

    // Members are destroyed in reverse order, so root goes first while hub, virtualMemory and the
    // temporary folder it uses still exist.
    QTemporaryDir temp;
    vCptMems virtualMemory;
    observerHub hub;
    std::unique_ptr<device> root;
};

TEST_F(PanelConfig, aChangeMarksPanelsByListPositionAndAnnouncesNewModels)
{
    ASSERT_TRUE(root->isBuilt());
    forgetTold();
    ASSERT_TRUE(configure({panel(0, "PNL-2S1V", "Lobby"), panel(1, ""), panel(2, "PNL-4S")}));
    EXPECT_EQ(hub.names, QStringList({"ntf_ProjectModify", "ntf_ProjectModify", "ntf_PnlConfig"}));
    EXPECT_TRUE(hub.lists.value(0).isEmpty());
    // 5 is 0b101: positions 0 and 2, the two panels given a model. Panel 1, left empty, sets no
    // bit.
    EXPECT_EQ(hub.lists.value(2), QList<QVariantMap>({{{"pnlConfig", 5u}}}));
    EXPECT_EQ(models(), QStringList({"PNL-2S1V", "", "PNL-4S", "", "", "", "", ""}));
    const QVariantMap first = get("cmd_PnlInfo", {{"pnlNo", 0}});
    // pnlNo comes back unsigned, and no pnlAdd marker is left once the change is done.
    EXPECT_EQ(first, QVariantMap({{"pnlNo", 0u}, {"devModel", "PNL-2S1V"}, {"name", "Lobby"}}));
    // The PNL-4S descriptor gives four items.
    EXPECT_EQ(list("cmd_PnlItem", {{"pnlNo", 2}}).size(), 4);
}

// The items keep their assignments, and nothing counts as a new panel.
TEST_F(PanelConfig, theSameModelAgainRebuildsNothing)
{
    ASSERT_TRUE(configure({panel(0, "PNL-2S1V")}));
    const QVariantMap recall{
        {"pnlNo", 0}, {"pnlItemNo", 0}, {"pnlPrmNo", 0}, {"pnlAssign", 3}, {"scnNo", 7}};
    ASSERT_TRUE(set("cmd_PnlPrm", recall));
    forgetTold();
    // Only the name changes, so no ntf_ProjectModify is sent and the scene assignment survives.
    ASSERT_TRUE(configure({panel(0, "PNL-2S1V", "Renamed")}));
    EXPECT_EQ(hub.names, QStringList({"ntf_PnlConfig"}));
    EXPECT_FALSE(get("cmd_PnlInfo", {{"pnlNo", 0}}).contains("pnlAdd"));
    EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 0}}).value("name"), "Renamed");
    QVariantMap slot{{"pnlNo", 0}, {"pnlItemNo", 0}, {"pnlPrmNo", 0}};
    EXPECT_EQ(get("cmd_PnlPrm", slot).value("scnNo"), 7u);

    // A different model rebuilds the items, so the assignment falls back to 0.
    ASSERT_TRUE(configure({panel(0, "PNL-4S")}));
    EXPECT_EQ(get("cmd_PnlPrm", slot).value("pnlAssign"), 0u);
}

TEST_F(PanelConfig, aDimmerIsTakenWholeOrNotAtAll)
{
    const QVariantMap good{{"pnlNo", 1}, {"pnlLed", "4"}, {"pnlInactiveMode", true},
        {"pnlInactiveLed", 1u}, {"pnlInactiveWaitTime", "00:01:30"}, {"pnlPanelLock", "true"}};
    struct row
    {
        const char *key;
        QVariant value; // invalid: the key is left out
    };
    // Each row spoils exactly one key of good, either by leaving it out or by a value that cannot
    // convert; pnlNo 8 is one past the last of the eight panels.
    const row refused[] = {
        {"pnlLed", {}},
        {"pnlLed", "bright"},
        {"pnlInactiveMode", {}},
        {"pnlInactiveLed", {}},
        {"pnlInactiveLed", "-"},
        {"pnlInactiveWaitTime", {}},
        {"pnlInactiveWaitTime", "25:61:00"},
        {"pnlPanelLock", {}},
        {"pnlNo", 8},
    };
    for (const row &r : refused) {
        SCOPED_TRACE(testing::Message() << r.key << " " << r.value.toString().toStdString());
        QVariantMap request = good;
        if (r.value.isValid())
            request.insert(r.key, r.value);
        else
            request.remove(r.key);
        // A refused set must write none of its keys, so panel 1 keeps the default dimmer.
        EXPECT_FALSE(set("cmd_PnlDimmer", request));
        QVariantMap expected = defaultDimmer();
        expected.insert("pnlNo", 1);
        EXPECT_EQ(get("cmd_PnlDimmer", {{"pnlNo", 1}}), expected);
    }
    ASSERT_TRUE(set("cmd_PnlDimmer", good));
    const QVariantMap dimmer = get("cmd_PnlDimmer", {{"pnlNo", 1}});
    EXPECT_EQ(dimmer.value("pnlLed"), 4u);
    EXPECT_EQ(dimmer.value("pnlInactiveWaitTime"), QTime(0, 1, 30));
    EXPECT_EQ(dimmer.value("pnlPanelLock"), true);
    // One dimmer per panel, whether or not a model is set.
    EXPECT_EQ(list("cmd_PnlDimmer").size(), 8);
}

// The configuration travels in the project; the dimmers, which belong to the
// libraries, start over.
TEST_F(PanelConfig, aProjectLoadBringsTheConfigurationBackWithDefaultDimmers)
{
    ASSERT_TRUE(configure({panel(0, "PNL-2S1V", "Lobby"), panel(3, "PNL-4S", "Bar")}));
    QDomDocument document;
    QDomElement top = appendRootElement(document, "project");
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    const QDomElement config = top.firstChildElement("device").firstChildElement("pnlCfg");
    ASSERT_FALSE(config.isNull());
    // Only the two panels with a model are written, and their change markers are not saved.
    EXPECT_EQ(config.elementsByTagName("pnl").count(), 2);
    EXPECT_FALSE(config.firstChildElement("pnls").firstChildElement("pnl").hasAttribute("pnlAdd"));

    // The configuration and panel 0's dimmer are changed so the load has something to undo.
    ASSERT_TRUE(configure({panel(0, "PNL-4S"), panel(3, "")}));
    ASSERT_TRUE(set("cmd_PnlDimmer",
        {{"pnlNo", 0}, {"pnlLed", 9}, {"pnlInactiveMode", true}, {"pnlInactiveLed", 1},
            {"pnlInactiveWaitTime", QTime(0, 0, 9)}, {"pnlPanelLock", true}}));
    forgetTold();
    ASSERT_TRUE(root->loadProject("cmd_LoadProject", {}, top));
    EXPECT_EQ(models(), QStringList({"PNL-2S1V", "", "", "PNL-4S", "", "", "", ""}));
    EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 3}}).value("name"), "Bar");
    EXPECT_FALSE(get("cmd_PnlInfo", {{"pnlNo", 0}}).contains("pnlAdd"));
    const QList<QVariantMap> dimmers = list("cmd_PnlDimmer");
    ASSERT_EQ(dimmers.size(), 8);
    // pnlNo is removed so each entry compares against the bare default; this includes panel 0, set
    // to 9 before the load.
    for (QVariantMap dimmer : dimmers) {
        dimmer.remove("pnlNo");
        EXPECT_EQ(dimmer, defaultDimmer());
    }
    const auto told = hub.names.indexOf("ntf_PnlConfig");
    ASSERT_GE(told, 0);
    // 9 is 0b1001: panel 0 goes from PNL-4S back to PNL-2S1V and panel 3 from empty to PNL-4S.
    EXPECT_EQ(hub.lists.at(told), QList<QVariantMap>({{{"pnlConfig", 9u}}}));
}

// A panel entry naming a model that is no plain file name or that the editor
// folder does not describe, or no panel of the device, refuses the whole
// project.
TEST_F(PanelConfig, aProjectWithAnUnusablePanelEntryIsRefusedWhole)
{
    ASSERT_TRUE(configure({panel(0, "PNL-2S1V", "Lobby")}));
    QDomDocument document;
    QDomElement top = appendRootElement(document, "project");
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    QDomElement saved = top.firstChildElement("device").firstChildElement("pnlCfg");
    QDomElement entry = saved.firstChildElement("pnls").firstChildElement("pnl");
    ASSERT_TRUE(configure({panel(0, "PNL-4S", "Kept")}));
    // In order: a path, an undescribed model, numbers past the panels, one past the last, a
    // negative number, and zero not written plainly.
    const std::pair<const char *, const char *> damages[] = {{"devModel", "../x"},
        {"devModel", "PNL-9X"}, {"pnlNo", "99"}, {"pnlNo", "8"}, {"pnlNo", "-1"}, {"pnlNo", "00"}};
    for (const auto &[attribute, value] : damages) {
        SCOPED_TRACE(value);
        // Each round clones the undamaged entry, so only one damage is present at a time.
        QDomElement damaged = entry.cloneNode().toElement();
        damaged.setAttribute(attribute, value);
        saved.firstChildElement("pnls").replaceChild(
            damaged, saved.firstChildElement("pnls").firstChild());
        forgetTold();
        EXPECT_FALSE(root->loadProject("cmd_LoadProject", {}, top));
        EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 0}}).value("devModel"), "PNL-4S");
        EXPECT_TRUE(hub.names.isEmpty());
    }
}

// The data is what the device's copy is compared with, so it is the same
// bytes for the same configuration, and it comes back as it went.
TEST_F(PanelConfig, theConfigurationTravelsAsData)
{
    ASSERT_TRUE(configure({panel(1, "PNL-2S1V", "Lobby")}));
    const QByteArray data = configData();
    // Reading twice must give identical bytes, because the data is compared with the device's
    // copy.
    EXPECT_EQ(data, configData());
    EXPECT_EQ(domFromBytes(data).documentElement().tagName(), "pnlCfg");

    // Panel 1 is cleared and panel 4 is given a model, so the restore must undo both.
    ASSERT_TRUE(configure({panel(1, ""), panel(4, "PNL-4S")}));
    forgetTold();
    ASSERT_TRUE(set("cmd_PnlConfigData", {{"data", data}}));
    EXPECT_EQ(models(), QStringList({"", "PNL-2S1V", "", "", "", "", "", ""}));
    // The panel that gets its model back counts as changed.
    EXPECT_EQ(hub.names, QStringList({"ntf_ProjectModify", "ntf_PnlConfig"}));
    // 2 is bit 1, panel 1. Panel 4 losing its model sets no bit.
    EXPECT_EQ(hub.lists.value(1), QList<QVariantMap>({{{"pnlConfig", 2u}}}));
    EXPECT_EQ(configData(), data);
}

TEST_F(PanelConfig, refusedConfigurationDataChangesNothing)
{
    ASSERT_TRUE(configure({panel(1, "PNL-2S1V", "Lobby")}));
    const QByteArray before = configData();
    // Only the model text is replaced, so the rest of the document stays well formed.
    QByteArray unsafe = before;
    unsafe.replace("PNL-2S1V", "../x");
    QByteArray undescribed = before;
    undescribed.replace("PNL-2S1V", "PNL-9X");
    // In order: no data key, truncated XML, not XML, a path model, an undescribed model, and one
    // byte over the size limit.
    const QVariantMap refused[] = {
        {},
        {{"data", "<pnlCfg><pnls>"}},
        {{"data", "not xml"}},
        {{"data", unsafe}},
        {{"data", undescribed}},
        {{"data", QByteArray(pnl::maxConfigData + 1, ' ')}},
    };
    forgetTold();
    for (const QVariantMap &request : refused) {
        SCOPED_TRACE(request.value("data").toByteArray().left(40).toStdString());
        EXPECT_FALSE(set("cmd_PnlConfigData", request));
        EXPECT_EQ(configData(), before);
    }
    EXPECT_TRUE(hub.names.isEmpty());
    // Empty data is accepted and clears all eight models.
    ASSERT_TRUE(set("cmd_PnlConfigData", {{"data", QByteArray()}}));
    EXPECT_EQ(models(), QStringList(8, QString()));
}

class PanelBranch : public panelBranch
{
};

TEST_F(PanelBranch, withoutPanelsTheListsAreEmptyAndAChangeMarksNothing)
{
    build(-1);
    EXPECT_TRUE(list("cmd_PnlInfo").isEmpty());
    EXPECT_TRUE(list("cmd_PnlDimmer").isEmpty());
    ASSERT_TRUE(configure({}));
    // With no libraries, the library list is fetched but nothing is recalled or stored.
    EXPECT_EQ(owner.libraryCalls, QStringList({"getList cmd_PnlLib"}));
    EXPECT_EQ(owner.names, QStringList({"ntf_PnlConfig"}));
    EXPECT_EQ(owner.lists.value(0), QList<QVariantMap>({{{"pnlConfig", 0u}}}));
}

// Each library is recalled and stored again, after the panels changed and
// before their markers go.
TEST_F(PanelBranch, aChangeRewritesEveryLibrary)
{
    // Two panels and two libraries, so the order of recall and store can be checked.
    build(2);
    owner.libraries = {{{"libID", "A"}, {"name", "a"}}, {{"libID", "B"}, {"name", "b"}}};
    ASSERT_TRUE(configure({panel(0, "PNL-4S")}));
    EXPECT_EQ(owner.libraryCalls,
        QStringList({"getList cmd_PnlLib", "cmd_PnlRecall A", "cmd_PnlStore A", "cmd_PnlRecall B",
            "cmd_PnlStore B"}));
    owner.libraryCalls.clear();
    QDomDocument document;
    QDomElement top = appendRootElement(document, "device");
    ASSERT_TRUE(branch->saveProject("cmd_SaveProject", top));
    // Saving repeats the sequence: one list call plus a recall and a store for each of the two
    // libraries.
    EXPECT_EQ(owner.libraryCalls.size(), 5);
}

TEST_F(PanelBranch, anUnsafeModelIsRefusedBeforeAnyFileIsOpened)
{
    // "../x.pnl" from the descriptor folder would be this file.
    ASSERT_TRUE(QDir(temp.path()).mkpath("editor"));
    // Identical descriptors inside and outside the editor folder, so a path that escaped the
    // folder would still find a readable file.
    ASSERT_TRUE(writeFile(temp.filePath("x.pnl"), "<Pnl><item no=\"0\" type=\"switch\"/></Pnl>"));
    ASSERT_TRUE(
        writeFile(temp.filePath("editor/x.pnl"), "<Pnl><item no=\"0\" type=\"switch\"/></Pnl>"));
    build(2, temp.filePath("editor"));
    for (const char *model : {"../x", "a/x", "a\\x", ".."}) {
        SCOPED_TRACE(model);
        // The valid panel 0 is refused along with panel 1, because a list is taken whole or not at
        // all.
        EXPECT_FALSE(configure({panel(0, "x"), panel(1, model)}));
        EXPECT_FALSE(set("cmd_PnlInfo", panel(1, model)));
        EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 0}}).value("devModel").toString(), "");
        EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 1}}).value("devModel").toString(), "");
        QVariantMap keys{{"pnlNo", 1}};
        QList<QVariantMap> items;
        // Even the item list of an unsafe model is refused.
        EXPECT_FALSE(branch->getList("cmd_PnlItem", keys, items));
    }
    EXPECT_TRUE(owner.names.isEmpty());
    ASSERT_TRUE(configure({panel(0, "x")}));
    EXPECT_EQ(list("cmd_PnlItem", {{"pnlNo", 0}}).size(), 1);
}

// A level control has a slot per switch, so a descriptor with very many
// controls would make slots by the million.
TEST_F(PanelBranch, aDescriptorWithTooManyControlsGivesAPanelWithoutItems)
{
    ASSERT_TRUE(QDir(temp.path()).mkpath("editor"));
    // One descriptor at the limit and one a single item over it.
    for (const int count : {pnlItems::maxItems, pnlItems::maxItems + 1}) {
        QByteArray xml = "<Pnl>";
        for (int i = 0; i < count; ++i)
            xml += QStringLiteral("<item no=\"%1\" type=\"%2\"/>")
                       .arg(i)
                       .arg(i % 2 ? "volume" : "switch")
                       .toLatin1();
        ASSERT_TRUE(
            writeFile(temp.filePath(QStringLiteral("editor/P%1.pnl").arg(count)), xml + "</Pnl>"));
    }
    build(2, temp.filePath("editor"));
    ASSERT_TRUE(configure({panel(0, QStringLiteral("P%1").arg(pnlItems::maxItems)),
        panel(1, QStringLiteral("P%1").arg(pnlItems::maxItems + 1))}));
    const QList<QVariantMap> items = list("cmd_PnlItem", {{"pnlNo", 0}});
    ASSERT_EQ(items.size(), pnlItems::maxItems);
    // Item 1 is a level control, with one slot per switch, the even-numbered half.
    EXPECT_EQ(list("cmd_PnlPrm", {{"pnlNo", 0}, {"pnlItemNo", 1}}).size(), pnlItems::maxItems / 2);
    // An oversized descriptor still configures, but the panel gets no items.
    EXPECT_TRUE(list("cmd_PnlItem", {{"pnlNo", 1}}).isEmpty());
}

// Keys are visited as text, so panel 10 comes right after panel 1.
TEST_F(PanelBranch, twelvePanelsGoInTheTextOrderOfTheirNumbers)
{
    build(12);
    QStringList order;
    for (const QVariantMap &info : list("cmd_PnlInfo"))
        order.append(info.value("pnlNo").toString());
    EXPECT_EQ(order.join(' '), "0 1 10 11 2 3 4 5 6 7 8 9");

    ASSERT_TRUE(configure({panel(2, "PNL-4S"), panel(10, ""), panel(11, "PNL-4S")}));
    // 5 is positions 0 and 2 of the request's list: panels 2 and 11, the ones given a model.
    EXPECT_EQ(owner.lists.last(), QList<QVariantMap>({{{"pnlConfig", 5u}}}));

    QVariantMap data{{"data",
        "<pnlCfg><pnls><pnl pnlNo=\"2\" devModel=\"PNL-4S\"/><pnl pnlNo=\"10\" "
        "devModel=\"PNL-4S\"/><pnl pnlNo=\"12\" devModel=\"PNL-4S\"/></pnls></pnlCfg>"}};
    ASSERT_TRUE(branch->set("cmd_PnlConfigData", data));
    // Here the bits follow text order: 0b10100 sets positions 2 and 4, which are panels 10 and 2.
    EXPECT_EQ(owner.lists.last(), QList<QVariantMap>({{{"pnlConfig", 0b10100u}}}));
}

} // namespace
