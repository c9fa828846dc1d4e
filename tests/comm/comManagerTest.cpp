#include "comManager.h"
#include "comSequencer.h"
#include "messageLog.h"
#include "testHub.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

Timing fastTiming()
{
    Timing timing;
    timing.comManagerTickMs = 2;
    timing.monitoringTickMs = 2;
    return timing;
}

struct ComManager : ::testing::Test
{
    testHub hub;
    // Deleted before the hub, which it reports to.
    std::unique_ptr<comManager> manager = std::make_unique<comManager>(&hub, fastTiming());
};

TEST(ComManagerAlone, withoutHubItSaysSoAndCastsStillWork)
{
    messageLog log;
    comManager manager(nullptr, fastTiming());
    EXPECT_TRUE(log.contains("comManager::comManager() marshaller pointer is NULL"));
    EXPECT_EQ(manager.getDevStatus(), deviceStatus::none);
    EXPECT_NE(qobject_cast<IData *>(&manager), nullptr);
    EXPECT_NE(qobject_cast<IModuleNotify *>(&manager), nullptr);
    QVariantMap map{{"comMngSeq_Key", "{x}"}};
    EXPECT_FALSE(manager.sendToDevice(requestKind::set, "cmd_Connect", map, {}));
    EXPECT_FALSE(manager.sendReport("cmd_X", {}));
}

TEST_F(ComManager, statusChangesAreAnnouncedOnceEach)
{
    EXPECT_TRUE(manager->storeConnectionInfo("127.0.0.1", "aa", "127.0.0.2", "bb", 50000));
    EXPECT_TRUE(manager->setOnline(true));
    EXPECT_TRUE(manager->setOnline(true));
    // Online, the connection information is held.
    EXPECT_FALSE(manager->storeConnectionInfo("1.1.1.1", "cc", "2.2.2.2", "dd", 1));
    EXPECT_TRUE(manager->clearConnectionInfo());

    const QList<testHub::Report> reports = hub.reports("ntf_DevStatus");
    ASSERT_EQ(reports.size(), 3);
    const QVariantMap stored = reports.at(0).list.value(0);
    EXPECT_EQ(stored.value("devStatus").toInt(), 1);
    EXPECT_EQ(stored.value("devIpAddr").toString(), "127.0.0.2");
    EXPECT_EQ(reports.at(1).list.value(0).value("devStatus").toInt(), 2);
    const QVariantMap cleared = reports.at(2).list.value(0);
    EXPECT_EQ(cleared.value("devStatus").toInt(), 0);
    for (const char *key : {"pcIpAddr", "pcMacAddr", "devIpAddr", "devMacAddr"})
        EXPECT_EQ(cleared.value(key).toString(), QString()) << key;
    EXPECT_EQ(cleared.value("devTcpTxPort").toInt(), 50000);
}

TEST_F(ComManager, closeSocketWhileOnlineDropsToOfflineOnce)
{
    manager->storeConnectionInfo("127.0.0.1", "aa", "127.0.0.1", "bb", 1);
    manager->setOnline(true);
    manager->notify("ntf_CloseSocket", {});
    manager->notify("ntf_CloseSocket", {});
    EXPECT_EQ(manager->getDevStatus(), deviceStatus::offline);
    const QList<testHub::Report> reports = hub.reports("ntf_DevStatus");
    ASSERT_EQ(reports.size(), 3);
    EXPECT_EQ(reports.last().list.value(0).value("devStatus").toInt(), 1);
}

TEST_F(ComManager, abortWithNothingRunningAnswersAborted)
{
    QVariantMap map{{"pageId", 7}};
    EXPECT_TRUE(manager->set("cmd_Abort", map));
    const QList<testHub::Report> reports = hub.reports("cmd_Abort");
    ASSERT_EQ(reports.size(), 1);
    const QVariantMap answer = reports.first().list.value(0);
    EXPECT_EQ(answer.value("result").toUInt(), code(resultCode::aborted));
    EXPECT_EQ(answer.value("progress").toInt(), 0);
    EXPECT_EQ(answer.value("message").toString(), QString());
    EXPECT_EQ(answer.value("pageId").toInt(), 7);
}

// Which device messages reach the hub, by device status. Scene messages with
// a map become local operations, which are not built yet: they are dropped.
TEST_F(ComManager, deviceMessagesAreRoutedByStatus)
{
    struct Case
    {
        bool online;
        const char *name;
        QList<QVariantMap> list;
        bool reachesHub;
    };
    const QList<Case> cases{
        {false, "cmd_Prm", {{{"v", 1}}}, true},
        {false, "ntf_Alert", {{{"v", 1}}}, false},
        {false, "ntf_ScnRecall", {}, false},
        {true, "ntf_Alert", {{{"v", 1}}}, true},
        {true, "ntf_ScnRecall", {}, true},
        {true, "ntf_ScnRecall", {{{"scnNo", 2}}}, false},
        {true, "ntf_ScnClear", {{{"scnNo", 2}}}, false},
        {true, "ntf_ScnStore", {{{"scnNo", 2}}}, false},
        {true, "ntf_CptRecall", {}, true},
        // A reply of a long operation with none running is dropped.
        {true, "cmd_Connect", {{{"comMngSeq_Key", "{gone}"}}}, false},
    };
    manager->storeConnectionInfo("127.0.0.1", "aa", "127.0.0.1", "bb", 1);
    // "cmd_Prm" reaches the hub in every status: a marked one shows that the
    // message before it has been handled.
    const auto count = [&](const QString &name) {
        int n = 0;
        for (const testHub::Report &report : hub.reports(name))
            n += report.list.value(0).contains("marker") ? 0 : 1;
        return n;
    };
    int markers = 0;
    for (const Case &c : cases) {
        manager->setOnline(c.online);
        const int before = count(c.name);
        manager->notify(c.name, c.list);
        manager->notify("cmd_Prm", {{{"marker", ++markers}}});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return hub.reports("cmd_Prm").size() - count("cmd_Prm") == markers; }, 5000));
        EXPECT_EQ(count(c.name) - before, c.reachesHub ? 1 : 0) << c.name << " online " << c.online;
    }
}

TEST_F(ComManager, textParameterWriteAsksTheModelForItsLength)
{
    QVariantMap text{{"type", 11}, {"flags", prmFlags::acknowledged}, {"cptNo", 3}};
    QVariantMap number{{"type", 2}, {"cptNo", 3}};
    manager->set("cmd_Prm", text);
    manager->set("cmd_Prm", number);
    const QList<testHub::Report> gets = hub.gets();
    ASSERT_EQ(gets.size(), 1);
    const QVariantMap query = gets.first().list.value(0);
    EXPECT_EQ(query.value("flags").toInt(), 2);
    EXPECT_EQ(query.value("cptNo").toInt(), 3);
    // The caller's map is left as it was.
    EXPECT_FALSE(text.contains("maxLength"));
}

TEST_F(ComManager, readModelOfAnEmptyListFails)
{
    QVariantMap map{{"x", 1}};
    EXPECT_FALSE(manager->readModel(requestKind::getList, "cmd_ScnList", map));
    EXPECT_EQ(map.value("x").toInt(), 1);
    EXPECT_TRUE(manager->readModel(requestKind::get, "cmd_Prm", map));
    EXPECT_EQ(map.value("maxLength").toInt(), 24);
    EXPECT_FALSE(manager->writeModel(requestKind::get, "cmd_Prm", map));
}

TEST_F(ComManager, requestsWithoutOperationGoToTheDeviceLinkAndAreDroppedOffline)
{
    QVariantMap map;
    EXPECT_TRUE(manager->get("cmd_NetInfo", map));
    EXPECT_TRUE(manager->set("cmd_DstInfo", map));
    EXPECT_FALSE(manager->runAtOnce("ntf_NoSuchOperation", map));
    QTest::qWait(20);
    EXPECT_TRUE(hub.reports("cmd_DstInfo").isEmpty());
    EXPECT_EQ(manager->getUdpPort(), 0);
}

} // namespace
