#include "fileHelpers.h"
#include "recordingHub.h"

#include <gtest/gtest.h>

namespace {

// The wall panels on their whole road: the hub's IData at device status 1,
// the device root, the panel branch and the player library, with the
// notifications coming back to the editor's receiver.
class PanelRoad : public hubTest
{
protected:
    PanelRoad() { modules.realChildren = true; }
    void SetUp() override { buildHub(); }
    void buildHub()
    {
        build(1);
        modules.com->status = deviceStatus::offline;
    }

    bool configure(QList<QVariantMap> list)
    {
        QVariantMap keys;
        return hub->setList("cmd_PnlInfo", keys, list);
    }
    QVariantMap get(const QString &cmd, QVariantMap map)
    {
        return hub->get(cmd, map) ? map : QVariantMap{{"refused", true}};
    }
    bool set(const QString &cmd, QVariantMap map) { return hub->set(cmd, map); }
};

TEST_F(PanelRoad, aConfigurationChangeReachesTheEditor)
{
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-2S1V"}, {"name", "Lobby"}},
        {{"pnlNo", 1}, {"devModel", ""}, {"name", ""}}}));
    EXPECT_EQ(receiver.names, QStringList({"ntf_ModifyFlag", "ntf_PnlConfig"}));
    EXPECT_EQ(receiver.lists.value(1), QList<QVariantMap>({{{"pnlConfig", 1u}}}));
    EXPECT_TRUE(log().isEmpty());

    const QVariantMap dimmer{{"pnlNo", 0}, {"pnlLed", 5}, {"pnlInactiveMode", true},
        {"pnlInactiveLed", 1}, {"pnlInactiveWaitTime", "00:00:30"}, {"pnlPanelLock", false}};
    ASSERT_TRUE(set("cmd_PnlDimmer", dimmer));
    EXPECT_EQ(get("cmd_PnlDimmer", {{"pnlNo", 0}}).value("pnlInactiveWaitTime"), QTime(0, 0, 30));
}

// A song assignment keeps its settings in the player library, which the
// editor reads as one document.
TEST_F(PanelRoad, aSongAssignmentIsKeptInThePlayerLibrary)
{
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", "Bar"}}}));
    const QVariantMap song{{"pnlNo", 0}, {"pnlItemNo", 3}, {"pnlPrmNo", 0}, {"pnlAssign", 5},
        {"devUID", "A"}, {"mem", "512"}, {"cpt", "1"}, {"mp3_name", "a.mp3"}};
    ASSERT_TRUE(set("cmd_PnlPrm", song));
    const QVariantMap library = get("cmd_Mp3LibDat", {});
    EXPECT_TRUE(library.value("data").toByteArray().contains("pnlMp3Keys"));
    const QVariantMap stored = get("cmd_PnlPrm", {{"pnlNo", 0}, {"pnlItemNo", 3}, {"pnlPrmNo", 0}});
    EXPECT_EQ(stored.value("mp3_name"), "a.mp3");
    EXPECT_EQ(stored.value("pnlAssign"), 5u);
}

// The configuration read as data by one hub is taken whole by a fresh one.
TEST_F(PanelRoad, theConfigurationComesBackAsDataInAFreshHub)
{
    ASSERT_TRUE(configure({{{"pnlNo", 2}, {"devModel", "PNL-2S1V"}, {"name", "Hall"}}}));
    const QByteArray data = get("cmd_PnlConfigData", {}).value("data").toByteArray();
    ASSERT_FALSE(data.isEmpty());

    hub.reset();
    buildHub();
    receiver.clear();
    ASSERT_TRUE(set("cmd_PnlConfigData", {{"data", data}}));
    EXPECT_EQ(receiver.names.last(), "ntf_PnlConfig");
    EXPECT_EQ(receiver.lists.last(), QList<QVariantMap>({{{"pnlConfig", 4u}}}));
    EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 2}}),
        QVariantMap({{"pnlNo", 2u}, {"devModel", "PNL-2S1V"}, {"name", "Hall"}}));
    EXPECT_EQ(get("cmd_PnlConfigData", {}).value("data").toByteArray(), data);
}

// What the scene table digests for the device: a stored library's file, as
// the editor reaches it through the hub.
TEST_F(PanelRoad, aStoredLibraryIsReadAsTheBytesOfItsFile)
{
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", "Bar"}}}));
    QVariantMap library{{"libID", "L"}, {"name", "Lobby"}};
    ASSERT_TRUE(hub->add("cmd_PnlLib", library));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", "L"}}));
    QByteArray file;
    ASSERT_TRUE(readFile(file, temp.filePath("work/A/pnl/L.xml")));
    const QVariantMap data = get("cmd_PnlData", {{"libID", "L"}});
    EXPECT_EQ(data.value("data").toByteArray(), file);
    EXPECT_TRUE(file.startsWith("<pnlPst>"));
    EXPECT_TRUE(receiver.names.contains("ntf_AddPnl"));
}

} // namespace
