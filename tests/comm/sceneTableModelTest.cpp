#include "comManager.h"
#include "files/sceneTableManager.h"
#include "recordingHub.h"

#include <gtest/gtest.h>

namespace {

// The scene table built from the real model's scenes through a communication
// manager on the real hub, with a scene-memory table that has an internal
// memory (the device's own table has none, so every such build fails).
class SceneTableInTheModel : public hubTest
{
protected:
    SceneTableInTheModel() { modules.realChildren = true; }

    static constexpr int header = 80;
    static QByteArray record(const QByteArray &table, int number)
    {
        return table.mid(header + number * sceneTableManager::recordSize,
            sceneTableManager::recordSize);
    }
};

} // namespace

TEST_F(SceneTableInTheModel, aSceneStoredThroughTheHubLandsInItsRecord)
{
    build(1);
    modules.com->status = deviceStatus::offline;
    QVariantMap store{{"scnNo", 2u}, {"scnLabel", "Hall"}};
    ASSERT_TRUE(hub->set("cmd_ScnStore", store));

    comManager manager(hub.get());
    sceneTableManager tables(&manager, sceneMemories{"0", {}, {}});
    ASSERT_TRUE(tables.setup({{"devUID", "A"}, {"data", QByteArray()}}));
    ASSERT_TRUE(tables.buildTable());
    QByteArray table;
    ASSERT_TRUE(tables.tableData(table));

    const QByteArray stored = record(table, 2);
    ASSERT_EQ(stored.size(), sceneTableManager::recordSize);
    EXPECT_EQ(quint8(stored.at(0)), 2);
    EXPECT_EQ(quint8(stored.at(1)), 0);
    EXPECT_EQ(stored.mid(4, 5), QByteArray("Hall\0", 5));
    EXPECT_EQ(record(table, 1), QByteArray(sceneTableManager::recordSize, '\0'));
}
