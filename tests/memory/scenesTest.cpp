/*
 * Exercises the scenes table through the sceneTable fixture. Each test stores, recalls, clears,
 * edits, adds or replaces scene records by number. It then checks the notifications the table sent
 * to top, the memory commands logged in memoryLog, the records read back with info, label, idAt
 * and option, and the current scene. Parameterised suites cover tables with no usable numbers,
 * plain and storing recalls, protection bits and preset files deleted from disk.
 * SceneStoreOnMemories builds the table with make(4, true) and per-memory folders under dir, so a
 * failed write by one memory shows in the files the others keep.
 */
#include "messageLog.h"
#include "sceneSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds the fixture's default table before every test; a test that needs another size calls make
// again itself, as theListNamesStoredNumbersRisingAsDecimalText does with 12.
class SceneTable : public sceneTable
{
protected:
    void SetUp() override { make(); }
};

// Every command that names a number, as the pages send it.
const char *const numberedSets[] = {"cmd_ScnStore", "cmd_ScnRecall", "cmd_ScnClear", "cmd_ScnEdit",
    "cmd_ScnInfo", "cmd_ScnGpiOut", "cmd_ScnPanelPartial", "cmd_ScnWave", "cmd_ScnCopy",
    "cmd_ScnPaste", "cmd_ScnCut", "cmd_ScnInsert", "cmd_RftCopy", "cmd_RftPaste"};
// The subset of the numbered commands that are also read with get; each is asked with scnNo 0 in
// its map.
const char *const numberedGets[]
    = {"cmd_ScnInfo", "cmd_ScnGpiOut", "cmd_ScnPanelPartial", "cmd_ScnWave"};

// One way of building a table that has nothing to act on by number: count goes to make, and
// memories false rebuilds the table with nullptr where the memories go.
struct noNumbersRow
{
    const char *name;
    int count; // -1: no "Scns"
    bool memories;
};

// Lets Google Test print a row by its name instead of dumping its bytes in failure messages.
void PrintTo(const noNumbersRow &row, std::ostream *out)
{
    *out << row.name;
}

// Derives from sceneTable directly rather than SceneTable, so no SetUp runs and each row calls
// make with its own count.
class SceneTableWithoutNumbers : public sceneTable,
                                 public ::testing::WithParamInterface<noNumbersRow>
{
};

TEST_P(SceneTableWithoutNumbers, refusesEveryCommandByNumber)
{
    const noNumbersRow &row = GetParam();
    messageLog messages;
    // The noMemories row first makes a normal table of 4 numbers, then replaces it below, so
    // number 0 is in range there and the refusals come from the missing memories.
    make(row.count);
    if (!row.memories)
        table = std::make_unique<scenes>(&descriptor, dir.path(), "DEV", &player, nullptr, &top);
    // The constructor's complaint is expected exactly when the memories pointer is null, and for
    // no other row.
    EXPECT_EQ(messages.contains("scenes::scenes() mems memory error"), !row.memories);
    for (const char *cmd : numberedSets) {
        SCOPED_TRACE(cmd);
        // Every key any numbered command might read is present, so a refusal cannot come from an
        // absent field.
        EXPECT_FALSE(set(cmd, {{"scnNo", 0}, {"scnStoreRecall", true}, {"scnID", "A"}}));
    }
    for (const char *cmd : numberedGets) {
        SCOPED_TRACE(cmd);
        QVariantMap map{{"scnNo", 0}};
        EXPECT_FALSE(table->get(cmd, map));
    }
    EXPECT_FALSE(addInfo({{"scnNo", 0}, {"scnID", "A"}}));
    QVariantMap keys{{"scnNo", 0}};
    QList<QVariantMap> list;
    // The list commands are refused too, even though they take the whole table rather than one
    // number.
    EXPECT_FALSE(table->getList("cmd_ScnPartial", keys, list));
    EXPECT_FALSE(table->setList("cmd_WkPartial", keys, list));
    // Nothing was stored, announced or forwarded to memories by any of the refused calls above.
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_TRUE(memoryLog.isEmpty());
}

// The name generator turns each row into a test name such as
// Rows/SceneTableWithoutNumbers.refusesEveryCommandByNumber/noScns.
INSTANTIATE_TEST_SUITE_P(Rows, SceneTableWithoutNumbers,
    ::testing::Values(noNumbersRow{"numZero", 0, true}, noNumbersRow{"noScns", -1, true},
        noNumbersRow{"noMemories", 4, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Storing into a free number sends ntf_ScnStore, then ntf_CurScene, and each of the two is
// followed by its own ntf_ProjectModify.
TEST_F(SceneTable, aStoreIntoAFreeNumberMakesTheSceneCurrent)
{
    ASSERT_TRUE(store(2, "Two"));
    EXPECT_EQ(top.names,
        QStringList({"ntf_ScnStore", "ntf_ProjectModify", "ntf_CurScene", "ntf_ProjectModify"}));
    // top.lists runs parallel to top.names, so lists[0] is the payload of ntf_ScnStore and
    // lists[2] that of ntf_CurScene.
    const QVariantMap stored = top.lists[0].value(0);
    const QString id = stored.value("scnID").toString();
    // The store makes its own id, in braced UUID form, because the request gives none.
    EXPECT_TRUE(isBracedUuid(id));
    EXPECT_EQ(stored.value("partial").toUInt(), 0u);
    // The current-scene payload carries the number as unsigned and names the command that moved
    // it.
    EXPECT_EQ(top.lists[2], QList<QVariantMap>({{{"scnNo", 2u}, {"type", "cmd_ScnStore"}}}));
    EXPECT_EQ(memoryLog, QStringList({"mems set cmd_ScnStore"}));
    // recording->maps holds the requests forwarded to the memories, in order; the first carries
    // the new id and number.
    EXPECT_EQ(recording->maps.value(0).value("scnID").toString(), id);
    EXPECT_EQ(recording->maps.value(0).value("scnNo").toInt(), 2);

    const QVariantMap record = info(2);
    EXPECT_EQ(record.value("scnID").toString(), id);
    EXPECT_EQ(record.value("scnLabel").toString(), "Two");
    // info reads fields back as text, so partial 0 in the notification reads back as the string
    // "0".
    EXPECT_EQ(record.value("partial").toString(), "0");
    EXPECT_EQ(current(), 2u);
}

// The second store reuses the record: the label given to it is ignored and the id stays.
TEST_F(SceneTable, aStoreOntoAStoredSceneKeepsItsRecord)
{
    ASSERT_TRUE(store(1, "First"));
    const QString id = idAt(1);
    top.clear();
    ASSERT_TRUE(store(1, "Second"));
    EXPECT_EQ(label(1), "First");
    EXPECT_EQ(idAt(1), id);
    // Storing the current scene again does not make it current again.
    EXPECT_EQ(top.names, QStringList({"ntf_ScnStore", "ntf_ProjectModify"}));
    // The notification reports the kept label "First", not the "Second" just sent.
    EXPECT_EQ(top.first("ntf_ScnStore").value("scnLabel").toString(), "First");
}

// protect(1) with no option sets the protection bit that refuses overwriting and clearing but
// leaves recalling alone.
TEST_F(SceneTable, aProtectedSceneRefusesAStoreAndAClearButNotARecall)
{
    ASSERT_TRUE(store(1, "Kept"));
    protect(1);
    top.clear();
    memoryLog.clear();
    EXPECT_FALSE(store(1, "Other"));
    EXPECT_FALSE(set("cmd_ScnClear", {{"scnNo", 1}}));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_TRUE(memoryLog.isEmpty());
    EXPECT_EQ(label(1), "Kept");
    // The scnStoreRecall key's presence makes this recall move the current scene; its value false
    // does not matter, as SceneRecall shows.
    EXPECT_TRUE(set("cmd_ScnRecall", {{"scnNo", 1}, {"scnStoreRecall", false}}));
    EXPECT_EQ(memoryLog, QStringList({"mems set cmd_ScnRecall"}));
}

// When the memories refuse to store into a free number, the table announces nothing, keeps no
// record and sends cmd_ScnClear for that number.
TEST_F(SceneTable, aStoreTheMemoriesRefuseIsNotAnnouncedAndLeavesNoRecord)
{
    recording->refused.insert("cmd_ScnStore");
    EXPECT_FALSE(store(0, "Zero"));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_TRUE(info(0).isEmpty());
    EXPECT_EQ(current(), scenes::noScene);
    // What a memory stored before the refusal goes with the scene.
    EXPECT_EQ(memoryLog, QStringList({"mems set cmd_ScnStore", "mems set cmd_ScnClear"}));
    // maps.value(1) is the cleanup request; its number 0 matches the refused store.
    EXPECT_EQ(recording->maps.value(1).value("scnNo").toInt(), 0);

    // Once the memories accept again, the same free number stores normally, so the refusal left
    // nothing in the way.
    recording->refused.clear();
    ASSERT_TRUE(store(0, "Again"));
    EXPECT_EQ(label(0), "Again");
}

TEST_F(SceneTable, aRefusedStoreOntoAStoredSceneKeepsItsRecordAndPresets)
{
    ASSERT_TRUE(store(1, "Kept"));
    const QString id = idAt(1);
    top.clear();
    memoryLog.clear();
    recording->refused.insert("cmd_ScnStore");
    // Unlike the free-number case, the memories are first asked with getList cmd_Mem and no
    // cmd_ScnClear follows the refusal, so the old presets survive.
    EXPECT_FALSE(store(1, "Other"));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_EQ(idAt(1), id);
    EXPECT_EQ(label(1), "Kept");
    // The memories are asked what they hold before they store; none is
    // cleared.
    EXPECT_EQ(memoryLog, QStringList({"mems getList cmd_Mem", "mems set cmd_ScnStore"}));
}

// On the engine, with the second of three memories unable to write its
// preset file: its folder is a plain file.
class SceneStoreOnMemories : public sceneTable
{
protected:
    // Four scene numbers with the second argument true: realMemories is available and each memory
    // keeps its preset files in dir/DEV/<key>.
    void SetUp() override { make(4, true); }

    QString memoryFolder(const QString &key) const { return dir.filePath("DEV/" + key); }
    // Replacing the folder with a plain file makes the memory unable to write presets into it; an
    // ASSERT failing here returns only from this helper, not from the test.
    void breakMemory(const QString &key)
    {
        ASSERT_TRUE(QDir(memoryFolder(key)).removeRecursively());
        ASSERT_TRUE(writeFile(memoryFolder(key), "not a folder"));
    }
    // Preset files are named after the scene id with a .pst suffix, as SceneWithGoneFiles relies
    // on when deleting them.
    QStringList presetFiles(const QString &key) const
    {
        return QDir(memoryFolder(key)).entryList({"*.pst"}, QDir::Files);
    }
    // The device label of memory `key`: a setting every preset of it holds.
    QVariantMap labelAddress(const QString &key) const
    {
        // The label address is the same for every memory; only the mem key inserted next picks
        // which memory is read or written.
        QVariantMap map = prmAddress(qad::settings, 0, 0, 0, 2);
        map.insert("mem", key);
        return map;
    }
    void setLabel(const QString &key, const QString &text)
    {
        QVariantMap map = labelAddress(key);
        map.insert("val", text);
        // Written straight to the memories, bypassing the scene table, so a later store captures
        // the value in the preset.
        ASSERT_TRUE(realMemories->set("cmd_Prm", map));
    }
    QString labelOf(const QString &key)
    {
        QVariantMap map = labelAddress(key);
        map.insert("flags", 16);
        // A refused get yields the text "failed", which never equals a label and so fails the
        // comparison visibly.
        return realMemories->get("cmd_Prm", map) ? map.value("val").toString() : "failed";
    }
    bool recall(int number)
    {
        // Carries scnStoreRecall so that a successful recall also makes the scene current.
        return set("cmd_ScnRecall", {{"scnNo", number}, {"scnStoreRecall", 0u}});
    }
};

TEST_F(SceneStoreOnMemories, aStoreRefusedByTheSecondMemoryLeavesNoSceneAndNoPreset)
{
    // Snapshot of memory 0's presets, to show that the first memory's write is undone when the
    // second one fails.
    const QStringList before = presetFiles("0");
    breakMemory("1");
    EXPECT_FALSE(store(2, "Two"));
    EXPECT_TRUE(info(2).isEmpty());
    EXPECT_TRUE(listed().isEmpty());
    // presetOf answers an empty id when a memory holds no preset for that number.
    EXPECT_EQ(presetOf("0", 2), "");
    EXPECT_EQ(presetOf("1", 2), "");
    EXPECT_EQ(presetFiles("0"), before);
    EXPECT_FALSE(top.names.contains("ntf_ScnStore"));
    // No store was announced, so the current scene stays at noScene.
    EXPECT_EQ(current(), scenes::noScene);
}

// Overwriting a stored scene: the second memory refuses, and the first
// holds the scene's earlier preset again, so a recall brings back what the
// first store took.
TEST_F(SceneStoreOnMemories, anOverwriteRefusedByTheSecondMemoryGivesTheFirstItsPresetBack)
{
    // Memory 0's label is "First" when scene 2 is first stored and "Second" when the overwrite is
    // tried; a recall afterwards tells which preset memory 0 holds.
    setLabel("0", "First");
    ASSERT_TRUE(store(2, "Two"));
    const QString id = idAt(2);
    setLabel("0", "Second");
    breakMemory("1");
    top.clear();
    EXPECT_FALSE(store(2, "Two"));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_EQ(idAt(2), id);
    // Both memories still point number 2 at the original id, although memory 0 wrote before memory
    // 1 failed.
    EXPECT_EQ(presetOf("0", 2), id);
    EXPECT_EQ(presetOf("1", 2), id);

    ASSERT_TRUE(recall(2));
    // "First" proves memory 0's preset file holds the earlier content again, not the "Second" its
    // write took.
    EXPECT_EQ(labelOf("0"), "First");
}

// One case of deleting scene 1's preset files: gone lists the memory keys whose file is removed,
// and recalled is the expected answer.
struct goneFilesRow
{
    const char *name;
    QStringList gone; // the memories whose preset file of the scene is deleted
    bool recalled;
};

void PrintTo(const goneFilesRow &row, std::ostream *out)
{
    *out << row.name;
}

// Inherits the real-memory setup, so each row starts with three memory folders and four numbers.
class SceneWithGoneFiles : public SceneStoreOnMemories,
                           public ::testing::WithParamInterface<goneFilesRow>
{
};

// A scene still listed whose preset files are gone recalls nothing: the
// recall is refused, nothing is announced and the current scene stays. One
// memory that still finds its preset makes it a recall.
TEST_P(SceneWithGoneFiles, aRecallIsOneOnlyWhenSomeMemoryFindsItsPreset)
{
    const goneFilesRow &row = GetParam();
    // Scene 1 is stored while memory 0's label is One and scene 2 while it is Two, so scene 2 is
    // current before the recall.
    setLabel("0", "One");
    ASSERT_TRUE(store(1, "One"));
    setLabel("0", "Two");
    ASSERT_TRUE(store(2, "Two"));
    for (const QString &key : row.gone)
        ASSERT_TRUE(QFile::remove(QDir(memoryFolder(key)).filePath(idAt(1) + ".pst")));
    top.clear();

    EXPECT_EQ(recall(1), row.recalled);
    // A refused recall leaves scene 2 current.
    EXPECT_EQ(current(), row.recalled ? 1u : 2u);
    EXPECT_EQ(top.names.contains("ntf_ScnRecall"), row.recalled);
    // Memory 0's label shows whether its own preset applied: in oneMemoryKeepsItsFile the recall
    // succeeds through memory 2, yet the label stays Two because memory 0's file is gone.
    EXPECT_EQ(labelOf("0"), row.gone.contains("0") ? "Two" : "One");
}

// Rows run from every file gone, through only memory 2 keeping its file, to no file gone.
INSTANTIATE_TEST_SUITE_P(Rows, SceneWithGoneFiles,
    ::testing::Values(goneFilesRow{"everyFileGone", {"0", "1", "2"}, false},
        goneFilesRow{"oneMemoryKeepsItsFile", {"0", "1"}, true},
        goneFilesRow{"noneGone", {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

// The device has recalled the scene whatever files the project holds: its
// recall, written back, makes the scene current and is announced, though no
// memory finds a preset to apply.
TEST_F(SceneStoreOnMemories, theDevicesRecallOfASceneWhoseFilesAreGoneMakesItCurrent)
{
    // Same setup as the gone-files rows with every file of scene 1 deleted, but now the request is
    // marked as a recall the device has already made.
    setLabel("0", "One");
    ASSERT_TRUE(store(1, "One"));
    setLabel("0", "Two");
    ASSERT_TRUE(store(2, "Two"));
    for (const char *key : {"0", "1", "2"})
        ASSERT_TRUE(QFile::remove(QDir(memoryFolder(key)).filePath(idAt(1) + ".pst")));
    top.clear();

    EXPECT_TRUE(set("cmd_ScnRecall",
        {{"scnNo", 1}, {"scnStoreRecall", false}, {sceneKeys::keyDeviceRecall, true}}));
    EXPECT_EQ(current(), 1u);
    ASSERT_TRUE(top.names.contains("ntf_ScnRecall"));
    // The device-recall marker is used by the table only and is not passed on in the notification.
    EXPECT_FALSE(top.first("ntf_ScnRecall").contains(sceneKeys::keyDeviceRecall));
    // No preset was applied, so memory 0 still shows the label stored with scene 2.
    EXPECT_EQ(labelOf("0"), "Two");
}

// occupied says whether number 2 holds a scene, storeRecall whether the request carries
// scnStoreRecall, result the expected answer and sent the expected notifications.
struct recallRow
{
    const char *name;
    bool occupied;
    bool storeRecall;
    bool result;
    QStringList sent;
};

void PrintTo(const recallRow &row, std::ostream *out)
{
    *out << row.name;
}

class SceneRecall : public SceneTable, public ::testing::WithParamInterface<recallRow>
{
};

// Only a recall that says "scnStoreRecall" answers true and moves the
// current scene; the others still recall.
TEST_P(SceneRecall, recallsAndAnswersByScnStoreRecall)
{
    const recallRow &row = GetParam();
    // Scene 0 is stored first so every row has a current scene other than 2.
    ASSERT_TRUE(store(0));
    if (row.occupied) {
        ASSERT_TRUE(store(2, "Two"));
    }
    // When 2 was stored it became current; storing onto scene 0 again moves current back to 0, so
    // every row starts with current 0.
    ASSERT_TRUE(store(0));
    top.clear();
    memoryLog.clear();
    QVariantMap request{{"scnNo", 2}};
    if (row.storeRecall)
        request.insert("scnStoreRecall", false);
    EXPECT_EQ(set("cmd_ScnRecall", request), row.result);
    EXPECT_EQ(top.names, row.sent);
    // The memories are asked to recall only when number 2 holds a scene.
    EXPECT_EQ(memoryLog, row.occupied ? QStringList({"mems set cmd_ScnRecall"}) : QStringList());
    if (row.occupied) {
        EXPECT_EQ(top.first("ntf_ScnRecall").value("scnLabel").toString(), "Two");
    }
    // Only storedWithStoreRecall moves current to 2; storedPlain recalls and announces but answers
    // false and leaves 0.
    EXPECT_EQ(current(), row.occupied && row.storeRecall ? 2u : 0u);
}

// A free number sends nothing either way, yet freeWithStoreRecall still answers true.
INSTANTIATE_TEST_SUITE_P(Rows, SceneRecall,
    ::testing::Values(recallRow{"storedWithStoreRecall", true, true, true,
                          {"ntf_ScnRecall", "ntf_CurScene", "ntf_ProjectModify"}},
        recallRow{"storedPlain", true, false, false, {"ntf_ScnRecall"}},
        recallRow{"freeWithStoreRecall", false, true, true, {}},
        recallRow{"freePlain", false, false, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SceneTable, clearingTheCurrentSceneLeavesItsNumberCurrent)
{
    ASSERT_TRUE(store(1, "One"));
    // Attaching a song via cmd_ScnWave lets the test see the clear remove the scene's song as well
    // as its record.
    QVariantMap song = songSettings("a.mp3");
    song.insert("scnNo", 1);
    ASSERT_TRUE(set("cmd_ScnWave", song));
    const QString id = idAt(1);
    top.clear();
    memoryLog.clear();
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 1}}));
    EXPECT_EQ(top.names, QStringList({"ntf_ScnClear", "ntf_ProjectModify"}));
    // The clear notification carries the number, id and label the record had before it went.
    const QVariantMap cleared = top.first("ntf_ScnClear");
    EXPECT_EQ(cleared.value("scnNo").toUInt(), 1u);
    EXPECT_EQ(cleared.value("scnID").toString(), id);
    EXPECT_EQ(cleared.value("scnLabel").toString(), "One");
    EXPECT_EQ(memoryLog, QStringList({"mems set cmd_ScnClear"}));
    EXPECT_TRUE(info(1).isEmpty());
    EXPECT_TRUE(sceneSongs().isEmpty());

    QVariantMap map;
    ASSERT_TRUE(table->get("cmd_CurScene", map));
    // The emptied number 1 is still reported as current.
    EXPECT_EQ(map, QVariantMap({{"scnNo", 1u}}));
    // A free number clears without a word.
    top.clear();
    // Clearing a free number answers true and announces nothing.
    EXPECT_TRUE(set("cmd_ScnClear", {{"scnNo", 1}}));
    EXPECT_TRUE(top.names.isEmpty());
}

TEST_F(SceneTable, theCurrentSceneMovesOnlyToAnotherStoredScene)
{
    EXPECT_EQ(current(), scenes::noScene);
    ASSERT_TRUE(store(0));
    ASSERT_TRUE(store(3));
    const struct
    {
        QVariant number;
        quint32 current;
    } rows[] = {{0, 0}, {1, 0}, {255, 0}, {4, 0}, {"x", 0}, {3, 3}, {3, 3}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.number.toString().toStdString());
        top.clear();
        const quint32 before = current();
        // Each row answers true, whether or not the current scene moved.
        EXPECT_TRUE(set("cmd_CurScene", {{"scnNo", row.number}}));
        EXPECT_EQ(current(), row.current);
        EXPECT_EQ(top.names.contains("ntf_CurScene"), before != row.current);
    }
    QVariantMap withRecord{{"scnID", idAt(3)}};
    // With scnID in the map the get still answers number 3 and adds the scene's label.
    ASSERT_TRUE(table->get("cmd_CurScene", withRecord));
    EXPECT_EQ(withRecord.value("scnNo").toUInt(), 3u);
    EXPECT_TRUE(withRecord.contains("scnLabel"));
}

// cmd is the update to send, protectedScene sets option "1" or "0" first, request holds extra
// fields, and optionAfter is the option text expected afterwards.
struct protectionRow
{
    const char *name;
    const char *cmd;
    bool protectedScene;
    QVariantMap request;
    bool result;
    const char *optionAfter;
};

void PrintTo(const protectionRow &row, std::ostream *out)
{
    *out << row.name;
}

class SceneProtection : public SceneTable, public ::testing::WithParamInterface<protectionRow>
{
};

TEST_P(SceneProtection, anUpdateOfAProtectedSceneMustNotKeepBitZero)
{
    const protectionRow &row = GetParam();
    ASSERT_TRUE(store(1));
    protect(1, row.protectedScene ? "1" : "0");
    top.clear();
    QVariantMap request = row.request;
    request.insert("scnNo", 1);
    // scnGPI "1/1" marks whether the update was applied, checked against result below.
    request.insert("scnGPI", "1/1");
    EXPECT_EQ(set(row.cmd, request), row.result);
    EXPECT_EQ(option(1), row.optionAfter);
    EXPECT_EQ(info(1).value("scnGPI").toString() == "1/1", row.result);
    if (row.result) {
        EXPECT_EQ(top.names, QStringList({"ntf_ScnInfo", "ntf_ProjectModify"}));
        EXPECT_EQ(top.first("ntf_ScnInfo").value("scnID").toString(), idAt(1));
    } else {
        EXPECT_TRUE(top.names.isEmpty());
    }
}

// An update that would leave bit 0 set is refused only when it sets it on an unprotected scene
// through cmd_ScnGpiOut or keeps it on a protected one; cmd_ScnEdit may set it ("3"), and leaving
// scnOption out keeps the protection.
INSTANTIATE_TEST_SUITE_P(Rows, SceneProtection,
    ::testing::Values(
        protectionRow{"infoUnprotects", "cmd_ScnEdit", true, {{"scnOption", "0"}}, true, "0"},
        protectionRow{"infoKeepsProtection", "cmd_ScnEdit", true, {{"scnOption", "1"}}, false, "1"},
        protectionRow{"infoSaysNothing", "cmd_ScnEdit", true, {}, true, "1"},
        protectionRow{"gpiSaysNothing", "cmd_ScnGpiOut", true, {}, true, "1"},
        protectionRow{
            "gpiProtectsUnprotected", "cmd_ScnGpiOut", false, {{"scnOption", "1"}}, false, "0"},
        protectionRow{"editProtects", "cmd_ScnEdit", false, {{"scnOption", "3"}}, true, "3"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SceneTable, aFieldUpdateUnprotectsThroughScnInfo)
{
    ASSERT_TRUE(store(1));
    protect(1);
    // Refused because option "1" keeps the protection, even though the label change alone would be
    // an ordinary edit.
    EXPECT_FALSE(set("cmd_ScnInfo", {{"scnNo", 1}, {"scnOption", "1"}, {"scnLabel", "X"}}));
    EXPECT_TRUE(set("cmd_ScnInfo", {{"scnNo", 1}, {"scnOption", "0"}}));
    EXPECT_EQ(option(1), "0");
    // Number 2 holds no scene, so there is no record to update.
    EXPECT_FALSE(set("cmd_ScnInfo", {{"scnNo", 2}, {"scnLabel", "X"}}));
}

TEST_F(SceneTable, anUpdateKeepsPartialUpToDate)
{
    ASSERT_TRUE(store(1));
    const struct
    {
        const char *name;
        QVariantMap masks;
        QVariantMap memories;
        const char *partial;
    } rows[] = {
        {"nothingLeftOut", {{"scnPNLPartial", "1/1"}, {"scnMP3Partial", "1"}}, {}, "false"},
        {"aPanelLeftOut", {{"scnPNLPartial", "1/0"}}, {}, "true"},
        {"theSdPlayerLeftOut", {{"scnPNLPartial", "1/1"}, {"scnMP3Partial", "0"}}, {}, "true"},
        {"aMemoryFilter", {{"scnMP3Partial", "1"}}, {{"partial", true}}, "true"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The memories' cmd_IsPartial reply is set per row; an empty map reports nothing partial.
        recording->replies.insert("cmd_IsPartial", row.memories);
        QVariantMap request = row.masks;
        request.insert("scnNo", 1);
        ASSERT_TRUE(set("cmd_ScnPanelPartial", request));
        // Rows run in order on one scene: the last row sends no panel mask and keeps the 1/1 from
        // the row before, so its "true" comes from the memories' reply.
        EXPECT_EQ(info(1).value("partial").toString(), row.partial);
    }
}

TEST_F(SceneTable, anAddOntoAStoredSceneOnlyMergesOptionBits)
{
    ASSERT_TRUE(store(1, "Kept"));
    protect(1, "4");
    top.clear();
    // Adding onto a stored scene keeps its label and only merges option bits: 4 | 2 gives "6".
    EXPECT_TRUE(addInfo({{"scnNo", 1}, {"scnOption", "2"}, {"scnLabel", "New"}}));
    EXPECT_EQ(label(1), "Kept");
    EXPECT_EQ(option(1), "6");
    EXPECT_EQ(top.names, QStringList({"ntf_ScnInfo"}));
    protect(1, "1");
    // With bit 0 set the scene is protected, so even a merge is refused and the option stays "1".
    EXPECT_FALSE(addInfo({{"scnNo", 1}, {"scnOption", "2"}}));
    EXPECT_EQ(option(1), "1");
}

TEST_F(SceneTable, anAddIntoAFreeNumberNeedsAnIdOfItsOwn)
{
    // An add into a free number keeps the given id instead of making one, and announces
    // ntf_ScnAdd.
    ASSERT_TRUE(addInfo({{"scnNo", 0}, {"scnID", "A"}, {"scnLabel", "Zero"}}));
    EXPECT_EQ(top.names, QStringList({"ntf_ScnAdd"}));
    EXPECT_EQ(top.first("ntf_ScnAdd").value("scnID").toString(), "A");
    EXPECT_EQ(label(0), "Zero");
    const struct
    {
        const char *name;
        QVariantMap request;
    } refused[] = {
        {"idUsedElsewhere", {{"scnNo", 2}, {"scnID", "A"}}},
        {"noId", {{"scnNo", 2}}},
        {"emptyId", {{"scnNo", 2}, {"scnID", ""}}},
        // The id names the memories' preset files.
        {"idLeavingTheFolder", {{"scnNo", 2}, {"scnID", "../x"}}},
        {"idWithAColon", {{"scnNo", 2}, {"scnID", "a:b"}}},
        {"numberOutside", {{"scnNo", 4}, {"scnID", "B"}}},
    };
    // Each refused add leaves no record at number 2 and sends nothing.
    for (const auto &row : refused) {
        SCOPED_TRACE(row.name);
        top.clear();
        EXPECT_FALSE(addInfo(row.request));
        EXPECT_TRUE(top.names.isEmpty());
        EXPECT_TRUE(info(2).isEmpty());
    }
    // Records are children keyed by id; only "A" was ever accepted.
    EXPECT_EQ(table->children().keys(), QStringList({"A"}));
}

TEST_F(SceneTable, theListNamesStoredNumbersRisingAsDecimalText)
{
    // Rebuilds with 12 numbers so two-digit numbers exist.
    make(12);
    EXPECT_TRUE(listed().isEmpty());
    for (int number : {10, 2, 11})
        ASSERT_TRUE(store(number));
    // Sorted by number, not as text: "2" comes before "10", where text order would put it last.
    EXPECT_EQ(listed(), QStringList({"2", "10", "11"}));
}

TEST_F(SceneTable, aWholeTableReplacementSkipsEntriesOutsideTheTable)
{
    ASSERT_TRUE(store(0, "Old"));
    top.clear();
    memoryLog.clear();
    // Accepted: number "1" given as text and number 3; skipped: 4 outside the table, an entry with
    // no number, "x", and an empty id.
    ASSERT_TRUE(replace({{{"scnNo", 4}, {"scnID", "X"}}, {{"scnNo", "1"}, {"scnID", "B"}},
        {{"scnID", "C"}}, {{"scnNo", "x"}, {"scnID", "D"}}, {{"scnNo", 2}, {"scnID", ""}},
        {{"scnNo", 3}, {"scnID", "E"}, {"scnLabel", "Three"}}}));
    EXPECT_EQ(listed(), QStringList({"1", "3"}));
    EXPECT_EQ(idAt(1), "B");
    EXPECT_EQ(label(3), "Three");
    // The old scene 0 and its id are gone; replacement swaps the whole table.
    EXPECT_EQ(table->children().keys(), QStringList({"B", "E"}));
    // A replacement announces nothing and does not involve the memories.
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_TRUE(memoryLog.isEmpty());
}

// Fault pinned: the replaced records stayed among the children, so sending
// the same scenes again failed at the first id and left their songs behind.
TEST_F(SceneTable, aReplacementWithTheSameScenesLeavesNoOrphan)
{
    ASSERT_TRUE(store(0, "Zero"));
    ASSERT_TRUE(store(2, "Two"));
    QVariantMap song = songSettings("a.mp3");
    song.insert("scnNo", 2);
    ASSERT_TRUE(set("cmd_ScnWave", song));
    // Once as the list comes, with the song's data; once by song number only.
    for (const bool bySongNumber : {false, true}) {
        SCOPED_TRACE(bySongNumber);
        QVariantMap keys;
        QList<QVariantMap> list;
        // The list the table itself hands out is fed back as the replacement.
        ASSERT_TRUE(table->getList("cmd_ScnInfo", keys, list));
        for (QVariantMap &entry : list) {
            if (bySongNumber)
                entry.remove("PstData");
        }
        ASSERT_TRUE(replace(list));
    }
    EXPECT_EQ(listed(), QStringList({"0", "2"}));
    EXPECT_EQ(label(2), "Two");
    EXPECT_EQ(info(2).value("mp3_name").toString(), "a.mp3");
    // Still two records and one song after two rounds.
    EXPECT_EQ(table->children().size(), 2);
    EXPECT_EQ(sceneSongs(), QStringList({info(2).value("scnMP3").toString()}));
}

// The ids become the memories' preset file names: a list is taken whole or
// not at all.
TEST_F(SceneTable, aReplacementWithABadEntryChangesNothing)
{
    ASSERT_TRUE(store(0, "Zero"));
    const QString id = idAt(0);
    const struct
    {
        const char *name;
        QList<QVariantMap> list;
    } rows[] = {
        {"idLeavingTheFolder", {{{"scnNo", 1}, {"scnID", "B"}}, {{"scnNo", 2}, {"scnID", "../x"}}}},
        {"idTwice", {{{"scnNo", 1}, {"scnID", "B"}}, {{"scnNo", 2}, {"scnID", "B"}}}},
        {"numberTwice", {{{"scnNo", 1}, {"scnID", "B"}}, {{"scnNo", 1}, {"scnID", "C"}}}},
    };
    // Each list has a valid first entry, yet B is not added, so validation happens before anything
    // is replaced.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(replace(row.list));
        EXPECT_EQ(listed(), QStringList({"0"}));
        EXPECT_EQ(idAt(0), id);
        EXPECT_EQ(table->children().keys(), QStringList({id}));
    }
}

TEST_F(SceneTable, otherCommandsGoToTheRecordTheirIdNames)
{
    ASSERT_TRUE(store(0, "Zero"));
    QVariantMap wave{{"scnID", idAt(0)}};
    // With scnID given, remove and childRemove reach the record that id names.
    EXPECT_TRUE(table->remove("cmd_ScnWave", wave));
    EXPECT_TRUE(table->childRemove("cmd_ScnWave", wave));
    QVariantMap nobody{{"scnID", "nobody"}};
    EXPECT_FALSE(table->remove("cmd_ScnWave", nobody));
    QVariantMap exchange;
    // cmd_ExSceneList is answered false by both get and set on this table.
    EXPECT_FALSE(table->get("cmd_ExSceneList", exchange));
    EXPECT_FALSE(table->set("cmd_ExSceneList", exchange));
}

} // namespace
