#include "translator.h"
#include "deviceCatalogue.h"
#include "session/sequenceManager.h"
#include "sessionTestSupport.h"
#include "workerTestSupport.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The front end's parent: hands every report to a recorder.
class notifyParent : public QObject, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify)
public:
    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        recorder.notify(name, list);
    }
    void notifyMeter(const QString &, const QList<QVariantMap> &) override { }

    RecordingNotify recorder;
};

struct Translator : ::testing::Test
{
    notifyParent parent;
    QTcpServer server;
    std::unique_ptr<translator> link;
    std::unique_ptr<QTcpSocket> accepted;

    void SetUp() override
    {
        // The device's side never asks for the system's proxies either.
        server.setProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        Timing timing = WorkerTest::fastTiming(5000);
        timing.disconnectWaitMs = 200;
        link = std::make_unique<translator>(&parent, timing);
    }
    void TearDown() override { link.reset(); }

    bool hasReport(const QString &name, int count = 1)
    {
        return QTest::qWaitFor(
            [&] {
                int seen = 0;
                for (int i = 0; i < parent.recorder.count(); ++i)
                    seen += parent.recorder.at(i).name == name ? 1 : 0;
                return seen >= count;
            },
            5000);
    }
    void open(int count)
    {
        QVariantMap map = WorkerTest::openSocketMap(server.serverPort());
        EXPECT_TRUE(link->set("cmd_OpenSocket", map));
        ASSERT_TRUE(hasReport("ntf_OpenSocket", count));
        ASSERT_TRUE(server.hasPendingConnections() || server.waitForNewConnection(5000));
        accepted.reset(server.nextPendingConnection());
        EXPECT_EQ(link->connectionState(), linkState::up);
    }
};

TEST_F(Translator, refusesDeviceRequestsWhileTheLinkIsDown)
{
    QVariantMap map{{"type", 2}};
    QList<QVariantMap> list{map, map};
    EXPECT_FALSE(link->get("cmd_Prm", map));
    EXPECT_FALSE(link->set("cmd_Prm", map));
    EXPECT_FALSE(link->setList("cmd_Prm", map, list));
    EXPECT_FALSE(link->get("cmd_UDPPort", map));
    EXPECT_FALSE(link->add("cmd_Prm", map));
    EXPECT_FALSE(link->remove("cmd_Prm", map));
    EXPECT_FALSE(link->getList("cmd_Prm", map, list));
    EXPECT_EQ(link->connectionState(), linkState::down);
}

TEST_F(Translator, followsTheLinkUpAndDownInBothDirections)
{
    open(1);
    QVariantMap map;
    QList<QVariantMap> list;
    // The meter port is bound on the UDP worker's next tick.
    QVariantMap port;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return link->get("cmd_UDPPort", port) && port.value("no").toInt() != 0; }, 5000));
    EXPECT_GE(port.value("no").toInt(), 0xC000);
    EXPECT_TRUE(link->setList("cmd_Other", map, list)); // accepted, nothing to do
    EXPECT_FALSE(link->set("cmd_Unknown", map));
    EXPECT_FALSE(link->get("cmd_Unknown", map));
    EXPECT_FALSE(link->add("cmd_Prm", map));

    // The device drops the link.
    accepted->abort();
    ASSERT_TRUE(hasReport("ntf_CloseSocket", 1));
    EXPECT_EQ(link->connectionState(), linkState::down);

    // The PC closes it: closing at once, down when the link is.
    open(2);
    QVariantMap close;
    EXPECT_TRUE(link->set("cmd_CloseSocket", close));
    EXPECT_EQ(link->connectionState(), linkState::closing);
    ASSERT_TRUE(hasReport("ntf_CloseSocket", 2));
    EXPECT_EQ(link->connectionState(), linkState::down);
}

// A full worker queue refuses the front end's requests; a refused close
// leaves the link up, as it never runs.
TEST_F(Translator, refusesPastTheWorkerQueueCapAndARefusedCloseKeepsTheLinkUp)
{
    open(1);
    QVariantMap read{{"chNo", 1}};
    ASSERT_TRUE(link->get("cmd_GeneralGpiInVoltage", read)); // never answered
    ASSERT_TRUE(accepted->waitForReadyRead(5000));
    for (int i = 0; i < sequenceManager::maxQueued; ++i) {
        QVariantMap map{{"chNo", 2}};
        ASSERT_TRUE(link->get("cmd_GeneralGpiInVoltage", map)) << i;
    }
    QVariantMap map{{"chNo", 3}};
    EXPECT_FALSE(link->get("cmd_GeneralGpiInVoltage", map));
    QVariantMap close;
    EXPECT_FALSE(link->set("cmd_CloseSocket", close));
    EXPECT_EQ(link->connectionState(), linkState::up);
}

// Only commands whose exchange exists are queued; the others are refused by
// the front end at once instead of failing later in the worker.
TEST_F(Translator, AcceptsExactlyTheCommandsWhoseExchangeIsBuilt)
{
    open(1);
    for (const deviceCatalogue::outgoing &row : deviceCatalogue::outgoingTable()) {
        const QString name = QLatin1String(row.name ? row.name : "");
        if (name.isEmpty() || name.endsWith(QLatin1String("Socket")))
            continue; // socket requests are followed above
        SCOPED_TRACE(name.toStdString());
        QVariantMap map;
        QList<QVariantMap> list;
        bool queued = false;
        switch (row.kind) {
        case requestKind::get:
            queued = link->get(name, map);
            break;
        case requestKind::set:
            queued = link->set(name, map);
            break;
        case requestKind::setList:
            queued = link->setList(name, map, list);
            break;
        default:
            ADD_FAILURE() << "the device link serves no other operation";
        }
        EXPECT_EQ(queued, row.make != nullptr);
    }
    EXPECT_EQ(link->connectionState(), linkState::up);
}

} // namespace

#include "translatorTest.moc"
