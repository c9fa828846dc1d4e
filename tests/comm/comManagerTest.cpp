#include "comManager.h"
#include "comSequencer.h"
#include "messageLog.h"
#include "scriptedDeviceLink.h"
#include "testHub.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

Timing fastTiming()
{
    Timing timing;
    timing.comManagerTickMs = 2;
    return timing;
}

// A marked parameter report behind everything so far has reached the hub.
void drainReports(comManager &manager, testHub &hub, int marker)
{
    manager.notify("cmd_Prm", {{{"marker", marker}}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<testHub::Report> prms = hub.reports("cmd_Prm");
            return !prms.isEmpty() && prms.last().list.value(0).value("marker") == marker;
        },
        10000));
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
        // The report of a request that ran while the link dropped.
        {false, "cmd_DstInfo", {{{"result", 0x80000000u}}}, true},
        {false, "cmd_ScnStore", {{{"result", 0x80000000u}}}, true},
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

TEST_F(ComManager, withoutALinkNothingReachesTheDevice)
{
    QVariantMap map;
    EXPECT_FALSE(manager->runAtOnce("ntf_NoSuchOperation", map));
    EXPECT_EQ(manager->getUdpPort(), 0);
}

// The device link is down and refuses: each accepted request is answered
// once under its own name, with the map it came with.
TEST_F(ComManager, aRequestTheDownLinkRefusesIsReportedFailedOnce)
{
    const QList<QPair<QString, requestKind>> requests{{"cmd_DstInfo", requestKind::set},
        {"cmd_NetSettingInfo", requestKind::get}, {"cmd_ScnStore", requestKind::set}};
    for (const auto &request : requests) {
        SCOPED_TRACE(request.first.toStdString());
        QVariantMap map{{"pageId", 9}};
        EXPECT_TRUE(request.second == requestKind::get ? manager->get(request.first, map)
                                                       : manager->set(request.first, map));
        const QVariantMap report = hub.waitReport(request.first);
        EXPECT_EQ(report.value("result").toUInt(), code(resultCode::failed));
        EXPECT_EQ(report.value("devErrCode").toUInt(), code(devErrCode::replyTimeout));
        EXPECT_EQ(report.value("pageId").toInt(), 9);
    }
    QVariantMap marker{{"marker", 1}};
    manager->notify("cmd_Prm", {marker});
    ASSERT_FALSE(hub.waitReport("cmd_Prm").isEmpty());
    for (const auto &request : requests)
        EXPECT_EQ(hub.reports(request.first).size(), 1) << request.first.toStdString();
}

// Filled to the cap before the queue is worked off: the one past it is
// refused at once and never reported; every queued one is answered once.
TEST_F(ComManager, aRequestPastTheQueueCapIsRefusedAndTheQueuedOnesAnswered)
{
    messageLog log;
    QVariantMap map;
    for (int i = 0; i < comManager::requestQueueCap; ++i)
        ASSERT_TRUE(manager->set("cmd_DstInfo", map)) << i;
    EXPECT_FALSE(manager->set("cmd_Reboot", map));
    EXPECT_TRUE(log.contains("comManager::queueRequest() request queue full : cmd_Reboot"));
    ASSERT_FALSE(hub.waitReport("cmd_DstInfo", comManager::requestQueueCap).isEmpty());

    // Worked off, the queue takes requests again.
    EXPECT_TRUE(manager->set("cmd_Reboot", map));
    ASSERT_FALSE(hub.waitReport("cmd_Reboot").isEmpty());
    EXPECT_EQ(hub.reports("cmd_Reboot").size(), 1);
    EXPECT_EQ(hub.reports("cmd_DstInfo").size(), comManager::requestQueueCap);
}

// The manager before a device link the test drives, with the device online.
struct ComManagerOnLink : ::testing::Test
{
    testHub hub;
    scriptedDeviceLink link;
    std::unique_ptr<comManager> manager;

    void SetUp() override
    {
        manager = std::make_unique<comManager>(&hub, fastTiming(), &link);
        link.manager = manager.get();
        manager->storeConnectionInfo("127.0.0.1", "aa", "127.0.0.1", "bb", 1);
        manager->setOnline(true);
    }
    void TearDown() override { manager.reset(); }

    void drain(int marker) { drainReports(*manager, hub, marker); }
};

TEST_F(ComManagerOnLink, aRequestTheLinkRefusesWhileOnlineIsReportedFailedOnce)
{
    link.refuse("cmd_ScnStore");
    QVariantMap map{{"scnNo", 3}};
    ASSERT_TRUE(manager->set("cmd_ScnStore", map));
    const QVariantMap report = hub.waitReport("cmd_ScnStore");
    EXPECT_EQ(report.value("result").toUInt(), code(resultCode::failed));
    EXPECT_TRUE(report.contains("devErrCode"));
    EXPECT_EQ(report.value("scnNo").toInt(), 3);
    ASSERT_NO_FATAL_FAILURE(drain(1));
    EXPECT_EQ(hub.reports("cmd_ScnStore").size(), 1);
    EXPECT_EQ(link.namesFrom(), QStringList({"cmd_ScnStore (refused)"}));
}

// The link drops while the device holds the reply; the report the link gives
// when it ends the exchange comes after the status left online and still
// reaches its waiter, once.
TEST_F(ComManagerOnLink, theReportOfARequestRunningAsTheLinkDropsReachesTheHub)
{
    link.script("cmd_DstInfo", [](const QVariantMap &request) -> std::optional<QVariantMap> {
        QVariantMap reply = request;
        reply.insert("result", code(resultCode::failed));
        reply.insert("devErrCode", code(devErrCode::replyTimeout));
        return reply;
    });
    link.hold("cmd_DstInfo");
    QVariantMap map{{"dst_enable", "1"}};
    ASSERT_TRUE(manager->set("cmd_DstInfo", map));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.requests("cmd_DstInfo").size() == 1; }, 10000));
    manager->notify("ntf_CloseSocket", {});
    EXPECT_EQ(manager->getDevStatus(), deviceStatus::offline);
    link.releaseHeld();
    const QVariantMap report = hub.waitReport("cmd_DstInfo");
    EXPECT_EQ(report.value("result").toUInt(), code(resultCode::failed));
    EXPECT_EQ(report.value("devErrCode").toUInt(), code(devErrCode::replyTimeout));
    ASSERT_NO_FATAL_FAILURE(drain(1));
    EXPECT_EQ(hub.reports("cmd_DstInfo").size(), 1);
}

} // namespace

namespace {

// An operation that ends the way its row says: at its start, or on its first
// message after reporting itself running, reporting its end as often as told
// (0: never).
class endingOperation : public comSequencer
{
public:
    endingOperation(comManager *manager, bool endsAtStart, int ends)
        : comSequencer(manager)
        , m_endsAtStart(endsAtStart)
        , m_ends(ends)
    { }
    int start(const comContainer &request) override
    {
        m_commandName = request.name;
        m_map = request.map;
        m_state = 1;
        if (m_endsAtStart)
            return end();
        report(resultCode::running, m_map, 0, "Running");
        return m_state;
    }
    int abort() override { return end(); }
    int receive(const QString &, const QList<QVariantMap> &) override { return end(); }

private:
    int end()
    {
        for (int i = 0; i < m_ends; ++i)
            report(resultCode::ok, m_map, 100, "Complete");
        return m_state = 0;
    }

    const bool m_endsAtStart;
    const int m_ends;
    QVariantMap m_map;
};

} // namespace

// Whoever waits for an operation hears its end exactly once: an operation
// that ends without reporting it is reported failed under its own name with
// its request, and a second end it reports is dropped, so neither leaves a
// waiter waiting nor answers the request behind it.
TEST_F(ComManager, everyOperationEndsWithExactlyOneReport)
{
    const struct
    {
        const char *title;
        bool endsAtStart;
        int ends;
        quint32 result;
    } rows[] = {
        {"silentAtStart", true, 0, code(resultCode::failed)},
        {"silentLater", false, 0, code(resultCode::failed)},
        {"twiceAtStart", true, 2, code(resultCode::ok)},
        {"twiceLater", false, 2, code(resultCode::ok)},
    };
    // Run as it is, outside the connection frame.
    const QString operation = QStringLiteral("cmd_DebugPrmTimeCheck");
    int marker = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        manager->sequencerFactory().setOperation(
            requestKind::set, operation, [&row](comManager *m) {
                return std::make_unique<endingOperation>(m, row.endsAtStart, row.ends);
            });
        int before = int(hub.reports(operation).size());
        QVariantMap map{{"scnNo", 7}, {"pageId", 9}};
        ASSERT_TRUE(manager->set(operation, map));
        if (!row.endsAtStart) {
            ASSERT_FALSE(hub.waitReport(operation, ++before).isEmpty());
            manager->notify("cmd_DevFileHash", {{{"comMngSeq_Key", "any"}}});
        }
        const QVariantMap report = hub.waitReport(operation, before + 1);
        EXPECT_EQ(report.value("result").toUInt(), row.result);
        EXPECT_EQ(report.value("pageId").toInt(), 9);
        // Behind it everything the operation said has arrived.
        ASSERT_NO_FATAL_FAILURE(drainReports(*manager, hub, ++marker));
        EXPECT_EQ(int(hub.reports(operation).size()), before + 1);
    }
}
