/*
 * Tests how a scene memory keeps a preset file, and optionally a recall filter, for each scene id
 * in its working folder, and what the scene commands send to the engine. scenePresetTest builds
 * memory "0" with three scenes on a recording engine and points it at a fresh dev/0 folder. It
 * drives the memory only through set, get, setList, getList and remove with command names. Results
 * are read from the scene id list, the folder's file names and the engine's recorded calls. Ids
 * name files directly as id.pst and id.rft, while a working filter is kept as wk_partial.rft. The
 * last two tests cover memories that may keep no presets.
 */
#include "fileHelpers.h"
#include "memSupport.h"

#include <QTemporaryDir>

namespace {

// One entry of a partial list for memory "0": a component, element 0, position x, and whether it
// is recalled. prtlcmnd must name a selection command the memory accepts; an unknown one fails the
// whole edit.
const QVariantMap partialEntry(int x, bool partial)
{
    return {{"mem", "0"}, {"cpt", qad::compressor}, {"elm", 0}, {"xPos", x}, {"yPos", 0},
        {"partial", partial}, {"prtlcmnd", "cmd_ElmPartial"}};
}

// Memory "0" keeping 3 scene presets in a folder of its own.
class scenePresetTest : public ::testing::Test
{
protected:
    // The memory is made first and then given its folder. The recorded calls are cleared last, so
    // each test sees only its own engine traffic.
    void SetUp() override
    {
        // Three scene slots, so scnNo 0 to 2 are valid and 3 is out of range in every test.
        memory = makeMemory(sceneMemoryAttributes(3), engine);
        ASSERT_TRUE(memory);
        // dev/0 sits one level below dir, so a path with "../" from it stays inside the temporary
        // folder, where the tests can see it.
        folder = dir.filePath("dev/0");
        QVariantMap assign{{"wkFolder", folder}};
        ASSERT_TRUE(memory->set("cmd_WkFolder", assign));
        engine->calls.clear();
    }

    // The map is taken by value so braced maps can be passed; anything the memory writes into it
    // is dropped.
    bool set(const QString &cmd, QVariantMap map) { return memory->set(cmd, map); }
    bool get(const QString &cmd, QVariantMap &map) { return memory->get(cmd, map); }
    bool setList(const QString &cmd, int scnNo, QList<QVariantMap> list = {})
    {
        QVariantMap keys{{"scnNo", scnNo}};
        return memory->setList(cmd, keys, list);
    }

    // An empty list stands for a failed get, as when the memory has no folder.
    QStringList ids()
    {
        QVariantMap map;
        return get("cmd_ScnPstList", map) ? map.value("scnList").toStringList() : QStringList();
    }
    QStringList files() const { return filesIn(folder); }

    // Without an id, the memory picks one; the store test expects a braced UUID.
    bool store(int scnNo, const QString &id = QString())
    {
        QVariantMap map{{"scnNo", scnNo}};
        if (!id.isEmpty())
            map.insert("scnID", id);
        return set("cmd_ScnStore", map);
    }
    bool writeFilter(int scnNo, const QString &name, const QByteArray &bytes)
    {
        return set("cmd_ScnFilter", {{"scnNo", scnNo}, {"name", name}, {"PstData", bytes}});
    }
    QByteArray namedFile(const QString &cmd, const QString &name)
    {
        QVariantMap map{{"name", name}};
        return get(cmd, map) ? map.value("PstData").toByteArray() : QByteArray("<none>");
    }

    // Scenes A, B and C, each with a preset and a recall filter.
    void fillABC()
    {
        // Scene i gets id A, B or C and the filter bytes "filter A", "filter B" or "filter C".
        for (int i = 0; i < 3; ++i) {
            const QString id = QString(QChar('A' + i));
            ASSERT_TRUE(store(i, id));
            ASSERT_TRUE(writeFilter(i, id, "filter " + id.toLatin1()));
        }
        // The id table must match before a case starts; the calls made by these stores are then
        // cleared.
        ASSERT_EQ(ids(), QStringList({"A", "B", "C"}));
        engine->calls.clear();
    }

    QTemporaryDir dir;
    QString folder;
    recordingEngine *engine = nullptr;
    std::unique_ptr<mem> memory;
};

} // namespace

// Each cut or insert is checked for the resulting id table, the files left behind and the engine
// calls made.
TEST_F(scenePresetTest, cutAndInsertShiftTheTableAndDeleteTheLostScene)
{
    struct row
    {
        const char *cmd;
        int scnNo;
        bool result;
        QStringList ids;
        QStringList files;
    };
    const QStringList all{"A.pst", "A.rft", "B.pst", "B.rft", "C.pst", "C.rft"};
    // Cutting scene 0 deletes A's files and shifts B and C down, which empties the last slot;
    // cutting 2 deletes C. Inserting shifts later scenes up, and the scene pushed off the end, C,
    // is deleted with its files. Indexes 3 and -1 are out of range and change nothing.
    const row rows[] = {
        {"cmd_ScnCut", 0, true, {"B", "C", ""}, {"B.pst", "B.rft", "C.pst", "C.rft"}},
        {"cmd_ScnCut", 2, true, {"A", "B", ""}, {"A.pst", "A.rft", "B.pst", "B.rft"}},
        {"cmd_ScnInsert", 1, true, {"A", "", "B"}, {"A.pst", "A.rft", "B.pst", "B.rft"}},
        {"cmd_ScnInsert", 0, true, {"", "A", "B"}, {"A.pst", "A.rft", "B.pst", "B.rft"}},
        {"cmd_ScnCut", 3, false, {"A", "B", "C"}, all},
        {"cmd_ScnInsert", 3, false, {"A", "B", "C"}, all},
        {"cmd_ScnCut", -1, false, {"A", "B", "C"}, all},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.cmd) + " " + std::to_string(r.scnNo));
        // Every row starts afresh: ids cleared, the folder removed and recreated, then A, B and C
        // stored again.
        ASSERT_TRUE(set("cmd_ScnPstList", {{"scnList", QStringList{"", "", ""}}}));
        ASSERT_TRUE(removeFolderTree(folder));
        ASSERT_TRUE(createFolderPath(folder));
        fillABC();
        EXPECT_EQ(set(r.cmd, {{"scnNo", r.scnNo}}), r.result);
        EXPECT_EQ(ids(), r.ids);
        EXPECT_EQ(files(), r.files);
        // Cut and insert touch only the table and the files, never the engine.
        EXPECT_TRUE(engine->calls.isEmpty());
    }
}

TEST_F(scenePresetTest, storeWritesTheEnginePresetUnderTheSceneId)
{
    // The value 80 at ratio(0) becomes part of preset A.
    ASSERT_TRUE(writeValue(engine, ratio(0), 80));
    ASSERT_TRUE(store(0, "A"));
    ASSERT_TRUE(store(1));
    EXPECT_EQ(ids().at(0), "A");
    // A store without scnID gives the slot a generated braced UUID.
    EXPECT_TRUE(isBracedUuid(ids().at(1))) << ids().at(1).toStdString();
    EXPECT_EQ(files(), QStringList({"A.pst", ids().at(1) + ".pst"}));

    // An index with an id keeps it and its filter; only the preset changes.
    ASSERT_TRUE(writeFilter(0, "A", "filter"));
    const QByteArray before = namedFile("cmd_ScnPreset", "A");
    ASSERT_TRUE(writeValue(engine, ratio(0), 120));
    ASSERT_TRUE(store(0, "other"));
    EXPECT_EQ(ids().at(0), "A");
    // The preset bytes differ because ratio(0) went from 80 to 120 between the two stores.
    EXPECT_NE(namedFile("cmd_ScnPreset", "A"), before);
    EXPECT_EQ(namedFile("cmd_ScnFilter", "A"), "filter");
    EXPECT_FALSE(QFileInfo::exists(folder + "/other.pst"));

    // Index 3 is past the three slots.
    EXPECT_FALSE(store(3, "D"));
    // Once the engine refuses cmd_Preset, the store fails and slot 2 keeps no id.
    engine->refused.insert("cmd_Preset");
    EXPECT_FALSE(store(2, "E"));
    EXPECT_EQ(ids().at(2), "");
}

TEST_F(scenePresetTest, recallAppliesThePresetToTheSelectedElements)
{
    // Recall of an index without id asks nothing of the engine.
    EXPECT_TRUE(set("cmd_ScnRecall", {{"scnNo", 2}}));
    EXPECT_TRUE(engine->calls.isEmpty());
    // One whose preset file is missing sets only the selection.
    ASSERT_TRUE(set("cmd_ScnPstName", {{"scnNo", 1}, {"name", "ghost"}}));
    EXPECT_TRUE(set("cmd_ScnRecall", {{"scnNo", 1}}));
    EXPECT_EQ(engine->commands(), QStringList({"set cmd_CfgPartial"}));
    // Recall of an index past the slots fails.
    EXPECT_FALSE(set("cmd_ScnRecall", {{"scnNo", 3}}));

    ASSERT_TRUE(writeValue(engine, ratio(0), 80));
    ASSERT_TRUE(writeValue(engine, ratio(1), 90));
    ASSERT_TRUE(store(0, "A"));
    ASSERT_TRUE(writeValue(engine, ratio(0), 120));
    ASSERT_TRUE(writeValue(engine, ratio(1), 130));
    engine->calls.clear();
    ASSERT_TRUE(set("cmd_ScnRecall", {{"scnNo", 0}}));
    // A scene without its own filter first sends cmd_CfgPartial, then applies the preset marked
    // safe and partial. Both values return to the stored 80 and 90.
    EXPECT_EQ(engine->commands(), QStringList({"set cmd_CfgPartial", "set cmd_Preset"}));
    const QVariantMap apply = engine->calls.at(1).map;
    EXPECT_EQ(apply.value("safe"), QVariant(true));
    EXPECT_EQ(apply.value("partial"), QVariant(true));
    EXPECT_EQ(readValue(engine, ratio(0)), 80);
    EXPECT_EQ(readValue(engine, ratio(1)), 90);

    // Leave channel 1 out of the scene's recall: edit, then apply the filter.
    ASSERT_TRUE(setList("cmd_ScnPartial", 0, {partialEntry(0, true), partialEntry(1, false)}));
    // The edit alone writes only the working filter; cmd_WkPartial then turns it into A.rft.
    EXPECT_EQ(files(), QStringList({"A.pst", "wk_partial.rft"}));
    ASSERT_TRUE(setList("cmd_WkPartial", 0));
    EXPECT_EQ(files(), QStringList({"A.pst", "A.rft"}));
    QVariantMap isPartial{{"scnNo", 0}};
    // Once the scene has a filter, cmd_IsPartial reports true.
    ASSERT_TRUE(get("cmd_IsPartial", isPartial));
    EXPECT_EQ(isPartial.value("partial"), QVariant(true));

    ASSERT_TRUE(writeValue(engine, ratio(0), 120));
    ASSERT_TRUE(writeValue(engine, ratio(1), 130));
    engine->calls.clear();
    ASSERT_TRUE(set("cmd_ScnRecall", {{"scnNo", 0}}));
    // With a filter, the recall sends cmd_PartialPreset in place of cmd_CfgPartial. Only channel 0
    // returns to 80, while channel 1 keeps 130.
    EXPECT_EQ(engine->commands(), QStringList({"set cmd_PartialPreset", "set cmd_Preset"}));
    EXPECT_EQ(readValue(engine, ratio(0)), 80);
    EXPECT_EQ(readValue(engine, ratio(1)), 130);

    // The partial list shows the scene's selection, entries of other memories untouched.
    QVariantMap keys{{"scnNo", 0}};
    // An entry of memory "1" without a partial key must come back without one.
    QVariantMap otherMemory = partialEntry(1, true);
    otherMemory.insert("mem", "1");
    otherMemory.remove("partial");
    QList<QVariantMap> list{partialEntry(0, false), partialEntry(1, true), otherMemory};
    ASSERT_TRUE(memory->getList("cmd_ScnPartial", keys, list));
    // Memory "0" entries are overwritten from the scene's filter, x 0 recalled and x 1 not,
    // whatever values were passed in.
    EXPECT_EQ(list.at(0).value("partial"), QVariant(true));
    EXPECT_EQ(list.at(1).value("partial"), QVariant(false));
    EXPECT_FALSE(list.at(2).contains("partial"));
}

TEST_F(scenePresetTest, partialEditWithEveryEntryTrueLeavesNoWorkingFilter)
{
    fillABC();
    // With every entry true, no working filter is written and the engine gets only cmd_CfgPartial.
    ASSERT_TRUE(setList("cmd_ScnPartial", 0, {partialEntry(0, true), partialEntry(1, true)}));
    EXPECT_FALSE(files().contains("wk_partial.rft"));
    EXPECT_EQ(engine->commands(), QStringList({"set cmd_CfgPartial"}));
    // Applying it then drops the scene's filter: the scene recalls everything.
    ASSERT_TRUE(setList("cmd_WkPartial", 0));
    EXPECT_FALSE(files().contains("A.rft"));
    QVariantMap isPartial{{"scnNo", 0}};
    ASSERT_TRUE(get("cmd_IsPartial", isPartial));
    // Without a filter, cmd_IsPartial succeeds but sets no partial key.
    EXPECT_FALSE(isPartial.contains("partial"));

    // A scene without its own filter lists every entry of this memory as recalled.
    QVariantMap keys{{"scnNo", 0}};
    QList<QVariantMap> list{partialEntry(1, false)};
    ASSERT_TRUE(memory->getList("cmd_ScnPartial", keys, list));
    EXPECT_EQ(list.at(0).value("partial"), QVariant(true));
}

TEST_F(scenePresetTest, refusedPartialEditWritesNoWorkingFilter)
{
    fillABC();
    QVariantMap bogus = partialEntry(1, false);
    bogus.insert("prtlcmnd", "cmd_NoSuchSelection");
    // An unknown selection command fails the edit before any working filter is written.
    EXPECT_FALSE(setList("cmd_ScnPartial", 0, {bogus}));
    EXPECT_FALSE(files().contains("wk_partial.rft"));
    // A scene without id only drops the working filter.
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 2}}));
    engine->calls.clear();
    // It returns true and sends nothing to the engine.
    EXPECT_TRUE(setList("cmd_ScnPartial", 2, {partialEntry(1, false)}));
    EXPECT_TRUE(engine->calls.isEmpty());
}

TEST_F(scenePresetTest, workingFilterListsTheMemoryWithTheSceneId)
{
    fillABC();
    // Editing scene 1 leaves a working filter, which getList reports under memory "0" with B's id
    // and non-empty bytes.
    ASSERT_TRUE(setList("cmd_ScnPartial", 1, {partialEntry(2, false)}));
    QVariantMap keys{{"scnNo", 1}};
    QList<QVariantMap> list;
    ASSERT_TRUE(memory->getList("cmd_WkPartial", keys, list));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list.at(0).value("mem"), "0");
    EXPECT_EQ(list.at(0).value("name"), "B");
    EXPECT_FALSE(list.at(0).value("PstData").toByteArray().isEmpty());
    QVariantMap empty{{"scnNo", 1}};
    // After cmd_ScnClear, the same query lists nothing.
    ASSERT_TRUE(set("cmd_ScnClear", empty));
    list.clear();
    ASSERT_TRUE(memory->getList("cmd_WkPartial", keys, list));
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(scenePresetTest, copyAndPasteCarryPresetAndFilter)
{
    fillABC();
    // The copy holds scene 0's preset and filter. Pasting to the emptied slot takes the id P from
    // scnID and writes both files under it.
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 0}}));
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 2}}));
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 2}, {"scnID", "P"}}));
    EXPECT_EQ(ids(), QStringList({"A", "B", "P"}));
    EXPECT_EQ(namedFile("cmd_ScnPreset", "P"), namedFile("cmd_ScnPreset", "A"));
    EXPECT_EQ(namedFile("cmd_ScnFilter", "P"), "filter A");

    // A copied preset without filter removes the target's filter.
    ASSERT_TRUE(set("cmd_ScnPstName", {{"scnNo", 2}, {"name", ""}}));
    ASSERT_TRUE(store(2, "Q"));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 2}}));
    // Pasting to slot 1 keeps its id B, and because the copy has no filter, B.rft is removed.
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 1}}));
    EXPECT_EQ(ids().at(1), "B");
    EXPECT_FALSE(files().contains("B.rft"));

    // An empty copy clears the target.
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 2}}));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 2}}));
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 0}}));
    // Slot 0 loses its id and both of A's files.
    EXPECT_EQ(ids().at(0), "");
    EXPECT_FALSE(files().contains("A.pst"));
    EXPECT_FALSE(files().contains("A.rft"));
    // Copying from an index past the slots fails.
    EXPECT_FALSE(set("cmd_ScnCopy", {{"scnNo", 3}}));
}

TEST_F(scenePresetTest, recallFilterCopyAndPaste)
{
    fillABC();
    // With nothing copied yet, pasting returns true even at index 7, while copying from 7 fails.
    EXPECT_TRUE(set("cmd_RftPaste", {{"scnNo", 7}}));
    EXPECT_FALSE(set("cmd_RftCopy", {{"scnNo", 7}}));
    ASSERT_TRUE(set("cmd_RftCopy", {{"scnNo", 0}}));
    ASSERT_TRUE(set("cmd_RftPaste", {{"scnNo", 1}}));
    EXPECT_EQ(namedFile("cmd_ScnFilter", "B"), "filter A");

    QVariantMap online{{"scnNo", 1}};
    // cmd_RftOnlinePaste is a get that writes the copied filter to wk_partial.rft, not to the
    // scene's own filter.
    ASSERT_TRUE(get("cmd_RftOnlinePaste", online));
    EXPECT_EQ(namedFile("cmd_ScnFilter", "wk_partial"), "filter A");
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 2}}));
    QVariantMap toEmpty{{"scnNo", 2}};
    // Onto a slot without an id, no working filter is written.
    ASSERT_TRUE(get("cmd_RftOnlinePaste", toEmpty));
    EXPECT_FALSE(files().contains("wk_partial.rft"));

    // An empty copied filter removes the target's.
    ASSERT_TRUE(set("cmd_RftCopy", {{"scnNo", 2}}));
    ASSERT_TRUE(set("cmd_RftPaste", {{"scnNo", 1}}));
    EXPECT_FALSE(files().contains("B.rft"));
}

TEST_F(scenePresetTest, namedPresetAndFilterFiles)
{
    fillABC();
    // A filter for another name than the scene's drops the scene and fails.
    EXPECT_FALSE(writeFilter(0, "B2", "x"));
    EXPECT_EQ(ids().at(0), "");
    EXPECT_FALSE(files().contains("A.pst"));
    EXPECT_FALSE(files().contains("B2.rft"));

    // With bytes given, cmd_ScnPreset names slot 0 N and writes N.pst.
    ASSERT_TRUE(set("cmd_ScnPreset", {{"scnNo", 0}, {"name", "N"}, {"PstData", QByteArray("p")}}));
    EXPECT_EQ(ids().at(0), "N");
    EXPECT_EQ(namedFile("cmd_ScnPreset", "N"), "p");
    ASSERT_TRUE(writeFilter(0, "N", "f"));
    EXPECT_EQ(namedFile("cmd_ScnFilter", "N"), "f");
    // A missing filter reads back as the failure marker.
    EXPECT_EQ(namedFile("cmd_ScnFilter", "missing"), "<none>");

    // Without bytes nothing happens; without scene or name it fails.
    EXPECT_TRUE(set("cmd_ScnPreset", {{"scnNo", 0}, {"name", "M"}}));
    EXPECT_FALSE(set("cmd_ScnPreset", {{"name", "M"}, {"PstData", QByteArray("p")}}));
    EXPECT_FALSE(set("cmd_ScnPreset", {{"scnNo", 3}, {"name", "M"}, {"PstData", QByteArray("p")}}));
    EXPECT_EQ(ids().at(0), "N");

    QVariantMap remove{{"name", "N"}};
    // Removing by name deletes the named file.
    EXPECT_TRUE(memory->remove("cmd_ScnFilter", remove));
    EXPECT_FALSE(files().contains("N.rft"));
    EXPECT_TRUE(memory->remove("cmd_ScnPreset", remove));
    EXPECT_FALSE(files().contains("N.pst"));
    QVariantMap noName;
    // Removing a preset without a name returns true, but a get without a name fails.
    EXPECT_TRUE(memory->remove("cmd_ScnPreset", noName));
    QVariantMap getNoName;
    EXPECT_FALSE(get("cmd_ScnPreset", getNoName));
}

TEST_F(scenePresetTest, presetNameTables)
{
    fillABC();
    QVariantMap keys;
    QList<QVariantMap> list;
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 1}}));
    ASSERT_TRUE(memory->getList("cmd_ScnPstName", keys, list));
    EXPECT_EQ(
        list, QList<QVariantMap>({{{"scnNo", 0}, {"name", "A"}}, {{"scnNo", 2}, {"name", "C"}}}));

    // Rows without scnNo, or with an index past the table, are ignored. The listed rows replace
    // the whole table, so slots 0 and 2 end up empty.
    list = {{{"scnNo", 1}, {"name", "X"}}, {{"scnNo", 5}, {"name", "Y"}}, {{"name", "Z"}}};
    ASSERT_TRUE(memory->setList("cmd_ScnPstName", keys, list));
    EXPECT_EQ(ids(), QStringList({"", "X", ""}));
    EXPECT_EQ(files().size(), 4); // names only: no file is touched

    QVariantMap name{{"scnNo", 1}};
    ASSERT_TRUE(get("cmd_ScnPstName", name));
    EXPECT_EQ(name.value("name"), "X");
    ASSERT_TRUE(set("cmd_ScnPstName", {{"scnNo", 2}, {"name", "W"}}));
    // A row without a name key leaves slot 1 as X.
    ASSERT_TRUE(set("cmd_ScnPstName", {{"scnNo", 1}}));
    EXPECT_EQ(ids(), QStringList({"", "X", "W"}));
    QVariantMap beyond{{"scnNo", 3}};
    EXPECT_FALSE(get("cmd_ScnPstName", beyond));

    // A shorter list leaves the remaining slots empty; a longer one is cut to three.
    ASSERT_TRUE(set("cmd_ScnPstList", {{"scnList", QStringList{"P", "Q"}}}));
    EXPECT_EQ(ids(), QStringList({"P", "Q", ""}));
    ASSERT_TRUE(set("cmd_ScnPstList", {{"scnList", QStringList{"R", "S", "T", "U"}}}));
    EXPECT_EQ(ids(), QStringList({"R", "S", "T"}));
}

TEST_F(scenePresetTest, idsThatAreNoFileNamesTouchNoFile)
{
    QTemporaryDir outside;
    // Ids with a separator, an absolute path to another folder, a parent reference or a colon.
    const QStringList bad{"../x", "a/b", outside.filePath("x"), "..", "c:d"};
    // A valid preset where "../x" would lead.
    ASSERT_TRUE(set("cmd_ScnPreset", {{"scnNo", 2}, {"name", "x"}, {"PstData", QByteArray("p")}}));
    // x.pst is moved up one level, to where "../x" resolves from dev/0, so a followed path would
    // find a real file.
    ASSERT_TRUE(QFile::rename(folder + "/x.pst", dir.filePath("dev/x.pst")));
    ASSERT_TRUE(store(1, "B"));
    // A copy of B is held, so paste has something it could write.
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 1}}));
    // Slot 2 drops the name x, so only B.pst is left in the folder.
    ASSERT_TRUE(set("cmd_ScnPstName", {{"scnNo", 2}, {"name", ""}}));
    const QStringList before = ids();
    for (const QString &id : bad) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(store(0, id));
        EXPECT_FALSE(set("cmd_ScnPaste", {{"scnNo", 0}, {"scnID", id}}));
        EXPECT_FALSE(
            set("cmd_ScnPreset", {{"scnNo", 1}, {"name", id}, {"PstData", QByteArray("p")}}));
        EXPECT_FALSE(
            set("cmd_ScnFilter", {{"scnNo", 1}, {"name", id}, {"PstData", QByteArray("p")}}));
        QVariantMap read{{"name", id}};
        EXPECT_FALSE(get("cmd_ScnPreset", read));
        EXPECT_FALSE(read.contains("PstData"));
        QVariantMap remove{{"name", id}};
        EXPECT_FALSE(memory->remove("cmd_ScnPreset", remove));
        EXPECT_FALSE(set("cmd_ScnPstName", {{"scnNo", 0}, {"name", id}}));
        EXPECT_FALSE(set("cmd_ScnPstList", {{"scnList", QStringList{"", "", id}}}));
        QVariantMap keys;
        QList<QVariantMap> names{{{"scnNo", 0}, {"name", id}}};
        EXPECT_FALSE(memory->setList("cmd_ScnPstName", keys, names));
        // After each bad id, the id table, the folder, the moved x.pst and the other folder must
        // all be unchanged.
        EXPECT_EQ(ids(), before);
        EXPECT_EQ(files(), QStringList({"B.pst"}));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath("dev/x.pst")));
        EXPECT_TRUE(filesIn(outside.path()).isEmpty());
    }
}

TEST_F(scenePresetTest, withoutFolderOnlyCutAndInsertRun)
{
    fillABC();
    QVariantMap none;
    // An empty map unassigns the folder, and the id list then reads as empty.
    ASSERT_TRUE(memory->set("cmd_WkFolder", none));
    EXPECT_EQ(ids(), QStringList());
    EXPECT_FALSE(store(0, "A"));
    EXPECT_FALSE(set("cmd_ScnRecall", {{"scnNo", 0}}));
    EXPECT_FALSE(set("cmd_ScnPstName", {{"scnNo", 0}, {"name", "A"}}));
    // Cut and insert still succeed without a folder, and the six earlier files stay where they
    // were.
    EXPECT_TRUE(set("cmd_ScnCut", {{"scnNo", 0}}));
    EXPECT_TRUE(set("cmd_ScnInsert", {{"scnNo", 0}}));
    EXPECT_FALSE(set("cmd_ScnInsert", {{"scnNo", 3}}));
    EXPECT_EQ(files().size(), 6);
}

TEST(memScenePresets, memoryThatKeepsNoPresetsAnswersTrueAndDoesNothing)
{
    QTemporaryDir dir;
    recordingEngine *engine = nullptr;
    std::unique_ptr<mem> setting
        = makeMemory({{"mem", "0"}, {"storage", "setting"}, {"type", "internal"}}, engine);
    ASSERT_TRUE(setting);
    QVariantMap assign{{"wkFolder", dir.path()}};
    ASSERT_TRUE(setting->set("cmd_WkFolder", assign));
    engine->calls.clear();
    // Each scene command returns true, yet no engine call is made and no file appears.
    for (const char *cmd : {"cmd_ScnStore", "cmd_ScnRecall", "cmd_ScnCut", "cmd_ScnPstList"}) {
        QVariantMap map{{"scnNo", 0}, {"scnList", QStringList{"A"}}};
        EXPECT_TRUE(setting->set(cmd, map)) << cmd;
    }
    QVariantMap list;
    EXPECT_TRUE(setting->get("cmd_ScnPstList", list));
    // The list get succeeds but adds no scnList key.
    EXPECT_FALSE(list.contains("scnList"));
    EXPECT_EQ(engine->commands(), QStringList());
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST(memScenePresets, externalMemoryKeepsPresetsOnceItHasComponents)
{
    QTemporaryDir dir;
    // An external memory "512" with two scenes, built on an inner memory that a recording engine
    // wraps.
    std::unique_ptr<QObject> inner = createMemory({{"mem", "512"}}, true, nullptr);
    ASSERT_TRUE(inner);
    auto *engine = new recordingEngine(std::move(inner));
    mem external(engine,
        {{"mem", "512"}, {"storage", "scn"}, {"type", "external"}, {"sceneNum", "2"}}, nullptr);
    QVariantMap assign{{"wkFolder", dir.path()}};
    ASSERT_TRUE(external.set("cmd_WkFolder", assign));
    // Before any component is added, the memory keeps no presets, so the store returns true and
    // writes nothing.
    EXPECT_FALSE(external.keepsScenePresets());
    QVariantMap storeMap{{"scnNo", 0}, {"scnID", "A"}};
    EXPECT_TRUE(external.set("cmd_ScnStore", storeMap));
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());

    QVariantMap component;
    // A component from the program's database is added under cpt 1; after that, the same store
    // writes A.pst.
    ASSERT_TRUE(findDatabaseComponent(programFolder(), "RV3P", "RV3P Input", component));
    component.insert("cpt", 1);
    ASSERT_TRUE(external.add("cmd_Cpt", component));
    EXPECT_TRUE(external.keepsScenePresets());
    EXPECT_TRUE(external.set("cmd_ScnStore", storeMap));
    EXPECT_EQ(filesIn(dir.path()), QStringList({"A.pst"}));
}
