#include "comManager.h"
#include "messageLog.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ComManager, queuesEveryRequestAndSaysWhatIsNotBuiltYet)
{
    messageLog log;
    Timing timing;
    timing.comManagerTickMs = 1;
    comManager manager(nullptr, timing);
    EXPECT_TRUE(log.contains("comManager::comManager() marshaller pointer is NULL"));
    EXPECT_EQ(manager.getDevStatus(), 0);

    // The interfaces the device link and the hub look for.
    EXPECT_NE(qobject_cast<IData *>(&manager), nullptr);
    EXPECT_NE(qobject_cast<IModuleNotify *>(&manager), nullptr);

    QVariantMap map{{"scnNo", 1}};
    QList<QVariantMap> list;
    EXPECT_TRUE(manager.set("cmd_SyncOnline", map));
    EXPECT_TRUE(manager.get("cmd_GetIdentify", map));
    EXPECT_TRUE(manager.add("cmd_X", map));
    EXPECT_TRUE(manager.remove("cmd_DelAlertLog", map));
    EXPECT_TRUE(manager.getList("cmd_Y", map, list));
    EXPECT_TRUE(manager.setList("cmd_ScnPartial", map, list));

    // The timer works the queue off; without the device link each request is
    // dropped with a line that names it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return log.contains(
                "comManager::comMngTimer() device requests not built : cmd_ScnPartial");
        },
        2000));
    EXPECT_TRUE(
        log.contains("comManager::comMngTimer() device requests not built : cmd_SyncOnline"));
}

} // namespace
