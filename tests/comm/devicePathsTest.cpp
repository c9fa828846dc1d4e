/*
 * Checks the device paths built by devicePaths.h: five venue paths, the fixed editor and log
 * paths, a memory's current-parameter file, and the scene-memory table with its recall-filter
 * paths. Each builder fills a QString passed by reference. Where one returns false, the test
 * checks that the caller's text is kept.
 */
#include "files/devicePaths.h"

#include <gtest/gtest.h>

namespace {

using venuePathFunction = bool (*)(QString &, quint16);

// Each row pairs a builder with a format whose %1 takes the venue text, so one loop checks all
// five builders against the same venues.
const struct
{
    const char *name;
    venuePathFunction function;
    const char *format;
} venuePaths[] = {
    {"scene list", devPathScnList, "h:\\VENUE%1\\SCENE\\SCN_LST.DAT"},
    {"panel configuration", devPathPnlCfg, "h:\\VENUE%1\\SCENE\\ZOR\\PNL\\PNL.CFG"},
    {"player library", devPathMp3Lib, "h:\\VENUE%1\\SCENE\\ZOR\\Library\\MP3.DAT"},
    {"venue configuration", devPathDevNet, "h:\\VENUE%1\\DEVNET\\DEVNET.GRP"},
    {"scheduler", devPathScheduler, "h:\\VENUE%1\\SCHEDULER\\SCHEDULER.DAT"},
};

} // namespace

// Venues below 10 gain a leading zero (7 becomes 07), and wider numbers keep all their digits. The
// result starts as "old", so appending instead of replacing would fail.
TEST(DevicePaths, aVenueNumberHasTwoDigitsAtLeast)
{
    const struct
    {
        quint16 venue;
        const char *text;
    } venues[] = {{0, "00"}, {7, "07"}, {123, "123"}, {65535, "65535"}};
    for (const auto &path : venuePaths) {
        for (const auto &venue : venues) {
            SCOPED_TRACE(std::string(path.name) + " venue " + venue.text);
            QString result = QStringLiteral("old");
            ASSERT_TRUE(path.function(result, venue.venue));
            EXPECT_EQ(result, QString::fromLatin1(path.format).arg(QLatin1String(venue.text)));
        }
    }
}

TEST(DevicePaths, fixedPaths)
{
    const struct
    {
        bool (*function)(QString &);
        const char *path;
    } rows[] = {
        {devPathPnlLibList, "h:\\EDITOR\\PNL_LST.XML"},
        {devPathScpLibList, "h:\\EDITOR\\SCP_LST.XML"},
        {devPathMp3AppInfo, "h:\\EDITOR\\MP3_APP.DAT"},
        {devPathSecurity, "h:\\EDITOR\\SECURITY.DAT"},
        {devPathSyncAppInfo, "h:\\EDITOR\\SYNC_APP.DAT"},
        {devPathRestore, "h:\\EDITOR\\RESTORE.DAT"},
        {devPathAlertLog, "LOG:\\ALRT.LST"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        QString path;
        ASSERT_TRUE(row.function(path));
        EXPECT_EQ(path, QLatin1String(row.path));
    }
}

// The memory is written as lower-case hexadecimal padded to four digits: 171 is 00ab and 512 is
// 0200, while 0x12345 keeps five digits.
TEST(DevicePaths, theMemoryOfCurrentParametersIsLowerCaseHexWithFourDigitsAtLeast)
{
    const struct
    {
        quint32 memory;
        const char *path;
    } rows[] = {
        {0, "CURRENT:\\0000\\CURRENT.PST"},
        {171, "CURRENT:\\00ab\\CURRENT.PST"},
        {512, "CURRENT:\\0200\\CURRENT.PST"},
        {0x12345, "CURRENT:\\12345\\CURRENT.PST"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path);
        QString path;
        ASSERT_TRUE(devPathCurrentPst(row.memory, path));
        EXPECT_EQ(path, QLatin1String(row.path));
    }
}

TEST(DevicePaths, theMainMemoryIsZero)
{
    QString memory;
    ASSERT_TRUE(mainMemoryNo(memory));
    EXPECT_EQ(memory, "0");
}

// No memory keeps its scene data in the scene's preset: the caller's text
// stays as it was.
TEST(SceneMemories, thereIsNoInternalSceneMemory)
{
    QString memory = QStringLiteral("unchanged");
    EXPECT_FALSE(internalSceneMemory(memory));
    EXPECT_EQ(memory, "unchanged");
}

// The stale entries are replaced, not kept.
TEST(SceneMemories, memory512IsTheOnlyExternalOne)
{
    QStringList memories{"stale", "entries"};
    ASSERT_TRUE(externalSceneMemories(memories));
    EXPECT_EQ(memories, QStringList{"512"});
}

// Memory 512 has an empty folder at both venues, so its recall-filter path is just the preset name
// plus .RFT.
TEST(SceneMemories, aRecallFilterOfMemory512HasNoFolderInFront)
{
    for (quint16 venue : {0, 7}) {
        SCOPED_TRACE(venue);
        QString folder = QStringLiteral("old");
        ASSERT_TRUE(sceneMemoryFolder("512", folder, venue));
        EXPECT_TRUE(folder.isEmpty());
        QString path;
        ASSERT_TRUE(sceneMemoryRftPath("512", "{A}", path, venue));
        EXPECT_EQ(path, "{A}.RFT");
    }
}

// Outside the table both calls return false and leave their outputs as they were.
TEST(SceneMemories, aMemoryOutsideTheTableHasNoFolderNorPath)
{
    for (const char *memory : {"0", "1024", "", "5120"}) {
        SCOPED_TRACE(memory);
        QString folder = QStringLiteral("old");
        EXPECT_FALSE(sceneMemoryFolder(memory, folder, 0));
        EXPECT_EQ(folder, "old");
        QString path = QStringLiteral("old");
        EXPECT_FALSE(sceneMemoryRftPath(memory, "{A}", path, 0));
        EXPECT_EQ(path, "old");
    }
}

// A preset name becomes a device path: one that leaves the memory's folder,
// or names nothing, has none.
TEST(SceneMemories, aPresetNameOutsideTheFileNameRuleHasNoPath)
{
    // Dot names, names holding a separator or colon, and the empty name are refused. Length is
    // capped at 128 characters, so 129 fails, and an embedded zero character fails too.
    for (const char *name : {"..\\x", "..", ".", "", "a/b", "a\\b", "c:x"}) {
        SCOPED_TRACE(name);
        QString path = QStringLiteral("old");
        EXPECT_FALSE(sceneMemoryRftPath("512", QString::fromLatin1(name), path, 0));
        EXPECT_EQ(path, "old");
    }
    QString path;
    EXPECT_FALSE(sceneMemoryRftPath("512", QString(129, QLatin1Char('a')), path, 0));
    EXPECT_FALSE(sceneMemoryRftPath("512", QStringLiteral("a") + QChar(0) + "b", path, 0));
    ASSERT_TRUE(sceneMemoryRftPath("512", QString(128, QLatin1Char('a')), path, 0));
    EXPECT_EQ(path, QString(128, QLatin1Char('a')) + ".RFT");
}
