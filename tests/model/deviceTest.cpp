/*
 * Tests the device root, which loads its descriptor from the editor folder and asks a child
 * factory for its player library, its memories and one child per row of the child table, handing
 * each the context of those made before it. The recording factory logs every call a child receives
 * as "<child> <op> <cmd>", so the tests read routing, order and refusals straight from that log.
 * Covered are construction and its failures, command routing and the root's own commands, and
 * notifications to the observer hub. Also covered are attaching and detaching units whose
 * descriptors come from a named folder, and project save and load. Load checks every saved child
 * before anything changes. The last tests cover a child calling back into the root and the
 * deletion order.
 */
#include "device.h"
#include "messageLog.h"
#include "observerHub.h"
#include "recordingChildren.h"
#include "xmlHelpers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The sample descriptors QAD2470.dev and RV3P.dev are read from the folder the build passes in as
// QAD_EDITOR_DIR.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
// Two distinct UIDs, so the UID index can hold this device and one attached unit side by side.
const QString devUID = QStringLiteral("{11111111-2222-3333-4444-555555555555}");
const QString unitUID = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

// By default the root is built as the QAD2470 model with the editor folder as its extension
// folder.
QVariantMap deviceMap(const QString &folder = editorDir, const QString &model = "QAD2470")
{
    return {{"devUID", devUID}, {"devModel", model}, {"wkFolder", "/tmp/unused-base"},
        {"extFileFolder", folder}};
}

// The sample unit's descriptor in `folder` as the file of `model`, naming
// `named` as its model.
bool writeUnitDescriptor(const QString &folder, const QString &model, const QString &named)
{
    // For example, model "RV3P-own" named "RV3P" writes RV3P-own.dev whose _model says RV3P: a
    // file whose name and content disagree. A false return means a file could not be opened or the
    // write was short.
    QFile sample(editorDir + "/RV3P.dev");
    QFile file(QDir(folder).filePath(model + ".dev"));
    if (!sample.open(QIODevice::ReadOnly) || !file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes
        = sample.readAll().replace("_model=\"RV3P\"", "_model=\"" + named.toUtf8() + "\"");
    return file.write(bytes) == bytes.size();
}

class Device : public testing::Test
{
protected:
    // The hub and factory are declared before root so that both exist when root's constructor uses
    // them.
    observerHub hub;
    recordingChildFactory factory;
    device root{deviceMap(), factory, &hub};
    // The factory's log of calls made to the root's children, cleared by tests before each step
    // they check.
    QStringList &log = factory.ownLog;

    recordingNode *node(const QString &name) { return factory.node(name); }
    recordingMemories *memories() { return factory.ownResult.memories; }

    QVariantMap unitRequest(const QString &folder)
    {
        // An attach request for unit unitUID of model RV3P, whose descriptor is looked for in
        // `folder`.
        return {{"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}, {"extFileFolder", folder}};
    }
    QStringList indexedUIDs()
    {
        // cmd_UuidDesc's list has one entry per indexed descriptor; collecting their devUID shows
        // which devices and units are currently indexed.
        QVariantMap keys;
        QList<QVariantMap> list;
        root.getList("cmd_UuidDesc", keys, list);
        QStringList uids;
        for (const QVariantMap &map : list)
            uids.append(map.value("devUID").toString());
        return uids;
    }
};

TEST_F(Device, isBuiltFromTheSampleDescriptorWithItsChildren)
{
    EXPECT_TRUE(root.isBuilt());
    const deviceChildContext &context = factory.ownResult.context;
    EXPECT_NE(context.descriptor, nullptr);
    EXPECT_EQ(context.owner, &root);
    EXPECT_EQ(context.hub, &hub);
    EXPECT_EQ(context.devUID, devUID);
    EXPECT_EQ(context.extFileFolder, editorDir);
    EXPECT_EQ(context.player, factory.ownResult.player);
    // The children made after the memory collection are given it.
    EXPECT_EQ(context.memories, factory.ownResult.memories);
    // The player library is made first, then the table's children in order; this order is what a
    // refused child in the construction test cuts short.
    EXPECT_EQ(factory.ownResult.order,
        QStringList({"player", "mems", "scenes", "gpiIns", "gpiOuts", "scheduler", "panels",
            "panelLibs", "scpPanels", "scpLibs", "protections"}));
    // The last child made is given every one made before it, and not itself.
    for (const deviceChildRow &row : deviceChildTable()) {
        SCOPED_TRACE(row.name);
        // The memories are not among the factory's named nodes, so their row is matched against
        // the memories object itself.
        basedItem *made = row.which == deviceChild::memories
            ? static_cast<basedItem *>(factory.ownResult.memories)
            : factory.node(QLatin1String(row.name));
        const bool last = row.which == deviceChildTable().last().which;
        // Only the last row, the protections, finds no pointer to itself in the context it was
        // built with.
        EXPECT_EQ(context.child(row.which), last ? nullptr : made);
    }
}

// Each failing step of construction with its message and an incomplete root
// that still deletes every child it was given.
TEST(DeviceConstruction, reportsTheStepThatFailed)
{
    struct row
    {
        QString name;
        QString folder;
        QString failAt;
        const char *message;
    };
    // Two fixed failures: a player library that cannot be made, and a folder without QAD2470.dev,
    // whose empty failAt lets every child be made if reached.
    QList<row> rows{
        {"no player", editorDir, "player", "device::device() create vMemMP3Player error"},
        {"no descriptor", "/nonexistent-folder", "", "device::device() load descriptor error"},
    };
    // One more row per child, each failing with the same deviceInfo message, so every point where
    // construction can stop is tried.
    for (const deviceChildRow &child : deviceChildTable()) {
        rows.append({QStringLiteral("no ") + QLatin1String(child.name), editorDir,
            QLatin1String(child.name), "device::device() create deviceInfo error"});
    }
    for (const row &r : rows) {
        SCOPED_TRACE(r.name.toStdString());
        messageLog messages;
        int destroyed = 0;
        recordingChildFactory factory;
        factory.failAt = r.failAt;
        factory.destroyed = &destroyed;
        {
            // The root is destroyed at the closing brace, before destroyed is compared.
            device root(deviceMap(r.folder), factory, nullptr);
            EXPECT_FALSE(root.isBuilt());
            EXPECT_TRUE(messages.contains(r.message));
        }
        // Each object the factory made before the failure, as counted in its order list, is
        // deleted exactly once.
        EXPECT_EQ(destroyed, factory.ownResult.order.size());
    }
}

// Every name of the routing table reaches its child, with each of the six
// operations; names outside it answer false.
TEST_F(Device, routesEveryCommandToItsChild)
{
    // 26 + 20 + 2 + 2 + 2 + 6 + 6 + 6 + 3 names, the 73 checked after the loop; protections have
    // none.
    const QMap<QString, QStringList> table{
        {"mems",
            {"cmd_Mem", "cmd_Cpt", "cmd_Elm", "cmd_Prm", "cmd_Preset", "cmd_CfgLinkPreset",
                "cmd_LinkPreset", "cmd_SafePreset", "cmd_CptPreset", "cmd_ElmPreset", "cmd_CptSafe",
                "cmd_ElmSafe", "cmd_ElmDefault", "cmd_Link", "cmd_LinkItem", "cmd_CptLink",
                "cmd_LinkMinMax", "cmd_Exbit", "cmd_CnvPrmNameToNo", "cmd_PrmStatus", "cmd_IODev",
                "cmd_ScnPstName", "cmd_ScnPreset", "cmd_ScnFilter", "cmd_CptPartial",
                "cmd_RftOnlinePaste"}},
        {"scenes",
            {"cmd_CurScene", "cmd_ScnInfo", "cmd_ScnEdit", "cmd_ScnStore", "cmd_ScnRecall",
                "cmd_ScnClear", "cmd_ScnCopy", "cmd_ScnPaste", "cmd_ScnInsert", "cmd_ScnCut",
                "cmd_ScnGpiOut", "cmd_ScnWave", "cmd_ScnPanelPartial", "cmd_RftCopy",
                "cmd_RftPaste", "cmd_IsPstCopy", "cmd_IsRftCopy", "cmd_ScnPartial", "cmd_WkPartial",
                "cmd_ExSceneList"}},
        {"gpiIns", {"cmd_GpiInInfo", "cmd_GpiInConfigData"}},
        {"gpiOuts", {"cmd_GpiOutInfo", "cmd_GpiOutConfigData"}},
        {"scheduler", {"cmd_Scd", "cmd_ScdData"}},
        {"panels",
            {"cmd_PnlInfo", "cmd_PnlDimmer", "cmd_PnlItem", "cmd_PnlPrm", "cmd_PnlConfigData",
                "cmd_PnlData"}},
        {"panelLibs",
            {"cmd_PnlLib", "cmd_PnlStore", "cmd_PnlRecall", "cmd_PnlCopy", "cmd_PnlPaste",
                "cmd_PnlListData"}},
        {"scpLibs",
            {"cmd_ScpLib", "cmd_ScpStore", "cmd_ScpRecall", "cmd_ScpCopy", "cmd_ScpPaste",
                "cmd_ScpListData"}},
        {"scpPanels", {"cmd_ScpPage", "cmd_ScpItem", "cmd_ScpData"}},
    };
    int names = 0;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        for (const QString &cmd : it.value()) {
            ++names;
            log.clear();
            QVariantMap map;
            QList<QVariantMap> list;
            // cmd_IODev's add and remove are the root's own (tested below).
            const bool own = cmd == "cmd_IODev";
            if (!own) {
                EXPECT_TRUE(root.add(cmd, map)) << cmd.toStdString();
                EXPECT_TRUE(root.remove(cmd, map));
            }
            EXPECT_TRUE(root.get(cmd, map));
            EXPECT_TRUE(root.set(cmd, map));
            EXPECT_TRUE(root.getList(cmd, map, list));
            EXPECT_TRUE(root.setList(cmd, map, list));
            QStringList expected;
            // Each routed operation logs one line in this fixed order, e.g. "scenes get
            // cmd_ScnStore".
            for (const char *op : {"add", "remove", "get", "set", "getList", "setList"}) {
                if (!own || (QLatin1String(op) != "add" && QLatin1String(op) != "remove"))
                    expected.append(it.key() + " " + op + " " + cmd);
            }
            EXPECT_EQ(log, expected);
        }
    }
    EXPECT_EQ(names, 73);

    log.clear();
    // Unknown names, a prefixed name, a lowercase variant and a project command all fail every
    // operation without reaching any child.
    for (const QString cmd : {"cmd_Unknown", "cmd_local_ScnStore", "cmd_prm", "cmd_SaveProject"}) {
        QVariantMap map;
        QList<QVariantMap> list;
        EXPECT_FALSE(root.add(cmd, map));
        EXPECT_FALSE(root.remove(cmd, map));
        EXPECT_FALSE(root.get(cmd, map));
        EXPECT_FALSE(root.set(cmd, map));
        EXPECT_FALSE(root.getList(cmd, map, list));
        EXPECT_FALSE(root.setList(cmd, map, list));
    }
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(Device, answersItsOwnCommands)
{
    QVariantMap map;
    // With an empty map both descriptor lookups return the device's own descriptor, the one handed
    // to the children.
    ASSERT_TRUE(root.get("cmd_UuidDesc", map));
    EXPECT_EQ(descriptorFromMap(map), factory.ownResult.context.descriptor);

    QVariantMap byModel;
    ASSERT_TRUE(root.get("cmd_ModelDesc", byModel));
    EXPECT_EQ(descriptorFromMap(byModel), factory.ownResult.context.descriptor);

    QVariantMap keys;
    QList<QVariantMap> models;
    // Only this device's model is cached before any unit is attached.
    ASSERT_TRUE(root.getList("cmd_ModelDesc", keys, models));
    EXPECT_EQ(models.size(), 1);
    EXPECT_EQ(indexedUIDs(), QStringList({devUID}));

    // The player library's data is written and read back unchanged through the root.
    QVariantMap data{{"data", QByteArray("<vMemMp3Player/>")}};
    EXPECT_TRUE(root.set("cmd_Mp3LibDat", data));
    QVariantMap read;
    EXPECT_TRUE(root.get("cmd_Mp3LibDat", read));
    EXPECT_EQ(read.value("data").toByteArray(), "<vMemMp3Player/>");

    // Both tables hold only an empty entry: nothing is touched.
    log.clear();
    QVariantMap none;
    EXPECT_TRUE(root.set("cmd_SpecifidPrms", none));
    EXPECT_TRUE(log.isEmpty());
}

// Notifications rising through the tree reach the hub's IObserver unchanged.
TEST_F(Device, handsNotificationsToTheHub)
{
    // The raised list reaches the hub as given: one name and the scnNo of its first map.
    EXPECT_TRUE(node("scenes")->raise("ntf_ScnStore", {{{"scnNo", 3}}}));
    EXPECT_EQ(hub.names, QStringList({"ntf_ScnStore"}));
    EXPECT_EQ(hub.lists.value(0).value(0).value("scnNo").toInt(), 3);

    recordingChildFactory orphanFactory;
    // Without a hub the raise has nowhere to go and returns false.
    device orphan(deviceMap(), orphanFactory, nullptr);
    EXPECT_FALSE(orphanFactory.node("scenes")->raise("ntf_ScnStore", {{}}));
}

// Where a unit's descriptor may come from: the folder its request names,
// whichever that is, or nowhere when its model is already cached.
TEST_F(Device, attachesAUnitFromTheFolderItsRequestNames)
{
    QTemporaryDir own;
    // The unit folder holds a plain RV3P.dev and an RV3P-own.dev that no other folder has.
    ASSERT_TRUE(QFile::copy(editorDir + "/RV3P.dev", own.filePath("RV3P.dev")));
    // A model that only the unit's own folder holds.
    ASSERT_TRUE(writeUnitDescriptor(own.path(), "RV3P-own", "RV3P-own"));
    // The file of one model holding another model's descriptor.
    QTemporaryDir mixed;
    // In the mixed folder RV3P.dev holds the amplifier's descriptor and RV3P-own.dev names RV3P,
    // so neither matches the model asked for.
    ASSERT_TRUE(QFile::copy(editorDir + "/QAD2470.dev", mixed.filePath("RV3P.dev")));
    ASSERT_TRUE(writeUnitDescriptor(mixed.path(), "RV3P-own", "RV3P"));
    QTemporaryDir empty;
    QTemporaryDir links;
    // A symbolic link to the editor folder, to show a linked path is accepted.
    ASSERT_TRUE(QFile::link(editorDir, links.filePath("editor")));

    struct row
    {
        const char *name;
        QVariantMap request;
        bool attached;
    };
    QVariantMap withoutFolder = unitRequest(editorDir);
    withoutFolder.remove("extFileFolder");
    QVariantMap unsafeUnit = unitRequest(own.path());
    unsafeUnit["ioDevDevice"] = "../x";
    QVariantMap unsafeModel = unitRequest(own.path());
    unsafeModel["ioDevModel"] = "../editor/RV3P";
    QVariantMap ownUID = unitRequest(own.path());
    ownUID["ioDevDevice"] = devUID;
    QVariantMap ownModelFromEditor = unitRequest(editorDir);
    ownModelFromEditor["ioDevModel"] = "RV3P-own";
    QVariantMap ownModel = unitRequest(own.path());
    ownModel["ioDevModel"] = "RV3P-own";
    QVariantMap mixedOwnModel = unitRequest(mixed.path());
    mixedOwnModel["ioDevModel"] = "RV3P-own";
    // Rows run in order: the first empty-folder row fails because RV3P is not yet cached, while
    // the last succeeds only because the rows attached before it cached RV3P. A refused row leaves
    // no child call behind.
    const row rows[] = {
        {"no folder key", withoutFolder, false},
        {"empty folder, model not cached", unitRequest(""), false},
        {"a folder without the descriptor", unitRequest(empty.path()), false},
        {"a folder that does not exist", unitRequest("/nonexistent"), false},
        {"unsafe unit name", unsafeUnit, false},
        {"unsafe model name", unsafeModel, false},
        {"this device's own UID", ownUID, false},
        {"the unit's model from the editor folder, which lacks it", ownModelFromEditor, false},
        {"a folder whose file holds the amplifier's descriptor", unitRequest(mixed.path()), false},
        {"a folder whose file holds another unit model's descriptor", mixedOwnModel, false},
        {"the unit's model from its own folder", ownModel, true},
        {"another folder than the editor's", unitRequest(own.path()), true},
        {"the editor folder through a link", unitRequest(links.filePath("editor")), true},
        {"empty folder, model now cached", unitRequest(""), true},
    };
    for (const row &r : rows) {
        log.clear();
        QVariantMap request = r.request;
        EXPECT_EQ(root.add("cmd_IODev", request), r.attached) << r.name;
        if (!r.attached) {
            EXPECT_TRUE(log.isEmpty()) << r.name;
            continue;
        }
        // Attach calls the memories' add and then get, so the add's map is the second-to-last one
        // recorded; it carries the unit's descriptor and UID.
        const QVariantMap given = memories()->maps.value(memories()->maps.size() - 2);
        EXPECT_NE(descriptorFromMap(given), nullptr) << r.name;
        EXPECT_EQ(given.value("ioDevDevice").toString(), unitUID);
        // Each accepted attach adds the unit to the memories, reads it back and passes the unit's
        // scenes to the scene table.
        EXPECT_EQ(log,
            QStringList({"mems add cmd_IODev", "mems get cmd_IODev", "scenes set cmd_ExSceneList"}))
            << r.name;
    }
    // Repeated attaches of the same UID leave one index entry, and attaching raises no
    // notification.
    EXPECT_EQ(indexedUIDs(), QStringList({devUID, unitUID}));
    EXPECT_EQ(hub.names, QStringList());
}

TEST_F(Device, aRefusedAttachLeavesNoTrace)
{
    // The memories refuse the add, so the scene table is never asked and the unit's descriptor is
    // not indexed.
    memories()->refused = {"add cmd_IODev"};
    QVariantMap request = unitRequest(editorDir);
    EXPECT_FALSE(root.add("cmd_IODev", request));
    EXPECT_EQ(log, QStringList({"mems add cmd_IODev"}));
    EXPECT_EQ(indexedUIDs(), QStringList({devUID}));
}

// The unit's scenes are written out when the memories know it; its
// descriptor goes even when the memories refuse the removal.
TEST_F(Device, detachesAUnitAndDropsItsDescriptor)
{
    QVariantMap request = unitRequest(editorDir);
    ASSERT_TRUE(root.add("cmd_IODev", request));
    log.clear();
    memories()->refused = {"remove cmd_IODev"};
    QVariantMap detach{{"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}};
    EXPECT_FALSE(root.remove("cmd_IODev", detach));
    // The unit's scenes are read from the scene table before the memories are asked to remove it.
    EXPECT_EQ(log,
        QStringList({"mems get cmd_IODev", "scenes get cmd_ExSceneList", "mems remove cmd_IODev"}));
    // The refusal does not keep the unit's descriptor indexed.
    EXPECT_EQ(indexedUIDs(), QStringList({devUID}));

    // Never this device's own descriptor.
    QVariantMap own{{"ioDevDevice", devUID}};
    // The device's own UID is never dropped from the index, whatever remove answers.
    root.remove("cmd_IODev", own);
    EXPECT_EQ(indexedUIDs(), QStringList({devUID}));
}

TEST_F(Device, savesTheDeviceElementWithItsChildrenInOrder)
{
    QDomDocument document;
    QDomElement top = document.createElement("marshaller");
    document.appendChild(top);
    ASSERT_TRUE(root.saveProject("cmd_SaveProject", top));
    const QDomElement element = top.firstChildElement();
    // The root writes one bare device element and lets each saved child add its own element inside
    // it.
    EXPECT_EQ(element.tagName(), "device");
    EXPECT_TRUE(element.attributes().isEmpty());
    QStringList tags;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.append(e.tagName());
    EXPECT_EQ(tags,
        QStringList({"mems", "vMemMp3Player", "SceneTables", "gpiIns", "gpiOuts", "pnlCfg",
            "pnlLibs", "scpLibs"}));

    log.clear();
    node("gpiIns")->refused = {"save cmd_SaveProject"};
    // The refusing child is the last logged, so no child after gpiIns is asked to save.
    EXPECT_FALSE(root.saveProject("cmd_SaveProject", top));
    EXPECT_EQ(log.last(), "gpiIns save cmd_SaveProject");
}

QDomDocument parse(const QByteArray &xml)
{
    return domFromBytes(xml);
}

TEST_F(Device, loadsTheDeviceElementAndReattachesUnits)
{
    // The first attach caches RV3P so the load below can find it without reading the folder again.
    QVariantMap attach = unitRequest(editorDir); // caches the unit's model
    ASSERT_TRUE(root.add("cmd_IODev", attach));
    log.clear();
    memories()->maps.clear();
    const QDomDocument document = parse("<marshaller><device><mems>"
                                        "<ioDev ioDevDevice=\""
        + unitUID.toUtf8()
        + "\" ioDevModel=\"RV3P\" ioDevAddr=\"512\"/></mems></device></marshaller>");
    // Each ioDevs entry gives, for one unit UID, the folder its descriptor comes from.
    const QVariantMap request{{"ioDevs",
        QVariantList{QVariantMap{{"ioDevDevice", unitUID}, {"extFileFolder", editorDir}}}}};
    ASSERT_TRUE(root.loadProject("cmd_LoadProject", request, document.documentElement()));
    // The memories are cleared, rebuilt and loaded, and the unit reattached through them, before
    // the other saved children load in table order.
    EXPECT_EQ(log,
        QStringList(
            {"mems clearMems", "mems buildMems", "mems load cmd_LoadProject", "mems add cmd_IODev",
                "mems get cmd_IODev", "scenes set cmd_ExSceneList", "player load cmd_LoadProject",
                "scenes load cmd_LoadProject", "gpiIns load cmd_LoadProject",
                "gpiOuts load cmd_LoadProject", "panels load cmd_LoadProject",
                "panelLibs load cmd_LoadProject", "scpLibs load cmd_LoadProject"}));
    EXPECT_EQ(memories()->builtFrom, factory.ownResult.context.descriptor);
    // The memories were asked first whether the rebuilt collection takes the unit.
    EXPECT_EQ(memories()->unitsCheckedOn, factory.ownResult.context.descriptor);
    ASSERT_EQ(memories()->unitsChecked.size(), 1);
    EXPECT_EQ(memories()->unitsChecked[0].address, "512");
    // The reattach map takes ioDevAddr from the document and extFileFolder from the request entry
    // whose UID matches the unit.
    const QVariantMap unit = memories()->maps.value(3);
    EXPECT_EQ(memories()->unitsChecked[0].descriptor, descriptorFromMap(unit));
    EXPECT_EQ(unit.value("ioDevAddr").toString(), "512");
    EXPECT_EQ(unit.value("extFileFolder").toString(), editorDir);
}

// A project opened afresh: the unit's model is known only from the folder the
// load request names for it, not this device's editor folder.
TEST_F(Device, reattachesAUnitFromTheFolderTheLoadNames)
{
    QTemporaryDir own;
    ASSERT_TRUE(writeUnitDescriptor(own.path(), "RV3P-own", "RV3P-own"));
    // RV3P-own exists only in the temporary folder, not in the editor folder.
    const QDomDocument document
        = parse("<marshaller><device><mems><ioDev ioDevDevice=\"" + unitUID.toUtf8()
            + "\" ioDevModel=\"RV3P-own\" ioDevAddr=\"512\"/></mems></device></marshaller>");
    const QVariantMap request{{"ioDevs",
        QVariantList{QVariantMap{{"ioDevDevice", unitUID}, {"extFileFolder", own.path()}}}}};
    ASSERT_TRUE(root.loadProject("cmd_LoadProject", request, document.documentElement()));
    ASSERT_TRUE(log.contains("mems add cmd_IODev"));
    QVariantMap unit;
    for (const QVariantMap &map : memories()->maps)
        unit = map.contains("ioDevModel") ? map : unit;
    EXPECT_EQ(unit.value("ioDevModel").toString(), "RV3P-own");
    EXPECT_EQ(unit.value("extFileFolder").toString(), own.path());
    EXPECT_NE(descriptorFromMap(unit), nullptr);
    EXPECT_EQ(indexedUIDs(), QStringList({devUID, unitUID}));
}

// A document that would fail half-way is refused before anything changes:
// the memories are not even emptied.
TEST_F(Device, aBadProjectDocumentLeavesTheModelUntouched)
{
    struct row
    {
        const char *name;
        QByteArray xml;
        QVariantMap request;
    };
    QTemporaryDir empty;
    const QVariantMap emptyFolder{{"ioDevs",
        QVariantList{QVariantMap{{"ioDevDevice", "u1"}, {"extFileFolder", empty.path()}}}}};
    QTemporaryDir mixed;
    ASSERT_TRUE(QFile::copy(editorDir + "/QAD2470.dev", mixed.filePath("RV3P.dev")));
    const QVariantMap mixedFolder{{"ioDevs",
        QVariantList{QVariantMap{{"ioDevDevice", "u1"}, {"extFileFolder", mixed.path()}}}}};
    const QVariantMap editorFolder{
        {"ioDevs", QVariantList{QVariantMap{{"ioDevDevice", "u1"}, {"extFileFolder", editorDir}}}}};
    // Each row fails a check made before anything is changed, so the log must stay empty. The rows
    // are a parse failure, a missing, repeated or nested device element, an unusable unit entry,
    // and a unit descriptor that is missing or names another model.
    const row rows[] = {
        {"not XML", "<marshaller><device>", {}},
        {"no device element", "<marshaller><other/></marshaller>", {}},
        {"unit without a model",
            "<marshaller><device><mems><ioDev ioDevDevice=\"u1\"/></mems>"
            "</device></marshaller>",
            {}},
        {"unit with an unsafe name",
            "<marshaller><device><mems><ioDev ioDevDevice=\"../u\" "
            "ioDevModel=\"RV3P\"/></mems></device></marshaller>",
            {}},
        {"unit model not cached",
            "<marshaller><device><mems><ioDev ioDevDevice=\"u1\" "
            "ioDevModel=\"RV3P\"/></mems></device></marshaller>",
            {}},
        {"unit folder without its descriptor",
            "<marshaller><device><mems><ioDev ioDevDevice=\"u1\" "
            "ioDevModel=\"RV3P\"/></mems></device></marshaller>",
            emptyFolder},
        {"two device elements", "<marshaller><device/><device/></marshaller>", {}},
        {"device below another element", "<marshaller><x><device/></x></marshaller>", {}},
        {"unit listed twice",
            "<marshaller><device><mems><ioDev ioDevDevice=\"u1\" ioDevModel=\"RV3P\"/>"
            "<ioDev ioDevDevice=\"u1\" ioDevModel=\"RV3P\"/></mems></device></marshaller>",
            editorFolder},
        {"unit model without a descriptor",
            "<marshaller><device><mems><ioDev ioDevDevice=\"u1\" "
            "ioDevModel=\"NoSuchModel\"/></mems></device></marshaller>",
            editorFolder},
        {"unit folder holding another model's descriptor",
            "<marshaller><device><mems><ioDev ioDevDevice=\"u1\" "
            "ioDevModel=\"RV3P\"/></mems></device></marshaller>",
            mixedFolder},
    };
    for (const row &r : rows) {
        log.clear();
        const QDomDocument document = parse(r.xml);
        EXPECT_FALSE(root.loadProject("cmd_LoadProject", r.request, document.documentElement()))
            << r.name;
        EXPECT_TRUE(log.isEmpty()) << r.name;
    }
    // Checking a unit's descriptor caches nothing.
    EXPECT_EQ(indexedUIDs(), QStringList({devUID}));
    QVariantMap keys;
    QList<QVariantMap> models;
    ASSERT_TRUE(root.getList("cmd_ModelDesc", keys, models));
    EXPECT_EQ(models.size(), 1);

    // A unit the rebuilt memories would not take.
    memories()->bindsUnits = false;
    const QDomDocument bound = parse("<marshaller><device><mems><ioDev ioDevDevice=\"u1\" "
                                     "ioDevModel=\"RV3P\" ioDevAddr=\"0\"/></mems></device>"
                                     "</marshaller>");
    EXPECT_FALSE(root.loadProject("cmd_LoadProject", editorFolder, bound.documentElement()));
    ASSERT_EQ(memories()->unitsChecked.size(), 1);
    EXPECT_EQ(memories()->unitsChecked[0].address, "0");
    memories()->bindsUnits = true;

    const QDomDocument valid = parse("<marshaller><device/></marshaller>");
    // A saved child refusing its check, and then the player library failing its own, each fail the
    // load with no child changed.
    node("scpLibs")->refused = {"check cmd_LoadProject"};
    EXPECT_FALSE(root.loadProject("cmd_LoadProject", {}, valid.documentElement()));
    node("scpLibs")->refused.clear();
    factory.ownResult.player->checks = false;
    EXPECT_FALSE(root.loadProject("cmd_LoadProject", {}, valid.documentElement()));
    EXPECT_TRUE(log.isEmpty());

    factory.ownResult.player->checks = true;
    // With every check passing, the load starts by clearing the memories.
    EXPECT_TRUE(root.loadProject("cmd_LoadProject", {}, valid.documentElement()));
    EXPECT_EQ(log.value(0), "mems clearMems");
}

// A child may call back into the root while the root's lock is held (the
// scene table reads the memories through it): the lock is recursive.
TEST_F(Device, aChildMayCallBackIntoTheRoot)
{
    class callingBack : public recordingNode
    {
    public:
        using recordingNode::recordingNode;
        bool set(const QString &cmd, QVariantMap &map) override
        {
            recordingNode::set(cmd, map);
            // While the root is handling the set, this calls it again for its own descriptor,
            // filling the same map.
            return target->get("cmd_UuidDesc", map);
        }
        device *target = nullptr;
    };
    struct callingBackFactory : recordingChildFactory
    {
        basedItem *createChild(deviceChild which, const deviceChildContext &context) const override
        {
            if (which != deviceChild::scenes)
                return recordingChildFactory::createChild(which, context);
            // Registered under "scenes" so lookups by name still find it like a plain recording
            // node.
            auto *scenes = new callingBack(context.owner, log, "scenes");
            scenes->target = static_cast<device *>(context.owner);
            result->nodes.insert("scenes", scenes);
            return scenes;
        }
    } reentrant;
    device reentered(deviceMap(), reentrant, nullptr);
    QVariantMap map;
    // Returns only if the nested call into the root completes; the map then carries the root's
    // descriptor.
    EXPECT_TRUE(reentered.set("cmd_ScnStore", map));
    EXPECT_NE(descriptorFromMap(map), nullptr);
}

// What the root does with each child is read from one table; these walk it
// and check that no child drops out of the routing or the project file.
class DeviceChildTable : public testing::Test
{
protected:
    QStringList checks;
    recordingChildFactory factory;
    QStringList &log = factory.ownLog;
    std::unique_ptr<device> root;

    void SetUp() override
    {
        // Checks go to their own list, so a test can tell the check pass apart from the load calls
        // in log.
        factory.checkLog = &checks;
        root = std::make_unique<device>(deviceMap(), factory, nullptr);
        ASSERT_TRUE(root->isBuilt());
    }

    // The children kept outside the project file, in table order.
    static QStringList unsavedNames()
    {
        QStringList names;
        for (const deviceChildRow &row : deviceChildTable()) {
            if (!row.saved)
                names.append(QLatin1String(row.name));
        }
        return names;
    }
    // The saved children in table order, the player library right after the memories.
    static QStringList savedNames()
    {
        QStringList names;
        for (const deviceChildRow &row : deviceChildTable()) {
            // For example, saved rows mems, scenes, gpiIns give "mems", "player", "scenes",
            // "gpiIns": the player library is saved and loaded right after the memories.
            if (!row.saved)
                continue;
            names.append(QLatin1String(row.name));
            if (row.which == deviceChild::memories)
                names.append("player");
        }
        return names;
    }
    static QStringList calls(const QStringList &names, const QString &op)
    {
        QStringList lines;
        for (const QString &name : names)
            lines.append(name + " " + op);
        return lines;
    }
    QSet<QString> &refusedOf(const QString &name)
    {
        // The memories are not a named node, so their refusals live on the memories object.
        return name == "mems" ? factory.ownResult.memories->refused : factory.node(name)->refused;
    }
    bool load(bool *replaced = nullptr)
    {
        // The smallest valid project: an empty device element, which every saved child accepts.
        const QDomDocument document = domFromBytes("<marshaller><device/></marshaller>");
        return root->loadProject("cmd_LoadProject", {}, document.documentElement(), replaced);
    }
    static bool leavesOutEntries(const QString &name)
    {
        for (const deviceChildRow &row : deviceChildTable()) {
            if (name == QLatin1String(row.name))
                return row.leavesOutEntries;
        }
        // Names outside the table, such as "player", count as leaving nothing out.
        return false;
    }
};

// The scheduler and the smartphone pages are routed but not in the project
// file; the component protections are neither. Only the scene table, the
// GPI channels and the library lists leave out what they cannot use and load
// the rest.
TEST_F(DeviceChildTable, listsWhichChildrenAreRoutedAndSaved)
{
    QStringList unsaved;
    QStringList unrouted;
    QStringList leavingOut;
    for (const deviceChildRow &row : deviceChildTable()) {
        if (!row.saved)
            unsaved.append(QLatin1String(row.name));
        if (row.commands.isEmpty())
            unrouted.append(QLatin1String(row.name));
        if (row.leavesOutEntries)
            leavingOut.append(QLatin1String(row.name));
    }
    // The unsaved and unrouted children are named explicitly, so moving a child in or out of the
    // project file or the routing changes this test.
    EXPECT_EQ(unsaved, QStringList({"scheduler", "scpPanels", "protections"}));
    EXPECT_EQ(unrouted, QStringList({"protections"}));
    EXPECT_EQ(leavingOut, QStringList({"scenes", "gpiIns", "gpiOuts", "panelLibs", "scpLibs"}));
}

TEST_F(DeviceChildTable, everyCommandOfARowReachesItsChild)
{
    for (const deviceChildRow &row : deviceChildTable()) {
        for (const QString &cmd : row.commands) {
            SCOPED_TRACE(cmd.toStdString());
            log.clear();
            QVariantMap map;
            EXPECT_TRUE(root->get(cmd, map));
            // Each command reaches exactly one child, with one logged call.
            EXPECT_EQ(log, QStringList({QLatin1String(row.name) + " get " + cmd}));
        }
    }
}

TEST_F(DeviceChildTable, everySavedChildIsSavedCheckedAndLoadedInTableOrder)
{
    QDomDocument document;
    QDomElement top = document.createElement("marshaller");
    document.appendChild(top);
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    EXPECT_EQ(log, calls(savedNames(), "save cmd_SaveProject"));
    QStringList tags;
    for (QDomElement e = top.firstChildElement("device").firstChildElement(); !e.isNull();
         e = e.nextSiblingElement())
        tags.append(e.tagName());
    QStringList elements;
    for (const QString &name : savedNames())
        elements.append(name == "player" ? QStringLiteral("vMemMp3Player")
                                         : recordingChildFactory::elementOf(name));
    EXPECT_EQ(tags, elements);

    log.clear();
    ASSERT_TRUE(load());
    // Every saved child is checked before any is loaded, and the load runs only once all checks
    // pass.
    EXPECT_EQ(checks, calls(savedNames(), "check cmd_LoadProject"));
    EXPECT_EQ(log,
        QStringList({"mems clearMems", "mems buildMems"})
            + calls(savedNames(), "load cmd_LoadProject"));
}

// A child outside the project file takes no part in a load: whatever it
// would say of its own files, the project loads.
TEST_F(DeviceChildTable, anUnsavedChildTakesNoPartInTheLoad)
{
    for (const QString &name : unsavedNames()) {
        SCOPED_TRACE(name.toStdString());
        // Both steps are refused, yet neither is asked, so the log matches a load with no
        // refusals.
        refusedOf(name) = {"check cmd_LoadProject", "load cmd_LoadProject"};
        log.clear();
        EXPECT_TRUE(load());
        EXPECT_EQ(log,
            QStringList({"mems clearMems", "mems buildMems"})
                + calls(savedNames(), "load cmd_LoadProject"));
        refusedOf(name).clear();
    }
}

// A saved child that refuses stops the walk at itself: a refused save or load
// reaches no later child, a refused check changes nothing at all. The scene
// table and the library lists are the exception: their load fails when they
// leave out an entry, and the children after them still load, so no part of
// the previous project stays beside the new one. Either way the previous
// model is gone once the check has passed.
TEST_F(DeviceChildTable, aRefusingChildStopsTheWalkAtItself)
{
    const QStringList saved = savedNames();
    for (qsizetype i = 0; i < saved.size(); ++i) {
        const QString name = saved.at(i);
        // Both the save list and the load list index past the player, so i stays the refusing
        // child's position in saved.
        if (name == "player")
            continue; // the player library answers every project step
        SCOPED_TRACE(name.toStdString());
        QSet<QString> &refused = refusedOf(name);

        refused = {"save cmd_SaveProject"};
        log.clear();
        QDomDocument document;
        QDomElement top = document.createElement("marshaller");
        document.appendChild(top);
        EXPECT_FALSE(root->saveProject("cmd_SaveProject", top));
        // For gpiIns at index 3 this is mems, player, scenes, gpiIns: the walk stops at the
        // refusing child.
        EXPECT_EQ(log, calls(saved.mid(0, i + 1), "save cmd_SaveProject"));

        refused = {"check cmd_LoadProject"};
        log.clear();
        checks.clear();
        bool replaced = true;
        EXPECT_FALSE(load(&replaced));
        EXPECT_EQ(checks, calls(saved.mid(0, i + 1), "check cmd_LoadProject"));
        // A refused check leaves the model untouched, so nothing is logged and replaced is false.
        EXPECT_TRUE(log.isEmpty());
        EXPECT_FALSE(replaced);

        refused = {"load cmd_LoadProject"};
        log.clear();
        replaced = false;
        EXPECT_FALSE(load(&replaced));
        EXPECT_EQ(log,
            QStringList({"mems clearMems", "mems buildMems"})
                + calls(
                    leavesOutEntries(name) ? saved : saved.mid(0, i + 1), "load cmd_LoadProject"));
        EXPECT_TRUE(replaced);
        refused.clear();
    }
}

TEST(DeviceChildDeletion, deletesEveryChildItMadeOnce)
{
    int destroyed = 0;
    recordingChildFactory factory;
    factory.destroyed = &destroyed;
    {
        device root(deviceMap(), factory, nullptr);
        ASSERT_TRUE(root.isBuilt());
    }
    EXPECT_EQ(destroyed, deviceChildTable().size() + 1); // with the player library
}

// The memories go after the children made later; one that asks the root for
// a later child's command on its way out gets a refusal, not a deleted node.
TEST(DeviceChildDeletion, aChildGoingAwayReachesNoDeletedSibling)
{
    class callingBack : public recordingMemories
    {
    public:
        using recordingMemories::recordingMemories;
        // Runs while the root is deleting its children, after those made after the memories are
        // gone.
        ~callingBack() override
        {
            QVariantMap map;
            *answered = static_cast<device *>(owner())->get("cmd_ScnInfo", map);
        }
        bool *answered = nullptr;
    };
    struct callingBackFactory : recordingChildFactory
    {
        deviceMemories *createMemories(const deviceChildContext &context) const override
        {
            auto *memories = new callingBack(context.owner, log, "mems");
            memories->answered = answered;
            return memories;
        }
        bool *answered = nullptr;
    } factory;
    bool answered = true;
    factory.answered = &answered;
    {
        device root(deviceMap(), factory, nullptr);
        ASSERT_TRUE(root.isBuilt());
    }
    // The root refuses the call instead of routing it to the deleted scene table.
    EXPECT_FALSE(answered);
}

} // namespace
