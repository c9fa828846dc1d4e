/*
 * Runs scene commands through the hub rather than the table, so notifications reach receiver the
 * way the editor would see them. The fixture builds at device status 1 with real child modules.
 * The layout helper reads each number's label together with memory 0's preset name for it, so one
 * comparison shows whether scenes and presets stayed aligned after copy, paste, cut, insert and
 * clear. Tests also expect log() to stay empty through the steps.
 */
#include "fileHelpers.h"
#include "recordingHub.h"

#include <gtest/gtest.h>

namespace {

// The scene table on its whole road: the hub's IData at device status 1, the
// device root, the scene records, the player library and the memories on the
// engine, with the notifications coming back to the editor's receiver.
class SceneRoad : public hubTest
{
protected:
    // Set in the constructor, because build() in SetUp reads it.
    SceneRoad() { modules.realChildren = true; }
    void SetUp() override
    {
        build(1);
        modules.com->status = deviceStatus::offline;
    }

    bool set(const QString &cmd, QVariantMap map) { return hub->set(cmd, map); }
    bool store(int number, const QString &label)
    {
        return set("cmd_ScnStore", {{"scnNo", number}, {"scnLabel", label}});
    }
    // Each number's label, or "-" for a free one, with "!" where memory 0's
    // preset for the number is not the scene's.
    QStringList layout(int count)
    {
        QStringList labels;
        for (int number = 0; number < count; ++number) {
            QVariantMap scene{{"scnNo", number}};
            QVariantMap preset{{"mem", "0"}, {"scnNo", number}};
            const bool stored = hub->get("cmd_ScnInfo", scene);
            // The preset query must succeed even for a free number, where it is compared against
            // an empty id.
            EXPECT_TRUE(hub->get("cmd_ScnPstName", preset));
            const QString id = stored ? scene.value("scnID").toString() : QString();
            const QString label = stored ? scene.value("scnLabel").toString() : "-";
            // A free number gives "-", and a mismatch adds "!"; a free number that still has a
            // preset reads "-!".
            labels.append(preset.value("name").toString() == id ? label : label + "!");
        }
        return labels;
    }
    quint32 current()
    {
        QVariantMap map;
        // 9999 stands for a refused query and is no table number.
        return hub->get("cmd_CurScene", map) ? map.value("scnNo").toUInt() : 9999;
    }
};

} // namespace

// The hub keeps "ntf_ProjectModify" to itself and raises its flag once.
TEST_F(SceneRoad, aStoreIntoAFreeNumberIsAnnouncedInOrder)
{
    ASSERT_TRUE(store(5, "Five"));
    // Of the three notices, ntf_ModifyFlag takes the place of the table's ntf_ProjectModify.
    ASSERT_EQ(receiver.names, QStringList({"ntf_ScnStore", "ntf_ModifyFlag", "ntf_CurScene"}));
    const QVariantMap stored = receiver.lists[0].value(0);
    EXPECT_TRUE(isBracedUuid(stored.value("scnID").toString()));
    EXPECT_EQ(stored.value("scnLabel").toString(), "Five");
    // The current-scene notice carries the number as an unsigned value, with the command that
    // changed it.
    EXPECT_EQ(receiver.lists[2], QList<QVariantMap>({{{"scnNo", 5u}, {"type", "cmd_ScnStore"}}}));
    // Only number 5 is occupied, and memory 0's preset there matches its id.
    EXPECT_EQ(layout(6), QStringList({"-", "-", "-", "-", "-", "Five"}));
    EXPECT_TRUE(log().isEmpty());
}

TEST_F(SceneRoad, scenesAndTheirPresetsStayTogetherThroughEveryEdit)
{
    for (int number : {0, 1, 2})
        ASSERT_TRUE(store(number, QString::number(number)));
    // The song's address is mem "512", cpt "1".
    QVariantMap song{{"scnNo", 1}, {"mem", "512"}, {"cpt", "1"}, {"mp3_name", "a.mp3"}};
    ASSERT_TRUE(set("cmd_ScnWave", song));
    ASSERT_TRUE(set("cmd_ScnRecall", {{"scnNo", 1}, {"scnStoreRecall", true}}));
    EXPECT_EQ(current(), 1u);

    ASSERT_TRUE(set("cmd_ScnCopy", {{"scnNo", 1}}));
    // The copy of scene "1" lands at the free number 4 and keeps label "1", with a matching preset
    // under its own id.
    ASSERT_TRUE(set("cmd_ScnPaste", {{"scnNo", 4}}));
    EXPECT_EQ(layout(5), QStringList({"0", "1", "2", "-", "1"}));

    // Cutting 0 moves every scene down by one and puts scene "0" on the clipboard; the current
    // scene goes from 1 to 0.
    ASSERT_TRUE(set("cmd_ScnCut", {{"scnNo", 0}}));
    EXPECT_EQ(layout(5), QStringList({"1", "2", "-", "1", "-"}));
    EXPECT_EQ(current(), 0u);

    // The clipboard still holds the cut scene "0", so the insert shifts everything back up and
    // pastes it at 0.
    ASSERT_TRUE(set("cmd_ScnInsert", {{"scnNo", 0}}));
    EXPECT_EQ(layout(5), QStringList({"0", "1", "2", "-", "1"}));
    EXPECT_EQ(current(), 1u);

    ASSERT_TRUE(set("cmd_ScnClear", {{"scnNo", 1}}));
    EXPECT_EQ(layout(5), QStringList({"0", "-", "2", "-", "1"}));
    // The copy at 4 keeps its song and preset data after its source, scene 1, is cleared.
    QVariantMap pasted{{"scnNo", 4}};
    ASSERT_TRUE(hub->get("cmd_ScnInfo", pasted));
    EXPECT_EQ(pasted.value("mp3_name").toString(), "a.mp3");
    EXPECT_FALSE(pasted.value("PstData").toByteArray().isEmpty());

    QVariantMap keys;
    QList<QVariantMap> list;
    // The list holds only occupied numbers, in rising order.
    ASSERT_TRUE(hub->getList("cmd_ScnInfo", keys, list));
    QStringList numbers;
    for (const QVariantMap &map : list)
        numbers.append(map.value("scnNo").toString());
    EXPECT_EQ(numbers, QStringList({"0", "2", "4"}));
    EXPECT_TRUE(log().isEmpty());
}

// Pasting the copied filter sends ntf_ScnInfo and then ntf_SetPartial. The masks change while the
// target's label "One" stays.
TEST_F(SceneRoad, aRecallFilterIsCopiedAndPastedOntoAnotherScene)
{
    ASSERT_TRUE(store(0, "Zero"));
    ASSERT_TRUE(store(1, "One"));
    ASSERT_TRUE(set("cmd_ScnPanelPartial",
        {{"scnNo", 0}, {"scnPNLPartial", "1/0"}, {"scnSCPPartial", "1"}, {"scnMP3Partial", "0"}}));
    ASSERT_TRUE(set("cmd_RftCopy", {{"scnNo", 0}}));
    receiver.clear();
    ASSERT_TRUE(set("cmd_RftPaste", {{"scnNo", 1}}));
    EXPECT_EQ(receiver.names, QStringList({"ntf_ScnInfo", "ntf_SetPartial"}));
    QVariantMap pasted{{"scnNo", 1}};
    ASSERT_TRUE(hub->get("cmd_ScnInfo", pasted));
    EXPECT_EQ(pasted.value("scnPNLPartial").toString(), "1/0");
    EXPECT_EQ(pasted.value("scnMP3Partial").toString(), "0");
    EXPECT_EQ(pasted.value("partial").toString(), "true");
    EXPECT_EQ(pasted.value("scnLabel").toString(), "One");
}
