/*
 * Tests the scene record. Construction is checked for which field maps give a valid record and how
 * values read back as text through cmd_ScnInfo. set is checked command by command against rows
 * that list exactly which fields may change. Both parameterised suites build the record on a
 * recordingPlayer, and in construction rows its log must stay empty, so the constructor makes no
 * player call. The SceneSong fixture stores, replaces, drops and copies songs on a real library
 * and compares each scene's song number with sceneSongs().
 */
#include "scene.h"
#include "messageLog.h"
#include "sceneSupport.h"

#include <gtest/gtest.h>

namespace {

// Fields compared as text in both suites; scnID and the song fields mem, cpt and scnMP3 are
// checked separately because their handling differs per row.
const QStringList fieldKeys{"scnLabel", "scnOption", "scnEnableScd", "scnGPI", "scnPNL", "scnSCP",
    "partial", "scnPNLPartial", "scnSCPPartial", "scnMP3Partial"};

// The getter's boolean result is ignored here; callers judge the read by the returned map alone.
QVariantMap infoOf(scene &record)
{
    QVariantMap map;
    record.get("cmd_ScnInfo", map);
    return map;
}

// One construction case: valid is the expected isValid, and song is the expected songNumber, whose
// emptiness also decides whether mem, cpt and scnMP3 must appear in the info map.
struct buildRow
{
    const char *name;
    QVariantMap given;
    bool valid;
    QString song; // the record's song number, empty for none
};

// gtest uses this overload in failure output, so a parameter prints as its row name.
void PrintTo(const buildRow &row, std::ostream *out)
{
    *out << row.name;
}

class SceneBuild : public ::testing::TestWithParam<buildRow>
{
};

// No row reaches the library: a song number is taken over unasked.
TEST_P(SceneBuild, takesTheFieldsAsTextAndASongNumberUnasked)
{
    const buildRow &row = GetParam();
    QStringList log;
    recordingPlayer player(&log);
    scene record(row.given, &player, nullptr);
    // ASSERT stops the test on a mismatch, since comparing fields of a record with the wrong
    // validity would only add noise.
    ASSERT_EQ(record.isValid(), row.valid);
    EXPECT_TRUE(log.isEmpty());
    if (!row.valid)
        return;
    EXPECT_EQ(record.songNumber(), row.song);
    const QVariantMap info = infoOf(record);
    EXPECT_EQ(info.value("scnID").toString(), row.given.value("scnID").toString());
    for (const QString &key : fieldKeys)
        EXPECT_EQ(info.value(key).toString(), row.given.value(key).toString()) << key.toStdString();
    // Song fields survive only when a song number was kept: for songZero, songEmpty,
    // songNotANumber and songWithoutItsAddress the given mem, cpt and scnMP3 are all dropped.
    for (const char *key : {"mem", "cpt", "scnMP3"})
        EXPECT_EQ(info.contains(key), !row.song.isEmpty()) << key;
}

// mem 512 and cpt 1 form the song's address and only scnMP3 varies; a number given as 7u is
// expected back as the text 7.
QVariantMap withSong(const QVariant &number)
{
    return {{"scnID", "A"}, {"mem", "512"}, {"cpt", "1"}, {"scnMP3", number}};
}

// The final lambda names each instance after row.name; gtest accepts only letters, digits and
// underscores in such names.
INSTANTIATE_TEST_SUITE_P(Rows, SceneBuild,
    ::testing::Values(buildRow{"onlyAnId", {{"scnID", "A"}}, true, ""},
        buildRow{"numbersAndBooleansAsText",
            {{"scnID", "A"}, {"scnOption", 3u}, {"scnEnableScd", true}, {"partial", 0}}, true, ""},
        buildRow{"songZero", withSong("0"), true, ""},
        buildRow{"songEmpty", withSong(""), true, ""},
        buildRow{"songNotANumber", withSong("x"), true, ""},
        buildRow{"songSeven", withSong("7"), true, "7"},
        buildRow{"songAsNumber", withSong(7u), true, "7"},
        buildRow{"songWithoutItsAddress", {{"scnID", "A"}, {"scnMP3", "7"}}, true, ""},
        // The id names every memory's preset files.
        buildRow{"idLeavingTheFolder", {{"scnID", "../x"}}, false, ""},
        buildRow{"noId", {{"scnLabel", "A"}}, false, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Scene, withoutALibraryIsNotValid)
{
    // messageLog gathers log messages while it lives, so the constructor's error report for the
    // missing player can be checked.
    messageLog messages;
    scene record({{"scnID", "A"}}, nullptr, nullptr);
    EXPECT_FALSE(record.isValid());
    EXPECT_TRUE(messages.contains("scene::scene() mp3player mem cpt error"));
}

struct setRow
{
    const char *name;
    const char *cmd;
    QVariantMap request;
    bool result;
    QVariantMap changed; // the fields that differ afterwards
};

void PrintTo(const setRow &row, std::ostream *out)
{
    *out << row.name;
}

class SceneSet : public ::testing::TestWithParam<setRow>
{
};

TEST_P(SceneSet, takesOnlyTheFieldsOfItsCommand)
{
    const setRow &row = GetParam();
    QStringList log;
    recordingPlayer player(&log);
    // Every field starts as old, so any field that set touches shows as a difference from given.
    QVariantMap given{{"scnID", "A"}};
    for (const QString &key : fieldKeys)
        given.insert(key, "old");
    scene record(given, &player, nullptr);
    // row is const, so set works on a local copy of the request.
    QVariantMap request = row.request;
    EXPECT_EQ(record.set(row.cmd, request), row.result);
    QVariantMap expected = given;
    expected.insert(row.changed);
    // Whole-map equality also catches extra or lost keys; in infoFields, partial is sent as 1 but
    // still reads old, because cmd_ScnInfo does not take it.
    EXPECT_EQ(infoOf(record), expected);
}

// gpiIsNoInfoField shows a command returning true while ignoring a field outside its set; only
// unknownCommand returns false.
INSTANTIATE_TEST_SUITE_P(Rows, SceneSet,
    ::testing::Values(
        setRow{"label", "cmd_ScnInfo", {{"scnLabel", "X"}}, true, {{"scnLabel", "X"}}},
        setRow{"gpiIsNoInfoField", "cmd_ScnInfo", {{"scnGPI", "1"}}, true, {}},
        setRow{"infoFields", "cmd_ScnInfo",
            {{"scnOption", 1u}, {"scnEnableScd", false}, {"scnPNL", "p"}, {"scnSCP", ""},
                {"partial", "1"}},
            true, {{"scnOption", "1"}, {"scnEnableScd", "false"}, {"scnPNL", "p"}, {"scnSCP", ""}}},
        setRow{"gpi", "cmd_ScnGpiOut", {{"scnGPI", "1/0"}, {"scnLabel", "X"}}, true,
            {{"scnGPI", "1/0"}}},
        setRow{"partial", "cmd_IsPartial", {{"partial", true}}, true, {{"partial", "true"}}},
        setRow{"masks", "cmd_ScnPanelPartial",
            {{"scnPNLPartial", "0/1"}, {"scnMP3Partial", ""}, {"scnGPI", "1"}}, true,
            {{"scnPNLPartial", "0/1"}, {"scnMP3Partial", ""}}},
        setRow{"unknownCommand", "cmd_ScnEdit", {{"scnLabel", "X"}}, false, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Songs on the real library, which starts empty.
using SceneSong = sceneTable;

TEST_F(SceneSong, aSceneWithoutASongReadsNoSong)
{
    scene record({{"scnID", "A"}}, &player, nullptr);
    QVariantMap map;
    // A scene with no song still reads successfully, just with an empty map.
    EXPECT_TRUE(record.get("cmd_ScnWave", map));
    EXPECT_TRUE(map.isEmpty());
}

TEST_F(SceneSong, storingASongTwiceLeavesOneItemOfTheScene)
{
    scene record({{"scnID", "A"}}, &player, nullptr);
    QVariantMap first = songSettings("a.mp3");
    ASSERT_TRUE(record.set("cmd_ScnWave", first));
    QVariantMap second = songSettings("b.mp3");
    // The second store replaces the first: the name reads b.mp3 and the table holds exactly one
    // item, numbered as the scene's song.
    ASSERT_TRUE(record.set("cmd_ScnWave", second));

    const QVariantMap info = infoOf(record);
    EXPECT_EQ(info.value("mp3_name").toString(), "b.mp3");
    EXPECT_EQ(info.value("mp3_play").toInt(), 1);
    EXPECT_EQ(info.value("mem").toString(), "512");
    EXPECT_EQ(info.value("cpt").toString(), "1");
    EXPECT_FALSE(info.value("PstData").toByteArray().isEmpty());
    EXPECT_EQ(sceneSongs(), QStringList({record.songNumber()}));
}

TEST_F(SceneSong, droppingTheSongDeletesItsItem)
{
    scene record({{"scnID", "A"}}, &player, nullptr);
    QVariantMap song = songSettings("a.mp3");
    ASSERT_TRUE(record.set("cmd_ScnWave", song));
    QVariantMap none;
    // Removing with an empty map clears the address, number and preset data and deletes the item
    // from the library.
    EXPECT_TRUE(record.remove("cmd_ScnWave", none));
    const QVariantMap info = infoOf(record);
    for (const char *key : {"mem", "cpt", "scnMP3", "PstData"})
        EXPECT_FALSE(info.contains(key)) << key;
    EXPECT_TRUE(sceneSongs().isEmpty());
}

TEST_F(SceneSong, deletingARecordLeavesItsSongToTheTable)
{
    QString number;
    {
        scene record({{"scnID", "A"}}, &player, nullptr);
        QVariantMap song = songSettings("a.mp3");
        ASSERT_TRUE(record.set("cmd_ScnWave", song));
        number = record.songNumber();
    }
    EXPECT_EQ(sceneSongs(), QStringList({number}));
}

TEST_F(SceneSong, aRecordBuiltWithSongDataStoresItsOwnItem)
{
    scene source({{"scnID", "A"}}, &player, nullptr);
    QVariantMap song = songSettings("a.mp3");
    ASSERT_TRUE(source.set("cmd_ScnWave", song));
    QVariantMap copied = infoOf(source);
    copied.insert("scnID", "B");

    // A record built from another's info under a new id stores its own item: a different number,
    // the same name, two items in all.
    scene copy(copied, &player, nullptr);
    ASSERT_TRUE(copy.isValid());
    EXPECT_NE(copy.songNumber(), source.songNumber());
    EXPECT_EQ(infoOf(copy).value("mp3_name").toString(), "a.mp3");
    EXPECT_EQ(sceneSongs().size(), 2);
}

TEST_F(SceneSong, aSongOfAnItemThatIsGoneReadsFalse)
{
    // Item 7 does not exist in the empty library, so cmd_ScnWave reads false with no PstData,
    // while cmd_ScnInfo still reports scnMP3 as 7.
    scene record(withSong("7"), &player, nullptr);
    QVariantMap map;
    EXPECT_FALSE(record.get("cmd_ScnWave", map));
    EXPECT_FALSE(map.contains("PstData"));
    QVariantMap info;
    EXPECT_TRUE(record.get("cmd_ScnInfo", info));
    EXPECT_EQ(info.value("scnMP3").toString(), "7");
}

// Fault pinned: a song store the library refused used to delete the song the
// scene had.
TEST(Scene, aRefusedSongStoreKeepsTheSongItHad)
{
    QStringList log;
    recordingPlayer player(&log);
    scene record(withSong("7"), &player, nullptr);
    // refusesStore makes the next storeItem fail; since construction logged nothing, the single
    // log line is that refused call.
    player.refusesStore = true;
    QVariantMap song = songSettings("b.mp3");
    EXPECT_FALSE(record.set("cmd_ScnWave", song));
    EXPECT_EQ(record.songNumber(), "7");
    EXPECT_EQ(log, QStringList({"player storeItem scnMp3Key"}));
}

} // namespace
