/*
 * Tests of the single memory node mem, built by makeMemory over a recording engine, so each test
 * can check both what mem answers and what it sent to the engine. The fixture gives the memory a
 * working folder inside a temporary directory and then clears the recorded calls, so each test
 * starts from a fresh folder and sees only its own traffic. The tests cover the construction
 * request, behaviour without an engine, pass-through of other commands, folder assignment, saving
 * and restoring the current state, project save and load through sceneTable.xml, and notification
 * of the owner.
 */
#include "fileHelpers.h"
#include "memSupport.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QTemporaryDir>

namespace {

class memTest : public ::testing::Test
{
protected:
    // The folder does not exist yet; assigning it through cmd_WkFolder is expected to create it,
    // which the folder test checks.
    void SetUp() override
    {
        memory = makeMemory(sceneMemoryAttributes(3), engine);
        ASSERT_TRUE(memory);
        folder = dir.filePath("base/dev/0");
        QVariantMap assign{{"wkFolder", folder}};
        ASSERT_TRUE(memory->set("cmd_WkFolder", assign));
        // Drops the construction and folder-assignment calls, so tests compare only the calls they
        // cause.
        engine->calls.clear();
    }

    // Calls a member of mem through a member pointer so the map can be written inline. The map is
    // taken by value, so whatever the memory writes into it is lost to the caller.
    bool call(
        bool (mem::*op)(const QString &, QVariantMap &), const QString &cmd, QVariantMap map = {})
    {
        return (memory.get()->*op)(cmd, map);
    }
    // Scene ids by scene number, with an empty string for an unused scene, e.g. {"", "A", ""}; a
    // failed get gives an empty list instead.
    QStringList ids()
    {
        QVariantMap map;
        return memory->get("cmd_ScnPstList", map) ? map.value("scnList").toStringList()
                                                  : QStringList();
    }
    // The element is never attached to the document; the tests only look at what appears in the
    // folder.
    bool saveProject()
    {
        QDomDocument document;
        QDomElement parent = document.createElement("device");
        return memory->saveProject("cmd_SaveProject", parent);
    }
    // A null element is passed, so the state the tests expect back has to come from the folder.
    bool loadProject() { return memory->loadProject("cmd_LoadProject", QDomElement()); }

    QTemporaryDir dir;
    QString folder;
    // Filled in by makeMemory during SetUp.
    recordingEngine *engine = nullptr;
    std::unique_ptr<mem> memory;
};

} // namespace

// Each row pairs attributes with the expected modify flag and the expected cmd_Mem answer. The
// scene memory sends modify true and answers all its attributes; the setting memory sends false,
// and its answer lacks sceneNum.
TEST(memNode, constructionTellsTheEngineWhetherItEditsScenes)
{
    const struct
    {
        QVariantMap attributes;
        bool modify;
        QVariantMap expected;
    } rows[] = {
        {sceneMemoryAttributes(3), true, sceneMemoryAttributes(3)},
        {{{"mem", "1024"}, {"storage", "setting"}, {"type", "internal"}, {"sceneNum", "3"}}, false,
            {{"mem", "1024"}, {"storage", "setting"}, {"type", "internal"}}},
    };
    for (const auto &row : rows) {
        recordingEngine *engine = nullptr;
        std::unique_ptr<mem> memory = makeMemory(row.attributes, engine);
        ASSERT_TRUE(memory);
        // Construction sends exactly one request, the set of cmd_EditPrms.
        ASSERT_EQ(engine->commands(), QStringList({"set cmd_EditPrms"}));
        EXPECT_EQ(engine->calls.at(0).map.value("modify"), QVariant(row.modify));
        // get "cmd_Mem" answers exactly the attributes.
        QVariantMap map{{"mem", "1024"}, {"other", 1}};
        // The map starts with an extra "other" entry, so the equality check shows that the answer
        // drops what the caller put there.
        ASSERT_TRUE(memory->get("cmd_Mem", map));
        EXPECT_EQ(map, row.expected);
    }
}

TEST(memNode, withoutEngineEveryOperationFails)
{
    // With a null engine, every entry point, project save and load included, must answer false.
    mem memory(nullptr, sceneMemoryAttributes(3), nullptr);
    QVariantMap map;
    QList<QVariantMap> list;
    EXPECT_FALSE(memory.get("cmd_Mem", map));
    EXPECT_FALSE(memory.set("cmd_WkFolder", map));
    EXPECT_FALSE(memory.add("cmd_Cpt", map));
    EXPECT_FALSE(memory.remove("cmd_ScnPreset", map));
    EXPECT_FALSE(memory.getList("cmd_ScnPstName", map, list));
    EXPECT_FALSE(memory.setList("cmd_ScnPstName", map, list));
    QDomDocument document;
    QDomElement element = document.createElement("device");
    EXPECT_FALSE(memory.saveProject("cmd_SaveProject", element));
    EXPECT_FALSE(memory.loadProject("cmd_LoadProject", element));
}

TEST_F(memTest, otherCommandsPassToTheEngineUnchanged)
{
    // Writes 70 through mem and reads it straight from the engine, showing that cmd_Prm reached
    // the engine unchanged.
    QVariantMap prm = ratio(2);
    prm.insert("val", 70);
    ASSERT_TRUE(memory->set("cmd_Prm", prm));
    EXPECT_EQ(readValue(engine, ratio(2)), 70);
    QVariantMap keys;
    QList<QVariantMap> list;
    // The memory was built with two components, so the component list has two entries.
    ASSERT_TRUE(memory->getList("cmd_Cpt", keys, list));
    EXPECT_EQ(list.size(), 2);
    QVariantMap unknown;
    // Unknown commands fail, but the recorded commands show they were still forwarded to the
    // engine.
    EXPECT_FALSE(memory->setList("cmd_Nothing", keys, list));
    EXPECT_FALSE(call(&mem::add, "cmd_Nothing", unknown));
    EXPECT_TRUE(engine->commands().contains("setList cmd_Nothing"));
    EXPECT_TRUE(engine->commands().contains("add cmd_Nothing"));
}

TEST_F(memTest, folderAssignmentCreatesTheFolderAndEmptiesTheTable)
{
    // The fixture's folder assignment created the directory.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QVariantMap attributes;
    ASSERT_TRUE(memory->get("cmd_Mem", attributes));
    EXPECT_EQ(attributes.value("wkFolder"), folder);

    // Scene 1 is stored as "A" and copied, then the same folder is assigned again, which must
    // empty the table.
    ASSERT_TRUE(call(&mem::set, "cmd_ScnStore", {{"scnNo", 1}, {"scnID", "A"}}));
    ASSERT_TRUE(call(&mem::set, "cmd_ScnCopy", {{"scnNo", 1}}));
    ASSERT_TRUE(call(&mem::set, "cmd_WkFolder", {{"wkFolder", folder}}));
    EXPECT_EQ(ids(), QStringList({"", "", ""}));
    // The copy buffer was emptied too: pasting clears the target.
    ASSERT_TRUE(call(&mem::set, "cmd_ScnPstName", {{"scnNo", 0}, {"name", "A"}}));
    // Scene 0 is renamed "A" and pasted onto; with the copy buffer emptied, no A.pst is written.
    ASSERT_TRUE(call(&mem::set, "cmd_ScnPaste", {{"scnNo", 0}}));
    EXPECT_FALSE(QFileInfo::exists(folder + "/A.pst"));

    // A folder that cannot be made stays the memory's, without the attribute.
    ASSERT_TRUE(writeFile(dir.filePath("file"), "x"));
    // A path below a plain file cannot become a directory, yet the set still succeeds. Afterwards
    // the memory reports no wkFolder, and scene commands fail.
    ASSERT_TRUE(call(&mem::set, "cmd_WkFolder", {{"wkFolder", dir.filePath("file/0")}}));
    attributes.clear();
    ASSERT_TRUE(memory->get("cmd_Mem", attributes));
    EXPECT_FALSE(attributes.contains("wkFolder"));
    EXPECT_FALSE(call(&mem::set, "cmd_ScnStore", {{"scnNo", 0}}));
}

TEST_F(memTest, currentStateRoundTripsThroughTheFolder)
{
    // Saving writes two files. The value is then changed to 120, so the restore can be seen
    // bringing back 80.
    ASSERT_TRUE(writeValue(engine, ratio(0), 80));
    ASSERT_TRUE(call(&mem::get, "cmd_CurrentPreset"));
    EXPECT_EQ(filesIn(folder), QStringList({"cur_exbit.pst", "cur_preset.pst"}));
    ASSERT_TRUE(writeValue(engine, ratio(0), 120));
    engine->calls.clear();
    ASSERT_TRUE(call(&mem::set, "cmd_CurrentPreset"));
    // Restoring sends the exbits before the preset, and the preset request carries safe and
    // partial, both false.
    EXPECT_EQ(engine->commands(), QStringList({"set cmd_Exbit", "set cmd_Preset"}));
    EXPECT_EQ(engine->calls.at(1).map.value("safe"), QVariant(false));
    EXPECT_EQ(engine->calls.at(1).map.value("partial"), QVariant(false));
    EXPECT_EQ(readValue(engine, ratio(0)), 80);

    // Nothing saved yet: nothing to restore, which succeeds.
    ASSERT_TRUE(removeFile(folder + "/cur_preset.pst"));
    ASSERT_TRUE(removeFile(folder + "/cur_exbit.pst"));
    engine->calls.clear();
    // With both files gone the restore sends nothing and still answers true.
    EXPECT_TRUE(call(&mem::set, "cmd_CurrentPreset"));
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST_F(memTest, refusedExbitsFailTheSaveBeforeTheSceneTable)
{
    // Only cmd_Exbit is refused. The preset file is still written while the current-state save
    // fails, and the project save fails before sceneTable.xml is written.
    engine->refused.insert("cmd_Exbit");
    EXPECT_FALSE(call(&mem::get, "cmd_CurrentPreset"));
    EXPECT_EQ(filesIn(folder), QStringList({"cur_preset.pst"}));
    EXPECT_FALSE(saveProject());
    EXPECT_FALSE(QFileInfo::exists(folder + "/sceneTable.xml"));
}

TEST_F(memTest, projectSaveAndLoadKeepStateAndSceneTable)
{
    ASSERT_TRUE(writeValue(engine, ratio(0), 80));
    ASSERT_TRUE(call(&mem::set, "cmd_ScnStore", {{"scnNo", 1}, {"scnID", "A"}}));
    // The scene table file lists only used scenes: here a single mem_SceneTable with index 1 and
    // preset A.
    ASSERT_TRUE(saveProject());
    QByteArray xml;
    ASSERT_TRUE(readFile(xml, folder + "/sceneTable.xml"));
    const QDomElement root = domFromBytes(xml).documentElement();
    EXPECT_EQ(root.tagName(), "mem_SceneTables");
    const QDomElement entry = root.firstChildElement("mem_SceneTable");
    EXPECT_EQ(entry.attribute("index"), "1");
    EXPECT_EQ(entry.attribute("preset"), "A");
    EXPECT_TRUE(entry.nextSiblingElement().isNull());

    ASSERT_TRUE(writeValue(engine, ratio(0), 120));
    // Assigning the folder again empties the table, so the load must bring back scene A from
    // sceneTable.xml and 80 from the saved state.
    ASSERT_TRUE(call(&mem::set, "cmd_WkFolder", {{"wkFolder", folder}}));
    ASSERT_TRUE(loadProject());
    EXPECT_EQ(ids(), QStringList({"", "A", ""}));
    EXPECT_EQ(readValue(engine, ratio(0)), 80);

    // Without a folder the memory keeps nothing and both succeed untouched.
    ASSERT_TRUE(call(&mem::set, "cmd_WkFolder"));
    engine->calls.clear();
    EXPECT_TRUE(saveProject());
    EXPECT_TRUE(loadProject());
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST_F(memTest, sceneTableEntriesThatAreNoFileNamesAreDropped)
{
    // Entries 0 and 2 name presets with a parent path or an absolute path and are expected to be
    // dropped; only B at index 1 survives.
    ASSERT_TRUE(writeFile(folder + "/sceneTable.xml",
        "<mem_SceneTables><mem_SceneTable index=\"0\" preset=\"../evil\"/>"
        "<mem_SceneTable index=\"1\" preset=\"B\"/><mem_SceneTable index=\"2\" preset=\"/abs\"/>"
        "</mem_SceneTables>"));
    // cmd_ScnProject reads the scene table back from the folder.
    ASSERT_TRUE(call(&mem::set, "cmd_ScnProject"));
    EXPECT_EQ(ids(), QStringList({"", "B", ""}));
}

TEST(memNode, projectLoadOfAnExternalMemoryDoesNothing)
{
    QTemporaryDir dir;
    recordingEngine *engine = nullptr;
    QVariantMap attributes = sceneMemoryAttributes(3);
    // The same scene memory, but of type external.
    attributes.insert("type", "external");
    std::unique_ptr<mem> memory = makeMemory(attributes, engine);
    ASSERT_TRUE(memory);
    QVariantMap assign{{"wkFolder", dir.path()}};
    ASSERT_TRUE(memory->set("cmd_WkFolder", assign));
    // Saving the current state leaves files in the folder, yet the external memory's project load
    // is expected to send nothing to the engine.
    ASSERT_TRUE(memory->get("cmd_CurrentPreset", assign));
    engine->calls.clear();
    EXPECT_TRUE(memory->loadProject("cmd_LoadProject", QDomElement()));
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST(memNode, notificationsGoToTheOwner)
{
    // Stands in for the collection. It answers true only when given an origin, so the true result
    // below shows that mem passed a non-null origin, although the caller passed null.
    struct owner : basedItem
    {
        QString seen;
        bool notifyUp(const QString &name, QList<QVariantMap> &, basedItem *origin) override
        {
            seen = name;
            return origin != nullptr;
        }
    } collection;
    recordingEngine *engine = nullptr;
    std::unique_ptr<mem> memory = makeMemory(sceneMemoryAttributes(1), engine, &collection);
    ASSERT_TRUE(memory);
    QList<QVariantMap> list;
    EXPECT_TRUE(memory->notifyUp("ntf_Test", list, nullptr));
    EXPECT_EQ(collection.seen, "ntf_Test");
}
