#include "memoryChildFactory.h"
#include "device.h"
#include "messageLog.h"
#include "vCptMems.h"

#include <gtest/gtest.h>

namespace {

const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

// Without a hub to report to no engine memory is made; the root is still
// complete, so the hub can run without it. The player library is real and
// answers.
TEST(MemoryChildFactory, withoutAHubTheRootHasAPlayerButNoEngineMemory)
{
    vCptMems virtualMemory;
    messageLog messages;
    device root({{"devUID", "{11111111-2222-3333-4444-555555555555}"}, {"devModel", "QAD2470"},
                    {"wkFolder", "/tmp/unused-base"}, {"extFileFolder", editorDir}},
        memoryChildFactory(virtualMemory), nullptr);
    ASSERT_TRUE(root.isBuilt());
    EXPECT_TRUE(messages.contains("mems::mems() read descriptor error"));
    QVariantMap map{{"mem", "0"}, {"cpt", "0"}};
    EXPECT_FALSE(root.set("cmd_Prm", map));
    EXPECT_TRUE(root.get("cmd_Mp3LibDat", map));
    EXPECT_TRUE(map.value("data").toByteArray().startsWith("<vMemMp3Player"));
    EXPECT_TRUE(root.get("cmd_UuidDesc", map));
}

// The scene table has the descriptor's 100 numbers and stores through the
// memory collection (empty here) and the player library.
TEST(MemoryChildFactory, makesTheSceneTableOverTheMemoriesAndThePlayer)
{
    vCptMems virtualMemory;
    messageLog messages;
    device root({{"devUID", "{11111111-2222-3333-4444-555555555555}"}, {"devModel", "QAD2470"},
                    {"wkFolder", "/tmp/unused-base"}, {"extFileFolder", editorDir}},
        memoryChildFactory(virtualMemory), nullptr);
    ASSERT_TRUE(root.isBuilt());
    QVariantMap outside{{"scnNo", 100}};
    EXPECT_FALSE(root.set("cmd_ScnStore", outside));
    QVariantMap last{{"scnNo", 99}};
    ASSERT_TRUE(root.set("cmd_ScnStore", last));
    QVariantMap song{{"scnNo", 99}, {"mem", "512"}, {"cpt", "1"}, {"mp3_name", "a.mp3"}};
    ASSERT_TRUE(root.set("cmd_ScnWave", song));
    QVariantMap info{{"scnNo", 99}};
    ASSERT_TRUE(root.get("cmd_ScnInfo", info));
    EXPECT_EQ(info.value("mp3_name").toString(), "a.mp3");
    EXPECT_FALSE(info.value("PstData").toByteArray().isEmpty());
}

} // namespace
