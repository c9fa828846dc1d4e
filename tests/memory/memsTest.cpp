/*
 * Tests of the memory collection mems. It is built from a device descriptor with a base folder, a
 * device id, the descriptor folder, an observer and a parent item. The sink parent records every
 * notification that rises to it. The fixtures build the collection from the sample descriptor or
 * from small descriptors written into the temporary directory. The tests cover requests routed by
 * their "mem" key, broadcasts that stop at the first memory that refuses, and binding and
 * unbinding units on free external memories, with their folders, announcements and saved state.
 * They also cover the check that predicts whether a project's units would bind, and the project
 * element the collection writes.
 */
#include "mems.h"
#include "descContainer.h"
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "memSupport.h"
#include "messageLog.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <list>

namespace {

const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
// Device id; the device's memory folders are made under base/DEV.
const QString devUID = QStringLiteral("DEV");
// Unit ids are braced uuids; a unit's folder lies directly under base, beside the device folder.
const QString unitA = QStringLiteral("{AAAAAAAA-0000-0000-0000-000000000001}");
const QString unitB = QStringLiteral("{BBBBBBBB-0000-0000-0000-000000000002}");

// The device root as the collection sees it: it keeps what rises to it.
class sink : public basedItem
{
public:
    // Records name, list and origin in three parallel lists, where index i of each belongs to the
    // i-th notification, and accepts every notification.
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin) override
    {
        names.append(name);
        lists.append(list);
        origins.append(origin);
        return true;
    }
    void clear()
    {
        names.clear();
        lists.clear();
        origins.clear();
    }
    QStringList names;
    QList<QList<QVariantMap>> lists;
    QList<basedItem *> origins;
};

// Permission bits of path without following a link, e.g. 0700 for a folder only its owner can use;
// -1 when lstat fails.
int modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class memsTest : public ::testing::Test
{
protected:
    // The base folder is made up front, and the unit descriptor is loaded for every test; the
    // sample descriptor is loaded only when make needs it.
    void SetUp() override
    {
        base = dir.filePath("base");
        ASSERT_TRUE(createFolderPath(base));
        ASSERT_TRUE(unit.load(editorDir + "/RV3P.dev"));
    }

    // The collection built from `descriptor` (the sample device when null).
    void make(deviceDescriptor *descriptor = nullptr)
    {
        if (!descriptor) {
            ASSERT_TRUE(sample.load(editorDir + "/QAD2470.dev"));
            descriptor = &sample;
        }
        // The collection gets observer as its observer and top as its parent, so top sees whatever
        // the collection sends up.
        collection = std::make_unique<mems>(descriptor, base, devUID, editorDir, &observer, &top);
    }

    // A complete bind request for unit uid. ioDevAddr is added only when an address is given;
    // otherwise the collection picks the memory. descItem carries the descriptor as a variant, the
    // unit descriptor unless another one is given.
    QVariantMap unitRequest(const QString &uid, const QString &address = QString(),
        deviceDescriptor *descriptor = nullptr)
    {
        QVariantMap map{{"ioDevDevice", uid}, {"ioDevModel", "RV3P"}, {"extFileFolder", editorDir},
            {"ioDevVenue", "Hall"},
            {"descItem", descriptorToVariant(descriptor ? descriptor : &unit)}};
        if (!address.isEmpty())
            map.insert("ioDevAddr", address);
        return map;
    }
    bool bind(QVariantMap request) { return collection->add("cmd_IODev", request); }
    bool unbind(const QString &uid)
    {
        // The unbind request carries neither the descriptor folder nor a descriptor.
        QVariantMap request{{"ioDevDevice", uid}, {"ioDevModel", "RV3P"}, {"ioDevVenue", "Hall"}};
        return collection->remove("cmd_IODev", request);
    }

    QVariantMap attributes(const QString &key)
    {
        QVariantMap map{{"mem", key}};
        // An empty map marks a failed get.
        return collection->get("cmd_Mem", map) ? map : QVariantMap();
    }
    int componentCount(const QString &key)
    {
        QVariantMap keys{{"mem", key}};
        QList<QVariantMap> list;
        // A failed list gives -1, so 0 means a memory that answers with no components.
        return collection->getList("cmd_Cpt", keys, list) ? int(list.size()) : -1;
    }
    // Empty when the memory has no wkFolder attribute.
    QString folderOf(const QString &key) { return attributes(key).value("wkFolder").toString(); }

    // Gain of input channel 1 of an RV3P in memory `key`.
    QVariantMap unitGain(const QString &key)
    {
        return {{"mem", key}, {"cpt", 1}, {"elm", 0}, {"xPos", 0}, {"yPos", 0}, {"prmNo", 0},
            {"index", 0}};
    }
    int value(QVariantMap address)
    {
        address.insert("flags", 16);
        // -99999 marks a failed read, far from any value the tests write.
        return collection->get("cmd_Prm", address) ? address.value("val").toInt() : -99999;
    }
    bool write(QVariantMap address, int val)
    {
        address.insert("val", val);
        return collection->set("cmd_Prm", address);
    }

    QTemporaryDir dir;
    QString base;
    deviceDescriptor sample;
    deviceDescriptor unit;
    recordingObserver observer;
    sink top;
    std::unique_ptr<mems> collection;
};

// Three memories that store scenes, each with one component.
class threeMemories : public memsTest
{
protected:
    void SetUp() override
    {
        memsTest::SetUp();
        // Every memory gets the same single component; the template is filled with ids 0, 1 and 2,
        // and the device has three scenes.
        const QString mem = QStringLiteral(
            R"(<Mem id="%1" storage="scn" type="internal" initialize="">
                 <Cpt file="QAD2470" uid="1" cpt="QAD2470 Setting" name="Device"/></Mem>)");
        const QString xml = QStringLiteral("<DeviceDescriptor><Dev _model=\"T\"><Mems>%1%2%3</Mems>"
                                           "<Scns num=\"3\"/></Dev></DeviceDescriptor>")
                                .arg(mem.arg(0), mem.arg(1), mem.arg(2));
        const QString path = dir.filePath("T.dev");
        ASSERT_TRUE(writeFile(path, xml.toUtf8()));
        ASSERT_TRUE(three.load(path));
        make(&three);
    }

    // Memory `key` loses its folder, so its scene commands fail.
    void withoutFolder(const QString &key)
    {
        // An empty wkFolder leaves the memory without a folder, so its scene commands fail.
        QVariantMap map{{"mem", key}, {"wkFolder", QString()}};
        ASSERT_TRUE(collection->set("cmd_WkFolder", map));
    }
    QString presetOf(const QString &key, int scnNo)
    {
        QVariantMap map{{"mem", key}, {"scnNo", scnNo}};
        // "failed" marks a failed get, unlike the empty name of an unused scene.
        return collection->get("cmd_ScnPstName", map) ? map.value("name").toString() : "failed";
    }

    deviceDescriptor three;
};

} // namespace

TEST_F(memsTest, buildsTheMemoriesAndGivesEachButTheFreeExternalOneItsFolder)
{
    make();
    QVariantMap keys;
    QList<QVariantMap> list;
    ASSERT_TRUE(collection->getList("cmd_Mem", keys, list));
    // The sample descriptor yields memories 0, 1024 and 512 in this order; 512 is the external
    // one.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].value("mem").toString(), "0");
    EXPECT_EQ(list[1].value("mem").toString(), "1024");
    EXPECT_EQ(list[2].value("mem").toString(), "512");
    EXPECT_EQ(list[2].value("type").toString(), "external");

    // Each folder is base/devUID/key. The external memory gets no folder until a unit is bound,
    // and no folder is made for it.
    EXPECT_EQ(list[0].value("wkFolder").toString(), base + "/DEV/0");
    EXPECT_EQ(list[1].value("wkFolder").toString(), base + "/DEV/1024");
    EXPECT_FALSE(list[2].contains("wkFolder"));
    EXPECT_TRUE(QFileInfo(base + "/DEV/0").isDir());
    EXPECT_FALSE(QFileInfo::exists(base + "/DEV/512"));

    // The same answers through the collection's other base.
    basedMap &asMap = *collection;
    QVariantMap viaMap{{"mem", "1024"}};
    ASSERT_TRUE(asMap.childGet("cmd_Mem", viaMap));
    EXPECT_EQ(viaMap, list[1]);
}

TEST_F(memsTest, aFailedBuildIsLoggedAndLeavesWhatWasBuilt)
{
    // A scene memory in a descriptor with no Scns element; the build is expected to log an error.
    deviceDescriptor noScenes;
    const QString path = dir.filePath("N.dev");
    ASSERT_TRUE(writeFile(path,
        "<DeviceDescriptor><Dev _model=\"N\"><Mems><Mem id=\"0\" "
        "storage=\"scn\" type=\"internal\"/></Mems></Dev></DeviceDescriptor>"));
    ASSERT_TRUE(noScenes.load(path));
    {
        messageLog messages;
        make(&noScenes);
        EXPECT_TRUE(messages.contains("mems::mems() read descriptor error"));
    }
    QVariantMap keys;
    QList<QVariantMap> list;
    EXPECT_TRUE(collection->getList("cmd_Mem", keys, list));
    // The failed build leaves no memories, yet the list request still succeeds.
    EXPECT_TRUE(list.isEmpty());
    // buildMems without a descriptor fails.
    EXPECT_FALSE(collection->buildMems(nullptr, devUID, editorDir, &observer));

    // A project load empties the collection and builds it again.
    ASSERT_TRUE(sample.load(editorDir + "/QAD2470.dev"));
    // Building again from the sample gives its three memories; clearMems then removes them, so
    // memory 0 no longer answers.
    EXPECT_TRUE(collection->buildMems(&sample, devUID, editorDir, &observer));
    ASSERT_TRUE(collection->getList("cmd_Mem", keys, list));
    EXPECT_EQ(list.size(), 3);
    EXPECT_TRUE(collection->clearMems());
    EXPECT_EQ(attributes("0"), QVariantMap());
}

TEST_F(memsTest, aRequestGoesToTheMemoryItsMemNames)
{
    make();
    const QVariantMap ratio0{{"mem", "0"}, {"cpt", qad::compressor}, {"elm", 0}, {"xPos", 0},
        {"yPos", 0}, {"prmNo", 1}, {"index", 0}};
    EXPECT_TRUE(write(ratio0, 90));
    EXPECT_EQ(value(ratio0), 90);
    ASSERT_FALSE(observer.records("cmd_Prm").isEmpty());
    // The observer sees the request, carrying its mem key.
    EXPECT_EQ(observer.records("cmd_Prm").last().value("mem").toString(), "0");

    QVariantMap elsewhere = ratio0;
    elsewhere.insert("mem", "7");
    // An unknown key 7, or no mem key at all, fails, and nothing rises to the parent.
    EXPECT_FALSE(write(elsewhere, 90));
    QVariantMap nowhere = ratio0;
    nowhere.remove("mem");
    EXPECT_FALSE(write(nowhere, 90));
    EXPECT_TRUE(top.names.isEmpty());
}

TEST_F(threeMemories, aSceneStoreStopsAtTheFirstMemoryThatRefuses)
{
    // Memory 1 has no folder. The store gives scene 0 of memory 0 a braced uuid, fails at memory 1
    // and never reaches memory 2, whose scene stays unnamed and whose folder stays empty.
    withoutFolder("1");
    QVariantMap store{{"scnNo", 0}};
    EXPECT_FALSE(collection->set("cmd_ScnStore", store));
    EXPECT_TRUE(isBracedUuid(presetOf("0", 0)));
    EXPECT_EQ(presetOf("2", 0), "");
    EXPECT_FALSE(filesIn(base + "/DEV/0").isEmpty());
    EXPECT_TRUE(filesIn(base + "/DEV/2").isEmpty());

    // A broadcast get stops the same way.
    QVariantMap partial{{"scnNo", 0}};
    // The broadcast get of cmd_IsPartial fails at memory 1 likewise.
    EXPECT_FALSE(collection->get("cmd_IsPartial", partial));
}

TEST_F(threeMemories, everyMemoryStoresWhenNoneRefuses)
{
    QVariantMap store{{"scnNo", 2}};
    // With every folder in place, each of the three memories names scene 2 with a uuid.
    ASSERT_TRUE(collection->set("cmd_ScnStore", store));
    for (const char *key : {"0", "1", "2"})
        EXPECT_TRUE(isBracedUuid(presetOf(key, 2))) << key;
}

TEST_F(threeMemories, onlyTheWorkingFilterApplySaysThatAScenesFilterChanged)
{
    struct row
    {
        const char *cmd;
        bool refusing;
        bool result;
        bool announced;
    };
    // cmd_WkPartial announces ntf_SetPartial whether it succeeds or not; cmd_ScnPartial never
    // announces. Both fail once memory 1 has no folder.
    const row rows[] = {
        {"cmd_WkPartial", false, true, true},
        {"cmd_ScnPartial", false, true, false},
        {"cmd_WkPartial", true, false, true},
        {"cmd_ScnPartial", true, false, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.cmd) + (r.refusing ? " refused" : ""));
        // Memory 1 stays without a folder for the rows that follow, which is why the refusing rows
        // come last.
        if (r.refusing)
            withoutFolder("1");
        top.clear();
        QVariantMap keys{{"scnNo", 2}};
        QList<QVariantMap> list;
        EXPECT_EQ(collection->setList(r.cmd, keys, list), r.result);
        if (!r.announced) {
            EXPECT_TRUE(top.names.isEmpty());
            continue;
        }
        // Exactly one notification, naming scene 2 and coming from the collection itself.
        ASSERT_EQ(top.names, QStringList({"ntf_SetPartial"}));
        ASSERT_EQ(top.lists[0].size(), 1);
        EXPECT_EQ(top.lists[0][0].value("scnNo").toUInt(), 2u);
        EXPECT_EQ(top.origins[0], collection.get());
    }

    // No "scnNo" announces scene 0.
    top.clear();
    QVariantMap none;
    QList<QVariantMap> list;
    // The result is ignored; only the announcement is checked.
    collection->setList("cmd_WkPartial", none, list);
    ASSERT_EQ(top.lists.size(), 1);
    EXPECT_EQ(top.lists[0][0].value("scnNo").toUInt(), 0u);
}

TEST_F(memsTest, bindingAUnitGivesItTheFreeExternalMemoryAndAnnouncesIt)
{
    make();
    // Binding announces the memory first and then its channels.
    ASSERT_TRUE(bind(unitRequest(unitA)));
    ASSERT_EQ(top.names, QStringList({"ntf_AddIOMem", "ntf_AddIOCh"}));
    // The memory announcement carries venue, id, model and the chosen address 512.
    EXPECT_EQ(top.lists[0],
        QList<QVariantMap>({{{"ioDevVenue", "Hall"}, {"ioDevDevice", unitA}, {"ioDevModel", "RV3P"},
            {"ioDevAddr", "512"}}}));
    const QVariantMap channel{
        {"ioDevVenue", "Hall"}, {"ioDevDevice", unitA}, {"ioDevModel", "RV3P"}, {"chNo", 0}};
    QVariantMap first = channel;
    // Each channel address is memory/component number, e.g. "512/1" for the first component,
    // together with the component's name.
    first.insert({{"name", "In 1-3"}, {"ioDevAddr", "512/1"}});
    QVariantMap second = channel;
    second.insert({{"name", "Panel"}, {"ioDevAddr", "512/2"}});
    EXPECT_EQ(top.lists[1], QList<QVariantMap>({first, second}));

    EXPECT_EQ(componentCount("512"), 2);
    const QString unitFolder = base + "/" + unitA;
    // The unit's memory folder is base/unitId/512, and both levels are made with mode 0700.
    EXPECT_EQ(folderOf("512"), unitFolder + "/512");
    EXPECT_EQ(modeOf(unitFolder), 0700);
    EXPECT_EQ(modeOf(unitFolder + "/512"), 0700);

    QVariantMap info{{"ioDevDevice", unitA}};
    // cmd_IODev answers the unit's model, its memory key and a 100-entry scene list; the list form
    // of the command holds the same map.
    ASSERT_TRUE(collection->get("cmd_IODev", info));
    EXPECT_EQ(info.value("ioDevModel").toString(), "RV3P");
    EXPECT_EQ(info.value("mem").toString(), "512");
    EXPECT_EQ(info.value("scnList").toStringList().size(), 100);
    QVariantMap keys;
    QList<QVariantMap> units;
    ASSERT_TRUE(collection->getList("cmd_IODev", keys, units));
    ASSERT_EQ(units.size(), 1);
    EXPECT_EQ(units[0], info);

    QVariantMap unknown{{"ioDevDevice", unitB}};
    // An unbound unit is unknown to cmd_IODev.
    EXPECT_FALSE(collection->get("cmd_IODev", unknown));
}

TEST_F(memsTest, unbindingSavesTheUnitsStateAndFreesTheMemory)
{
    make();
    ASSERT_TRUE(bind(unitRequest(unitA)));
    // Writes 1200 so that the saved state can be checked after binding again.
    ASSERT_TRUE(write(unitGain("512"), 1200));
    top.clear();

    ASSERT_TRUE(unbind(unitA));
    // Unbinding announces the channels first and then the memory, the reverse of the binding
    // order.
    ASSERT_EQ(top.names, QStringList({"ntf_DelIOCh", "ntf_DelIOMem"}));
    const QVariantMap named{{"ioDevVenue", "Hall"}, {"ioDevDevice", unitA}, {"ioDevModel", "RV3P"}};
    QVariantMap first = named;
    first.insert("ioDevAddr", "512/1");
    QVariantMap second = named;
    second.insert("ioDevAddr", "512/2");
    QVariantMap memory = named;
    memory.insert("ioDevAddr", "512");
    EXPECT_EQ(top.lists[0], QList<QVariantMap>({first, second}));
    EXPECT_EQ(top.lists[1], QList<QVariantMap>({memory}));

    // The memory is free again, with no components and no folder, while the unit's folder keeps
    // its current state and scene table.
    EXPECT_EQ(componentCount("512"), 0);
    EXPECT_EQ(folderOf("512"), "");
    EXPECT_EQ(filesIn(base + "/" + unitA + "/512"),
        QStringList({"cur_exbit.pst", "cur_preset.pst", "sceneTable.xml"}));
    // A second unbind of the same unit fails, and the unit is no longer known.
    EXPECT_FALSE(unbind(unitA));
    QVariantMap info{{"ioDevDevice", unitA}};
    EXPECT_FALSE(collection->get("cmd_IODev", info));

    // Bound again, the unit finds its state in its folder.
    ASSERT_TRUE(bind(unitRequest(unitA)));
    EXPECT_EQ(value(unitGain("512")), 1200);
}

TEST_F(memsTest, aUnitIsRefusedWithoutAFreeExternalMemoryOrAPlainName)
{
    make();
    ASSERT_TRUE(bind(unitRequest(unitA)));
    top.names.clear();

    const struct
    {
        const char *why;
        QVariantMap request;
    } rows[] = {
        {"occupied memory", unitRequest(unitB, "512")},
        {"no free memory left", unitRequest(unitB)},
        {"internal memory", unitRequest(unitB, "0")},
        {"unknown memory", unitRequest(unitB, "7")},
        {"unit names a parent folder", unitRequest("..")},
        {"unit holds a separator", unitRequest("a/b")},
        {"unit holds a colon", unitRequest("c:")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_FALSE(bind(row.request));
    }
    // No refused bind announces anything, changes either memory or makes a folder for B; memory 0
    // keeps its own components.
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_GT(componentCount("0"), 2);
    EXPECT_EQ(componentCount("512"), 2);
    EXPECT_FALSE(QFileInfo::exists(base + "/" + unitB));

    // Once the unit is gone, another one may take its memory by address.
    ASSERT_TRUE(unbind(unitA));
    // Once A is gone, its memory can be named directly.
    EXPECT_TRUE(bind(unitRequest(unitB, "512")));
}

// Bound twice, a unit would leave its first memory with components that no
// removal reaches.
TEST_F(memsTest, aUnitIsBoundOnlyOnce)
{
    // Two free external memories, so a second bind of A would still find one free.
    deviceDescriptor twoExternal;
    const QString path = dir.filePath("E.dev");
    ASSERT_TRUE(writeFile(path,
        "<DeviceDescriptor><Dev _model=\"E\"><Mems>"
        "<Mem id=\"512\" storage=\"scn\" type=\"external\"/>"
        "<Mem id=\"513\" storage=\"scn\" type=\"external\"/>"
        "</Mems><Scns num=\"3\"/></Dev></DeviceDescriptor>"));
    ASSERT_TRUE(twoExternal.load(path));
    make(&twoExternal);
    ASSERT_TRUE(bind(unitRequest(unitA)));
    top.names.clear();
    // A is refused both when the collection picks the memory and when 513 is named; 513 stays
    // empty until B binds to it.
    EXPECT_FALSE(bind(unitRequest(unitA)));
    EXPECT_FALSE(bind(unitRequest(unitA, "513")));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_EQ(componentCount("513"), 0);
    EXPECT_TRUE(bind(unitRequest(unitB)));
    EXPECT_EQ(componentCount("513"), 2);
}

TEST_F(memsTest, aUnitRequestMissingAPartIsRefused)
{
    make();
    // Each required field is removed in turn; a model that holds a path part is refused as well.
    for (const char *key : {"ioDevDevice", "ioDevModel", "extFileFolder", "descItem"}) {
        SCOPED_TRACE(key);
        QVariantMap request = unitRequest(unitA);
        request.remove(key);
        EXPECT_FALSE(bind(request));
    }
    QVariantMap badModel = unitRequest(unitA);
    badModel.insert("ioDevModel", "../RV3P");
    EXPECT_FALSE(bind(badModel));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_EQ(componentCount("512"), 0);
}

// The unit folder lies outside the device folder; one that is a link leads
// elsewhere and is never used.
TEST_F(memsTest, aUnitFolderThatIsALinkIsRefusedAndTheMemoryStaysFree)
{
    make();
    const QString elsewhere = dir.filePath("elsewhere");
    ASSERT_TRUE(createFolderPath(elsewhere));
    // The unit's folder exists as a link to another folder.
    ASSERT_TRUE(QFile::link(elsewhere, base + "/" + unitA));
    messageLog messages;
    EXPECT_FALSE(bind(unitRequest(unitA)));
    EXPECT_TRUE(messages.contains("mems::bindIoUnit() unit folder refused"));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_EQ(componentCount("512"), 0);
    EXPECT_EQ(folderOf("512"), "");
    // Nothing is written into the folder the link points to.
    EXPECT_EQ(filesIn(elsewhere), QStringList());

    // The memory is still there for a unit whose folder is sound.
    EXPECT_TRUE(bind(unitRequest(unitB)));
}

// The id of the unit's memory becomes a folder name too.
TEST_F(memsTest, aUnitMemoryIdThatIsNoPlainNameIsRefused)
{
    make();
    deviceDescriptor crafted;
    const QString path = dir.filePath("X.dev");
    // The external memory of this unit descriptor has the id "..", which would become a folder
    // name.
    ASSERT_TRUE(writeFile(path,
        "<DeviceDescriptor><Dev _model=\"X\"><Mems>"
        "<Mem id=\"..\" storage=\"scn\" type=\"external\">"
        "<Cpt file=\"RV3P\" uid=\"1\" cpt=\"RV3P Input\" name=\"In\"/></Mem>"
        "</Mems></Dev></DeviceDescriptor>"));
    ASSERT_TRUE(crafted.load(path));
    messageLog messages;
    EXPECT_FALSE(bind(unitRequest(unitA, QString(), &crafted)));
    EXPECT_TRUE(messages.contains("mems::bindIoUnit() invalid unit memory id"));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_EQ(componentCount("512"), 0);
    // No folder is made for the unit.
    EXPECT_FALSE(QFileInfo::exists(base + "/" + unitA));
}

TEST_F(memsTest, aUnitWithoutExternalComponentsBindsSilentlyAndCannotBeRemoved)
{
    make();
    deviceDescriptor bare;
    ASSERT_TRUE(bare.load(editorDir + "/QAD2470.dev"));
    // The sample descriptor as a unit has no external components. The bind succeeds without
    // announcements, and the memory gets the unit folder with a trailing slash but no components.
    // The unit is then not listed, so unbinding it fails.
    ASSERT_TRUE(bind(unitRequest(unitA, QString(), &bare)));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_EQ(folderOf("512"), base + "/" + unitA + "/");
    EXPECT_EQ(componentCount("512"), 0);
    QVariantMap keys;
    QList<QVariantMap> units;
    ASSERT_TRUE(collection->getList("cmd_IODev", keys, units));
    EXPECT_TRUE(units.isEmpty());
    EXPECT_FALSE(unbind(unitA));
}

// Before a project load empties the collection, it is asked whether the
// rebuilt memories would take the project's units; its answer is what binding
// them in turn then does.
TEST_F(memsTest, theUnitCheckAnswersAsBindingTheUnitsInTurnDoes)
{
    std::list<deviceDescriptor> crafted;
    // Writes a one-off unit descriptor with the given memories and one GlobalSafes mark, keeps it
    // in crafted and returns its address. std::list leaves earlier elements in place as more are
    // added, so the pointers already returned stay valid.
    const auto described = [&](const QString &name, const QString &mems,
                               const QString &safe = "512/1") -> deviceDescriptor * {
        const QString path = dir.filePath(name + ".dev");
        EXPECT_TRUE(writeFile(path,
            QStringLiteral("<DeviceDescriptor><Dev _model=\"%1\"><Mems>%2</Mems>"
                           "<GlobalSafes><Safe address=\"%3\" type=\"cpt\"/></GlobalSafes>"
                           "</Dev></DeviceDescriptor>")
                .arg(name, mems, safe)
                .toUtf8()));
        crafted.emplace_back();
        EXPECT_TRUE(crafted.back().load(path));
        return &crafted.back();
    };
    // Arguments are the memory id, the database file, the component uid and the component kind.
    const QString external
        = R"(<Mem id="%1" type="external"><Cpt file="%2" uid="%3" cpt="%4"/></Mem>)";
    deviceDescriptor *missingKind
        = described("K", external.arg("512", "RV3P", "1", "RV3P Nothing"));
    deviceDescriptor *unshipped = described("D", external.arg("512", "Other", "1", "RV3P Input"));
    deviceDescriptor *badUid = described("U", external.arg("512", "RV3P", "x", "RV3P Input"));
    deviceDescriptor *folderId = described("F", external.arg("a:b", "RV3P", "1", "RV3P Input"));
    // The mark belongs to no memory of the unit, but is read all the same.
    deviceDescriptor *badSafe = described("S", external.arg("512", "RV3P", "1", "RV3P Input"), "9");
    deviceDescriptor bare;
    ASSERT_TRUE(bare.load(editorDir + "/QAD2470.dev"));

    struct entry
    {
        deviceDescriptor *descriptor;
        QString address;
    };
    struct row
    {
        const char *name;
        QList<entry> units;
        bool bindable;
    };
    // Each row lists units with their requested address, where empty means any free memory, and
    // whether the whole list can be bound.
    const row rows[] = {
        {"the external memory by address", {{&unit, "512"}}, true},
        {"any free memory", {{&unit, ""}}, true},
        {"no unit", {}, true},
        {"an internal memory", {{&unit, "0"}}, false},
        {"a memory the device lacks", {{&unit, "7"}}, false},
        {"two units on one memory", {{&unit, "512"}, {&unit, "512"}}, false},
        {"a second unit with no memory left", {{&unit, ""}, {&unit, ""}}, false},
        {"a unit without components leaves the memory free", {{&bare, "512"}, {&unit, "512"}},
            true},
        {"a component kind its database lacks", {{missingKind, ""}}, false},
        {"a database this system does not ship", {{unshipped, ""}}, false},
        {"a component number that is none", {{badUid, ""}}, false},
        {"a unit memory id that names no folder", {{folderId, ""}}, false},
        {"a safe mark that is no address", {{badSafe, ""}}, false},
    };
    const QStringList uids{unitA, unitB};
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row gets a newly built collection; reset destroys the old one before the new one is
        // made over the same folders.
        collection.reset();
        ASSERT_NO_FATAL_FAILURE(make());
        QList<deviceUnitBinding> units;
        for (const entry &e : r.units)
            units.append({e.descriptor, e.address});
        // The check is given the sample descriptor, which make also builds from.
        EXPECT_EQ(collection->canBindUnits(sample, units), r.bindable);
        // The check binds nothing.
        EXPECT_EQ(componentCount("512"), 0);
        EXPECT_TRUE(top.names.isEmpty());

        bool bound = true;
        for (int i = 0; i < r.units.size() && bound; ++i)
            bound = bind(unitRequest(uids.value(i), r.units[i].address, r.units[i].descriptor));
        EXPECT_EQ(bound, r.bindable);
        top.clear();
    }
}

TEST_F(memsTest, theProjectNamesEveryUnitAndEveryMemorySavesItsFolder)
{
    make();
    ASSERT_TRUE(bind(unitRequest(unitA)));
    QDomDocument document;
    QDomElement device = document.createElement("device");
    document.appendChild(device);
    ASSERT_TRUE(collection->saveProject("cmd_SaveProject", device));

    const QDomElement element = device.firstChildElement("mems");
    ASSERT_FALSE(element.isNull());
    // The collection writes only the mems element under device.
    EXPECT_TRUE(element.nextSiblingElement().isNull());
    const QDomNodeList units = element.elementsByTagName("ioDev");
    ASSERT_EQ(units.size(), 1);
    const QDomElement ioDev = units.item(0).toElement();
    EXPECT_EQ(ioDev.attribute("ioDevDevice"), unitA);
    EXPECT_EQ(ioDev.attribute("ioDevModel"), "RV3P");
    EXPECT_EQ(ioDev.attribute("ioDevAddr"), "512");
    // ioDev carries exactly the id, the model and the address.
    EXPECT_EQ(ioDev.attributes().size(), 3);
    // Saving also writes each memory's current preset, and the device memory's scene table, into
    // its folder; the unit's memory is included.
    EXPECT_TRUE(filesIn(base + "/DEV/0").contains("cur_preset.pst"));
    EXPECT_TRUE(filesIn(base + "/DEV/0").contains("sceneTable.xml"));
    EXPECT_TRUE(filesIn(base + "/" + unitA + "/512").contains("cur_preset.pst"));

    // Other save commands leave the element alone.
    QDomElement other = document.createElement("device");
    // Any other command succeeds and writes nothing.
    ASSERT_TRUE(collection->saveProject("cmd_Other", other));
    EXPECT_TRUE(other.firstChildElement("mems").isNull());
}
