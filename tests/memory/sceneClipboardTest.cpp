/*
 * Tests the scene table's clipboard commands (copy, paste, cut and insert), its recall-filter copy
 * and paste, and how it reports partial-list commits. Each test drives one scenes object through
 * set, get, setList and getList. SceneClipboard builds the default table over a recording memory
 * node, so memoryLog shows which commands reached the memories and top collects what the table
 * sends upward. SceneRenumbering builds real memories instead, so each memory's preset for a
 * number can be compared with the scene id there. Tests clear top and memoryLog just before the
 * step under test, so that only that step's traffic is compared.
 */
#include "sceneSupport.h"

#include <gtest/gtest.h>

namespace {

// Helpers over the default table of four numbers with recording memories: the clipboard flags, a
// scene's recall masks and its song.
class SceneClipboard : public sceneTable
{
protected:
    // make() with its defaults gives numbers 0 to 3 over the recording node.
    void SetUp() override { make(); }

    // Reads "isCopyBuf" from a clipboard query; the EXPECT makes a refused query fail the test
    // even though false is returned.
    bool copyFlag(const char *cmd)
    {
        QVariantMap map;
        EXPECT_TRUE(table->get(cmd, map));
        return map.value("isCopyBuf").toBool();
    }
    // Returns an empty map when the table refuses, so a comparison with a full map fails instead
    // of passing on the keys that were sent.
    QVariantMap masks(int number)
    {
        QVariantMap map{{"scnNo", number}};
        return table->get("cmd_ScnPanelPartial", map) ? map : QVariantMap();
    }
    // Sets the three masks in one request: the panel mask, the scnSCPPartial mask and the player
    // mask.
    bool setMasks(int number, const QString &panels, const QString &phones, const QString &player)
    {
        return set("cmd_ScnPanelPartial",
            {{"scnNo", number}, {"scnPNLPartial", panels}, {"scnSCPPartial", phones},
                {"scnMP3Partial", player}});
    }
    // The song's settings plus the scene number go out as cmd_ScnWave; the table then holds a
    // library item for the scene, which reads back as scnMP3.
    bool giveSong(int number, const QString &name)
    {
        QVariantMap song = songSettings(name);
        song.insert("scnNo", number);
        return set("cmd_ScnWave", song);
    }
};

// On the engine: every memory keeps a preset per scene number.
class SceneRenumbering : public SceneClipboard
{
protected:
    // Real memories are needed because presetOf reads realMemories, which stays null in the
    // default fixture.
    void SetUp() override { make(4, true); }

    // The id of the scene at each number and of each memory's preset there.
    void expectTogether(const QStringList &ids)
    {
        // For each number, the scene id must equal the preset name in memories "0", "1" and "2".
        // An empty expected id means a free number whose presets also read back empty.
        for (int number = 0; number < ids.size(); ++number) {
            SCOPED_TRACE(number);
            EXPECT_EQ(idAt(number), ids[number]);
            for (const char *key : {"0", "1", "2"})
                EXPECT_EQ(presetOf(key, number), ids[number]) << key;
        }
    }
};

// A copy of a stored scene raises the flag; a copy of the free number 1 still succeeds but empties
// the clipboard.
TEST_F(SceneClipboard, copyingAFreeNumberEmptiesTheClipboard)
{
    ASSERT_TRUE(store(0, "Zero"));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 0}}));
    EXPECT_TRUE(copyFlag("cmd_IsPstCopy"));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 1}}));
    EXPECT_FALSE(copyFlag("cmd_IsPstCopy"));
    // Number 4 is one past the last number 3, so the copy is refused before the memories are
    // asked; the log count of two shows this.
    EXPECT_FALSE(set("cmd_ScnCopy", {{"scnNo", 4}}));
    EXPECT_EQ(memoryLog.count("mems set cmd_ScnCopy"), 2);
}

TEST_F(SceneClipboard, anEmptyClipboardPastedOntoASceneClearsIt)
{
    ASSERT_TRUE(store(0, "Zero"));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 1}}));
    // Cleared so that only the pastes below are compared.
    memoryLog.clear();
    // Into a free number nothing happens.
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 2}}));
    // An empty clipboard pasted onto a free number sends nothing to the memories.
    EXPECT_TRUE(memoryLog.isEmpty());
    top.clear();
    // Onto an occupied scene, the empty paste acts as a clear: the record goes, and the memories
    // get cmd_ScnClear rather than cmd_ScnPaste.
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 0}}));
    EXPECT_TRUE(info(0).isEmpty());
    EXPECT_EQ(top.names, QStringList({"ntf_ScnClear", "ntf_ProjectModify"}));
    EXPECT_EQ(memoryLog, QStringList({"mems set cmd_ScnClear"}));
}

TEST_F(SceneClipboard, aPasteTakesEverythingButTheTargetsId)
{
    ASSERT_TRUE(store(0, "Source"));
    // The source gets a GPI output, masks and option "1" before the copy, so every field the paste
    // should carry has a value to compare.
    ASSERT_TRUE(set("cmd_ScnGpiOut", {{"scnNo", 0}, {"scnGPI", "1/0"}}));
    ASSERT_TRUE(setMasks(0, "0/1", "1", "1"));
    ASSERT_TRUE(set("cmd_ScnInfo", {{"scnNo", 0}, {"scnOption", "1"}}));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 0}}));
    ASSERT_TRUE(store(2, "Target"));
    // Kept so the test can show that the paste leaves the target's id in place.
    const QString target = idAt(2);
    top.clear();
    memoryLog.clear();

    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 2}}));
    const QVariantMap pasted = info(2);
    EXPECT_EQ(pasted.value("scnID").toString(), target);
    // "partial" is included because the table derives it from the masks, so it must follow them.
    for (const char *key : {"scnLabel", "scnOption", "scnGPI", "scnPNLPartial", "partial"})
        EXPECT_EQ(pasted.value(key), info(0).value(key)) << key;
    // A paste onto an occupied number sends no ntf_ScnAdd, only the modify notice.
    EXPECT_EQ(top.names, QStringList({"ntf_ProjectModify"}));
    EXPECT_EQ(memoryLog, QStringList({"mems set cmd_ScnPaste"}));
    // The last map the memories received names the target's id, so presets are pasted under the
    // target rather than the source.
    EXPECT_EQ(recording->maps.last().value("scnID").toString(), target);

    // The pasted protection now guards the target.
    EXPECT_FALSE(set("cmd_ScnPaste", {{"scnNo", 2}}));
    // Cut and clear are refused as well, with the same option "1" copied from the source.
    EXPECT_FALSE(set("cmd_ScnCut", {{"scnNo", 2}}));
    EXPECT_FALSE(set("cmd_ScnClear", {{"scnNo", 2}}));
}

// A paste into the free number 3 creates a fresh braced uuid that differs from the source's. It
// announces ntf_ScnAdd before ntf_ProjectModify and gives the memories the new id with number "3".
TEST_F(SceneClipboard, aPasteIntoAFreeNumberMakesANewScene)
{
    ASSERT_TRUE(store(0, "Source"));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 0}}));
    top.clear();
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 3}}));
    const QString id = idAt(3);
    EXPECT_TRUE(isBracedUuid(id));
    EXPECT_NE(id, idAt(0));
    EXPECT_EQ(info(3).value("scnLabel").toString(), "Source");
    EXPECT_EQ(top.names, QStringList({"ntf_ScnAdd", "ntf_ProjectModify"}));
    EXPECT_EQ(recording->maps.last().value("scnID").toString(), id);
    EXPECT_EQ(recording->maps.last().value("scnNo").toString(), "3");
}

// Each paste, whether onto the occupied 1 or the free 2, makes a new library item instead of
// sharing the source's scnMP3.
TEST_F(SceneClipboard, aPastedSongIsAnItemOfTheTargetsOwn)
{
    ASSERT_TRUE(store(0, "Source"));
    ASSERT_TRUE(giveSong(0, "a.mp3"));
    ASSERT_TRUE(store(1, "Target"));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 0}}));
    const QString source = info(0).value("scnMP3").toString();
    for (int target : {1, 2}) {
        SCOPED_TRACE(target);
        ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", target}}));
        const QVariantMap pasted = info(target);
        EXPECT_EQ(pasted.value("mp3_name").toString(), "a.mp3");
        EXPECT_NE(pasted.value("scnMP3").toString(), source);
    }
    // Clearing the source must not take the targets' songs with it.
    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 0}}));
    EXPECT_EQ(info(1).value("mp3_name").toString(), "a.mp3");
    EXPECT_EQ(info(2).value("mp3_name").toString(), "a.mp3");
    // sceneSongs deletes and returns every item of the scenes' owner; two means the source's item
    // went with its clear and each target kept its own.
    EXPECT_EQ(sceneSongs().size(), 2);
}

// Pasting a songless scene onto one with a song removes the target's scnMP3, and the library is
// left with no scene item.
TEST_F(SceneClipboard, aPasteOfASceneWithoutASongDropsTheTargetsSong)
{
    ASSERT_TRUE(store(0, "Source"));
    ASSERT_TRUE(store(1, "Target"));
    ASSERT_TRUE(giveSong(1, "a.mp3"));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 0}}));
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 1}}));
    EXPECT_FALSE(info(1).contains("scnMP3"));
    EXPECT_TRUE(sceneSongs().isEmpty());
}

// Cutting 1 from {0,1,2} moves scene 2 and its presets down to 1 and leaves 2 and 3 free. The
// current scene follows from 2 to 1, and the cut also fills the clipboard.
TEST_F(SceneRenumbering, aCutMovesTheLaterScenesAndTheirPresetsDown)
{
    for (int number : {0, 1, 2})
        ASSERT_TRUE(store(number));
    const QStringList ids{idAt(0), idAt(1), idAt(2)};
    // A store makes its number current, so after storing 0, 1 and 2 the current scene is 2.
    ASSERT_EQ(current(), 2u);
    top.clear();
    ASSERT_TRUE(set("cmd_ScnCut", {{"scnNo", 1}}));
    expectTogether({ids[0], ids[2], "", ""});
    EXPECT_EQ(current(), 1u);
    // The position of ntf_CurScene in top.names indexes the matching list in top.lists.
    const int changed = int(top.names.indexOf("ntf_CurScene"));
    ASSERT_GE(changed, 0);
    EXPECT_EQ(top.lists[changed].value(0).value("type").toString(), "cmd_ScnCut");
    EXPECT_EQ(top.lists[changed].value(0).value("scnNo").toUInt(), 1u);
    EXPECT_TRUE(copyFlag("cmd_IsPstCopy"));

    // The cut scene pastes back with a new id.
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 3}}));
    const QString pasted = idAt(3);
    EXPECT_NE(pasted, ids[1]);
    expectTogether({ids[0], ids[2], "", pasted});
}

// Storing 1 and then 0 makes 0 current. Cutting 0 moves scene 1 down to 0, and the current number
// stays 0 rather than going negative.
TEST_F(SceneRenumbering, cuttingSceneZeroWhileCurrentKeepsNumberZero)
{
    ASSERT_TRUE(store(1));
    ASSERT_TRUE(store(0));
    const QString second = idAt(1);
    ASSERT_EQ(current(), 0u);
    ASSERT_TRUE(set("cmd_ScnCut", {{"scnNo", 0}}));
    EXPECT_EQ(current(), 0u);
    expectTogether({second, "", "", ""});
}

// With 3 occupied, the shift would push scene 3 past the table, so the insert is refused and
// nothing moves.
TEST_F(SceneRenumbering, anInsertNeedsAFreeLastNumber)
{
    for (int number : {0, 1, 3})
        ASSERT_TRUE(store(number));
    QStringList ids{idAt(0), idAt(1), "", idAt(3)};
    EXPECT_FALSE(set("cmd_ScnInsert", {{"scnNo", 1}}));
    expectTogether(ids);

    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 3}}));
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 2}})); // an empty clipboard
    // Making 1 current lets the test show that the insert carries the current number up with the
    // shifted scene.
    ASSERT_TRUE(set("cmd_CurScene", {{"scnNo", 1}}));
    top.clear();
    ASSERT_TRUE(set("cmd_ScnInsert", {{"scnNo", 1}}));
    // Scene 1 moves to 2, and number 1 is left free because the clipboard is empty.
    expectTogether({ids[0], "", ids[1], ""});
    EXPECT_EQ(current(), 2u);
    // No ntf_ScnAdd appears, because nothing was pasted into the freed number.
    EXPECT_EQ(top.names, QStringList({"ntf_CurScene", "ntf_ProjectModify"}));
}

// With scene 0 copied, an insert at 0 shifts 0 and 1 up to 1 and 2, then pastes the copy into 0
// under a new id with the label "Zero".
TEST_F(SceneRenumbering, anInsertPastesTheClipboardIntoTheFreedNumber)
{
    ASSERT_TRUE(store(0, "Zero"));
    ASSERT_TRUE(store(1, "One"));
    const QStringList ids{idAt(0), idAt(1)};
    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 0}}));
    ASSERT_TRUE(set("cmd_ScnInsert", {{"scnNo", 0}}));
    const QString pasted = idAt(0);
    EXPECT_EQ(info(0).value("scnLabel").toString(), "Zero");
    expectTogether({pasted, ids[0], ids[1], ""});
    // The last store made 1 current, and the shift carries it to 2.
    EXPECT_EQ(current(), 2u);
}

// get cmd_RftPaste previews a filter paste. With nothing copied, each asked mask comes back in the
// same shape with every element set to 1 ("0/1/0" gives "1/1/1", "" stays ""), and no keys are
// added. After a copy, the copied filter's three masks replace whatever was asked.
TEST_F(SceneClipboard, thePreviewOfARecallFilterPaste)
{
    ASSERT_TRUE(store(0));
    const struct
    {
        const char *name;
        bool copied; // a filter "0/0", "1", "0" copied from scene 0
        QVariantMap asked;
        QVariantMap answered;
    } rows[] = {
        {"nothingCopied", false, {{"scnPNLPartial", "0/1/0"}}, {{"scnPNLPartial", "1/1/1"}}},
        {"nothingCopiedAllMasks", false,
            {{"scnPNLPartial", "0"}, {"scnSCPPartial", "1/0"}, {"scnMP3Partial", ""}},
            {{"scnPNLPartial", "1"}, {"scnSCPPartial", "1/1"}, {"scnMP3Partial", ""}}},
        {"copied", true, {{"scnPNLPartial", "1/1/1"}},
            {{"scnPNLPartial", "0/0"}, {"scnSCPPartial", "1"}, {"scnMP3Partial", "0"}}},
    };
    // The copied row comes last, so the earlier rows run before any filter is copied.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.copied) {
            ASSERT_TRUE(setMasks(0, "0/0", "1", "0"));
            ASSERT_TRUE(set("cmd_RftCopy", {{"scnNo", 0}}));
        }
        // The get fills the map in place, so it works on a copy of the row's map.
        QVariantMap map = row.asked;
        ASSERT_TRUE(table->get("cmd_RftPaste", map));
        EXPECT_EQ(map, row.answered);
    }
}

// A filter paste without a copy resets the masks to all ones in their existing shapes, turns
// "partial" from true to false, and sends only ntf_ScnInfo.
TEST_F(SceneClipboard, aRecallFilterPasteWithoutACopyRecallsEverything)
{
    ASSERT_TRUE(store(1));
    ASSERT_TRUE(setMasks(1, "0/1", "0", "0"));
    // The 0s in the masks make the scene partial before the paste.
    ASSERT_EQ(info(1).value("partial").toString(), "true");
    EXPECT_FALSE(copyFlag("cmd_IsRftCopy"));
    top.clear();
    memoryLog.clear();
    ASSERT_TRUE(set("cmd_RftPaste", {{"scnNo", 1}}));
    EXPECT_EQ(masks(1),
        QVariantMap({{"scnNo", 1}, {"scnID", idAt(1)}, {"scnPNLPartial", "1/1"},
            {"scnSCPPartial", "1"}, {"scnMP3Partial", "1"}}));
    EXPECT_EQ(info(1).value("partial").toString(), "false");
    EXPECT_EQ(top.names, QStringList({"ntf_ScnInfo"}));
    EXPECT_EQ(top.first("ntf_ScnInfo").value("scnNo").toString(), "1");
    EXPECT_TRUE(memoryLog.contains("mems set cmd_RftPaste"));
}

// The filter copied from 0 contains a 0 element, so pasting it makes scene 2 partial.
TEST_F(SceneClipboard, aCopiedRecallFilterPastesOntoAnotherScene)
{
    ASSERT_TRUE(store(0));
    ASSERT_TRUE(store(2));
    ASSERT_TRUE(setMasks(0, "1/0", "1", "1"));
    ASSERT_TRUE(set("cmd_RftCopy", {{"scnNo", 0}}));
    EXPECT_TRUE(copyFlag("cmd_IsRftCopy"));
    ASSERT_TRUE(set("cmd_RftPaste", {{"scnNo", 2}}));
    EXPECT_EQ(masks(2).value("scnPNLPartial").toString(), "1/0");
    EXPECT_EQ(info(2).value("partial").toString(), "true");

    // A copy of a free number copies an empty filter and still counts.
    ASSERT_TRUE(set("cmd_RftCopy", {{"scnNo", 3}}));
    EXPECT_TRUE(copyFlag("cmd_IsRftCopy"));
}

// On the free number 1, the memories are still asked, but the table fails and sends nothing;
// number 4 lies outside the table and is refused.
TEST_F(SceneClipboard, aRecallFilterPasteIntoAFreeNumberAsksTheMemoriesAndFails)
{
    memoryLog.clear();
    EXPECT_FALSE(set("cmd_RftPaste", {{"scnNo", 1}}));
    EXPECT_TRUE(memoryLog.contains("mems set cmd_RftPaste"));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_FALSE(set("cmd_RftPaste", {{"scnNo", 4}}));
}

// refused makes the recording node decline cmd_WkPartial, and occupied stores scene 1 first.
// result is the expected "result" text of rep_ScnPartial, and sent lists the expected
// notifications in order.
struct commitRow
{
    const char *name;
    bool refused;
    bool occupied;
    QString result;
    QStringList sent;
};

// Names each case by its row in gtest output.
void PrintTo(const commitRow &row, std::ostream *out)
{
    *out << row.name;
}

class SceneCommit : public SceneClipboard, public ::testing::WithParamInterface<commitRow>
{
};

// setList cmd_WkPartial returns true only when the report's result is "0", and the report repeats
// the request's page and scnNo.
TEST_P(SceneCommit, reportsWithTheRequestsKeys)
{
    const commitRow &row = GetParam();
    if (row.occupied) {
        ASSERT_TRUE(store(1));
    }
    // The recording node answers false for the named command.
    if (row.refused)
        recording->refused.insert("cmd_WkPartial");
    top.clear();
    // "page" is not a scene key; the test expects it to come back unchanged in the report.
    QVariantMap keys{{"scnNo", 1}, {"page", "p"}};
    QList<QVariantMap> list;
    EXPECT_EQ(table->setList("cmd_WkPartial", keys, list), row.result == "0");
    EXPECT_EQ(top.names, row.sent);
    const QVariantMap report = top.first("rep_ScnPartial");
    EXPECT_EQ(report.value("result").toString(), row.result);
    EXPECT_EQ(report.value("page").toString(), "p");
    EXPECT_EQ(report.value("scnNo").toInt(), 1);
}

// Only the accepted row sends ntf_ScnInfo before its report. A refusal by the memories and a free
// number give the same result text.
INSTANTIATE_TEST_SUITE_P(Rows, SceneCommit,
    ::testing::Values(commitRow{"accepted", false, true, "0", {"ntf_ScnInfo", "rep_ScnPartial"}},
        commitRow{"refused", true, true, "-2147483648", {"rep_ScnPartial"}},
        commitRow{"freeNumber", false, false, "-2147483648", {"rep_ScnPartial"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Number 4 is past the table, so unlike the free number 1 it gets no report and the memories are
// never asked.
TEST_F(SceneClipboard, aCommitOutsideTheTableIsNotReported)
{
    QVariantMap keys{{"scnNo", 4}};
    QList<QVariantMap> list;
    EXPECT_FALSE(table->setList("cmd_WkPartial", keys, list));
    EXPECT_TRUE(top.names.isEmpty());
    EXPECT_TRUE(memoryLog.isEmpty());
}

// Checks which partial-list requests reach the memories. A getList of cmd_ScnPartial for 4 is
// refused before them, while cmd_WkPartial and setList for 4 still pass. Each passing request is
// logged once as "mems <op> <cmd>".
TEST_F(SceneClipboard, thePartialListsGoToTheMemories)
{
    const struct
    {
        const char *op;
        const char *cmd;
        int number;
        bool passed;
    } rows[] = {
        {"getList", "cmd_ScnPartial", 1, true},
        {"getList", "cmd_ScnPartial", 4, false},
        {"getList", "cmd_WkPartial", 4, true},
        {"setList", "cmd_ScnPartial", 4, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.op) + " " + row.cmd);
        memoryLog.clear();
        QVariantMap keys{{"scnNo", row.number}};
        QList<QVariantMap> list;
        // The row's op text chooses between getList and setList.
        const bool result = QLatin1String(row.op) == QLatin1String("getList")
            ? table->getList(row.cmd, keys, list)
            : table->setList(row.cmd, keys, list);
        EXPECT_EQ(result, row.passed);
        EXPECT_EQ(memoryLog,
            row.passed ? QStringList({QStringLiteral("mems %1 %2").arg(row.op, row.cmd)})
                       : QStringList());
    }
}

} // namespace
