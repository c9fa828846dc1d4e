/*
 * Exercises the connection-information command and the offline synchronisation against a real
 * communication manager, with a scripted device link standing in for the device. The fixture
 * builds the manager with a 2 ms tick and hands it to the link. Helpers store the information,
 * read the device-status announcements the hub received and wait for the manager to go idle. Each
 * test sends a request through the manager and checks three things: the hub's report, the
 * ntf_DevStatus announcements, and the names of the requests that reached the link.
 */
#include "comManager.h"
#include "scriptedDeviceLink.h"
#include "sequencers/comseq_offlineSync.h"
#include "testHub.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every key the connection information needs, each with a valid value. Tests copy it and change or
// remove one key at a time.
const QVariantMap validInfo{{"pcIpAddr", "192.168.0.10"}, {"pcMacAddr", "00:11:22:33:44:55"},
    {"devIpAddr", "192.168.0.20"}, {"devMacAddr", "00:11:22:33:44:66"}, {"devTcpTxPort", 49280}};

// The connection information and the offline synchronisation against a
// communication manager whose device link the test drives.
class ConnectionRequests : public ::testing::Test
{
protected:
    testHub hub;
    scriptedDeviceLink link;
    // Owned by the fixture. TearDown resets it so it goes before the hub and link it was given
    // pointers to.
    std::unique_ptr<comManager> manager;

    void SetUp() override
    {
        Timing timing;
        // A 2 ms tick keeps the queued work short, so the waits below end quickly.
        timing.comManagerTickMs = 2;
        manager = std::make_unique<comManager>(&hub, timing, &link);
        // The link gets its pointer back to the manager only after the manager exists, because the
        // manager is built with the link.
        link.manager = manager.get();
    }
    void TearDown() override { manager.reset(); }

    void storeInfo(deviceStatus status)
    {
        // With none, nothing is stored, so the manager stays in the never-connected state and
        // announces nothing.
        if (status == deviceStatus::none)
            return;
        ASSERT_TRUE(manager->storeConnectionInfo(validInfo.value("pcIpAddr").toString(),
            validInfo.value("pcMacAddr").toString(), validInfo.value("devIpAddr").toString(),
            validInfo.value("devMacAddr").toString(), validInfo.value("devTcpTxPort").toInt()));
        // Only online and offline reach this line, and the flag picks between them.
        manager->setOnline(status == deviceStatus::online);
    }
    // The statuses announced to the hub from the count-th announcement on.
    QList<int> announcedFrom(int first) const
    {
        QList<int> statuses;
        const QList<testHub::Report> reports = hub.reports("ntf_DevStatus");
        // The index is zero-based. Passing the count taken before an action keeps only the
        // announcements that action caused, e.g. first = 1 skips the one made by storeInfo.
        for (int i = first; i < reports.size(); ++i)
            statuses.append(reports.at(i).list.value(0).value("devStatus").toInt());
        return statuses;
    }
    // Counts all ntf_DevStatus reports so far, including those made during set-up.
    int announcements() const { return int(hub.reports("ntf_DevStatus").size()); }
    // Once the manager takes a request that has no operation, whatever ran
    // before it has ended.
    bool waitIdle()
    {
        // Only probes that arrive after this count show that the manager reached the new one.
        const int before = int(link.requests("cmd_IdleProbe").size());
        QVariantMap probe;
        manager->get("cmd_IdleProbe", probe);
        // Returns false if the probe has not reached the link within 10 s.
        return QTest::qWaitFor(
            [&] { return link.requests("cmd_IdleProbe").size() > before; }, 10000);
    }
};

using NetworkSetup = ConnectionRequests;

// A valid set succeeds with progress 0 and an empty message, and echoes the request. Because the
// status moves from none to offline, it is announced once with the stored information.
TEST_F(NetworkSetup, validInformationIsStoredAndAnnouncedOnceTheStatusChanges)
{
    QVariantMap map = validInfo;
    ASSERT_TRUE(manager->set("cmd_NetInfo", map));
    const QVariantMap report = hub.waitReport("cmd_NetInfo");
    EXPECT_EQ(report.value("result").toUInt(), code(resultCode::ok));
    EXPECT_EQ(report.value("progress").toInt(), 0);
    EXPECT_EQ(report.value("message").toString(), QString());
    EXPECT_EQ(report.value("devIpAddr").toString(), "192.168.0.20");
    // Exactly one announcement, offline, since nothing had been announced before.
    ASSERT_EQ(announcedFrom(0), QList<int>{code(deviceStatus::offline)});
    const QVariantMap announced = hub.reports("ntf_DevStatus").first().list.value(0);
    EXPECT_EQ(announced.value("devIpAddr").toString(), "192.168.0.20");
    EXPECT_EQ(announced.value("devTcpTxPort").toInt(), 49280);

    // Already offline: the new values are kept, the status is not announced again.
    map.insert("devIpAddr", "192.168.0.21");
    ASSERT_TRUE(manager->set("cmd_NetInfo", map));
    // Asks for the second cmd_NetInfo report, the one from this set.
    EXPECT_EQ(hub.waitReport("cmd_NetInfo", 2).value("result").toUInt(), code(resultCode::ok));
    EXPECT_EQ(announcements(), 1);
    QString pcIp, pcMac, devIp, devMac;
    int port = 0;
    // The stored values are read back through the manager, not from a report.
    manager->getConnectionInfo(pcIp, pcMac, devIp, devMac, port);
    EXPECT_EQ(devIp, "192.168.0.21");
    ASSERT_TRUE(waitIdle());
    // Storing information sends nothing to the device: only the probe reached the link.
    EXPECT_EQ(link.namesFrom(), QStringList{"cmd_IdleProbe"});
}

// Each row breaks validInfo in one way, and every such set must fail without leaving a status or
// an announcement.
TEST_F(NetworkSetup, badInformationFailsAndLeavesTheStatus)
{
    struct Row
    {
        const char *label;
        const char *key;
        QVariant value; // invalid: the key is left out
    };
    const QList<Row> rows{
        {"no pcIpAddr", "pcIpAddr", {}},
        {"no pcMacAddr", "pcMacAddr", {}},
        {"no devIpAddr", "devIpAddr", {}},
        {"no devMacAddr", "devMacAddr", {}},
        {"no devTcpTxPort", "devTcpTxPort", {}},
        {"pcIpAddr not an address", "pcIpAddr", "192.168.0.300"},
        {"devIpAddr not an address", "devIpAddr", "device"},
        {"empty pcMacAddr", "pcMacAddr", ""},
        {"empty devMacAddr", "devMacAddr", ""},
        {"port 0", "devTcpTxPort", 0},
        {"port above 65535", "devTcpTxPort", 65536},
        {"port not a number", "devTcpTxPort", "http"},
    };
    // All rows use the same manager. Since each set fails, the status stays none and the report
    // count grows by one per row.
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        SCOPED_TRACE(row.label);
        QVariantMap map = validInfo;
        // An invalid value means the row drops the key instead of replacing it.
        if (row.value.isValid())
            map.insert(row.key, row.value);
        else
            map.remove(row.key);
        ASSERT_TRUE(manager->set("cmd_NetInfo", map));
        // The report for row i is the (i + 1)-th, because each earlier row added exactly one.
        const QVariantMap report = hub.waitReport("cmd_NetInfo", i + 1);
        EXPECT_EQ(report.value("result").toUInt(), code(resultCode::failed));
        EXPECT_EQ(report.value("message").toString(), QString());
        EXPECT_EQ(manager->getDevStatus(), deviceStatus::none);
        EXPECT_EQ(announcements(), 0);
    }
}

// While online, a changed set fails, and the stored address and the status both stay as they were.
TEST_F(NetworkSetup, informationCannotChangeWhileOnline)
{
    storeInfo(deviceStatus::online);
    // storeInfo may already have announced, so only later announcements are compared.
    const int before = announcements();
    QVariantMap map = validInfo;
    map.insert("devIpAddr", "10.0.0.2");
    ASSERT_TRUE(manager->set("cmd_NetInfo", map));
    EXPECT_EQ(hub.waitReport("cmd_NetInfo").value("result").toUInt(), code(resultCode::failed));
    EXPECT_EQ(manager->getDevStatus(), deviceStatus::online);
    EXPECT_EQ(announcements(), before);
    QString pcIp, pcMac, devIp, devMac;
    int port = 0;
    manager->getConnectionInfo(pcIp, pcMac, devIp, devMac, port);
    EXPECT_EQ(devIp, "192.168.0.20");
}

// One remove scenario: the status before the remove, whether the link refuses the socket close,
// the request names expected at the link, and the raw status codes expected in announcements after
// set-up.
struct RemoveRow
{
    const char *label;
    deviceStatus status;
    bool refuseClose;
    QStringList requests;
    QList<int> announced;
};

class NetworkRemove : public ConnectionRequests, public ::testing::WithParamInterface<RemoveRow>
{
};

// Whatever the device answers, the remove ends cleared and complete; while
// online the socket is closed first.
TEST_P(NetworkRemove, clearsInEveryStatus)
{
    const RemoveRow &row = GetParam();
    storeInfo(row.status);
    // A refused request shows up in the link's names with a " (refused)" suffix, as the last row
    // expects.
    if (row.refuseClose)
        link.refuse("cmd_CloseSocket");
    // Set-up announcements are excluded from the comparison.
    const int firstAnnouncement = announcements();

    // pageId is expected back in the report unchanged.
    QVariantMap map{{"pageId", 5}};
    ASSERT_TRUE(manager->remove("cmd_NetInfo", map));
    const QVariantMap report = hub.waitReport("cmd_NetInfo");
    EXPECT_EQ(report.value("result").toUInt(), code(resultCode::ok));
    EXPECT_EQ(report.value("pageId").toInt(), 5);
    EXPECT_EQ(report.value("message").toString(), QString());
    ASSERT_TRUE(waitIdle());
    QStringList sent = link.namesFrom();
    // The probe is the test's own, so it is dropped before comparing.
    sent.removeAll("cmd_IdleProbe");
    EXPECT_EQ(sent, row.requests);
    if (!row.requests.isEmpty()) {
        // The close request carries only the manager's sequence key and no other field.
        EXPECT_EQ(link.requests().first().map.keys(), QStringList{"comMngSeq_Key"});
    }
    EXPECT_EQ(announcedFrom(firstAnnouncement), row.announced);
    // Even when the close is refused, the remove reports exactly once.
    EXPECT_EQ(hub.reports("cmd_NetInfo").size(), 1);
    EXPECT_EQ(manager->getDevStatus(), deviceStatus::none);
}

// The unconnected row sends and announces nothing. Offline announces one change. Online closes the
// socket and announces two changes. A refused close still ends with one announcement.
INSTANTIATE_TEST_SUITE_P(Statuses, NetworkRemove,
    ::testing::Values(RemoveRow{"unconnected", deviceStatus::none, false, {}, {}},
        RemoveRow{"offline", deviceStatus::offline, false, {}, {0}},
        RemoveRow{"online", deviceStatus::online, false, {"cmd_CloseSocket"}, {1, 0}},
        RemoveRow{
            "onlineCloseRefused", deviceStatus::online, true, {"cmd_CloseSocket (refused)"}, {0}}),
    [](const ::testing::TestParamInfo<RemoveRow> &info) { return std::string(info.param.label); });

using OfflineSync = ConnectionRequests;

// Each meter cancellation the hub supplies is sent as a set while still online. Only then come the
// disconnect and the close, followed by a single offline announcement. The sync itself never
// reports.
TEST_F(OfflineSync, endsEveryMeterOnTheOpenLinkBeforeGoingOffline)
{
    const QList<QVariantMap> cancellations{
        {{"mem", "1"}, {"cpt", "5"}, {"meterTime", 0}},
        {{"mem", "2"}, {"cpt", "7"}, {"meterTime", 0}},
    };
    hub.setMeterCancellations(cancellations);
    storeInfo(deviceStatus::online);
    const int firstAnnouncement = announcements();
    QList<deviceStatus> statusAtSend;
    // Recording the status at each meter send proves the meters go out before the status drops.
    link.script("cmd_MeterInfo", [&](const QVariantMap &request) {
        statusAtSend.append(manager->getDevStatus());
        return scriptedDeviceLink::echo(request);
    });

    QVariantMap map{{"devUID", "A"}};
    ASSERT_TRUE(manager->set("cmd_SyncOffline", map));
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(link.namesFrom(),
        (QStringList{"cmd_MeterInfo", "cmd_MeterInfo", "cmd_Disconnect", "cmd_CloseSocket",
            "cmd_IdleProbe"}));
    const QList<scriptedDeviceLink::Request> meters = link.requests("cmd_MeterInfo");
    ASSERT_EQ(meters.size(), 2);
    for (int i = 0; i < meters.size(); ++i) {
        QVariantMap sent = meters.at(i).map;
        EXPECT_EQ(meters.at(i).kind, requestKind::set);
        // take() removes the key, so what remains must equal the cancellation exactly.
        EXPECT_FALSE(sent.take("comMngSeq_Key").toString().isEmpty());
        EXPECT_EQ(sent, cancellations.at(i));
    }
    EXPECT_EQ(statusAtSend, QList<deviceStatus>(2, deviceStatus::online));
    EXPECT_EQ(announcedFrom(firstAnnouncement), QList<int>{code(deviceStatus::offline)});
    EXPECT_EQ(manager->getDevStatus(), deviceStatus::offline);
    EXPECT_TRUE(hub.reports("cmd_SyncOffline").isEmpty());
}

// A get of the sync command fails at once. It reports failed with progress 0, an empty message and
// the request's pageId, and touches neither the link nor the status.
TEST_F(OfflineSync, aRequestOfAnotherKindFailsWithAnEmptyMessageAndSendsNothing)
{
    hub.setMeterCancellations({{{"mem", "1"}, {"cpt", "5"}, {"meterTime", 0}}});
    storeInfo(deviceStatus::online);
    const int firstAnnouncement = announcements();
    // Built by hand, outside the manager's queue, so start() runs synchronously and its report
    // already exists when it returns.
    comseq_offlineSync operation(manager.get());
    EXPECT_EQ(operation.start(comContainer{
                  requestKind::get, "cmd_SyncOffline", {{"devUID", "A"}, {"pageId", 2}}, {}}),
        0);
    const QList<testHub::Report> reports = hub.reports("cmd_SyncOffline");
    ASSERT_EQ(reports.size(), 1);
    const QVariantMap report = reports.first().list.value(0);
    EXPECT_EQ(report.value("result").toUInt(), code(resultCode::failed));
    EXPECT_EQ(report.value("progress").toInt(), 0);
    EXPECT_EQ(report.value("message").toString(), QString());
    EXPECT_EQ(report.value("pageId").toInt(), 2);
    EXPECT_TRUE(link.requests().isEmpty());
    EXPECT_EQ(manager->getDevStatus(), deviceStatus::online);
    EXPECT_EQ(announcements(), firstAnnouncement);
}

} // namespace
