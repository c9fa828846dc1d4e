// Nothing of the device link runs while idle: the workers serve a request, a
// message or a datagram in one pass when it arrives, open link or bound
// socket or not; the session's own tick runs while the link is up or a reply
// is awaited; meter values arm one batch.
#include "exchanges/requestBlock.h"
#include "meters/MeterManager.h"
#include "meters/udpAnalyzer.h"
#include "session/deviceInterface.h"
#include "session/tcpClient.h"
#include "queuedCallCounter.h"
#include "threadMarker.h"
#include "wakeTimer.h"
#include "workerTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

namespace {

constexpr int kWait = 10000;

bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, kWait);
}

// Whether a pass is armed is looked at once a report came from the pass
// before: what was armed then has run.
TEST_F(WorkerTest, TheWorkerRunsOnlyWhenARequestOrAMessageArrivesOpenLinkOrNot)
{
    startWorker(fastTiming(5000));
    EXPECT_FALSE(worker->isTicking());

    queue("cmd_Unknown", requestType::none);
    EXPECT_EQ(nextReport("cmd_Unknown").value("result").toUInt(), code(resultCode::failed));
    EXPECT_FALSE(worker->isTicking());

    RawDevice device;
    QSignalSpy connected(worker.get(), &sequenceManager::signalTcpConnected);
    queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(device.port()));
    EXPECT_EQ(nextReport("cmd_OpenSocket").value("result").toUInt(), 0u);
    ASSERT_TRUE(device.accept());
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }));
    // An open link with nothing queued: nothing armed, nothing periodic.
    queue("cmd_Unknown", requestType::none);
    EXPECT_EQ(nextReport("cmd_Unknown").value("result").toUInt(), code(resultCode::failed));
    EXPECT_FALSE(worker->isTicking());

    queue("cmd_CloseSocket", requestType::socketInitialize, {{"comMngSeq_Key", "{k}"}});
    EXPECT_EQ(nextReport("cmd_CloseSocket").value("result").toUInt(), 0u);
    EXPECT_FALSE(worker->isTicking());
}

cmndContainer *socketRequest(const QString &name, const QVariantMap &map = {})
{
    auto *request = new cmndContainer;
    request->name = name;
    request->type = requestType::socketInitialize;
    request->parameters = map;
    return request;
}

TEST(UdpWorkerTick, RunsOnlyWhenARequestArrivesBoundOrNot)
{
    RecordingNotify notify;
    udpAnalyzer udp(&notify, WorkerTest::fastTiming(5000));
    EXPECT_FALSE(udp.isTicking());

    ASSERT_TRUE(
        udp.queueSocketRequest(socketRequest("cmd_OpenSocket", WorkerTest::openSocketMap(0))));
    ASSERT_TRUE(waitUntil([&] { return udp.bindCount() == 1; }));
    // Bound, with no datagram come: nothing armed. The port read waits for
    // the open's pass to end.
    QVariantMap port;
    udp.getUdpPort(port);
    EXPECT_NE(port.value("no").toInt(), 0);
    EXPECT_FALSE(udp.isTicking());

    ASSERT_TRUE(udp.queueSocketRequest(socketRequest("cmd_CloseSocket")));
    EXPECT_TRUE(waitUntil([&] {
        udp.getUdpPort(port);
        return port.value("no").toInt() == 0;
    }));
    EXPECT_FALSE(udp.isTicking());
}

// The session tick is driven by hand here; only whether it would run counts.
struct SessionTick : SessionFixture
{
};

TEST_F(SessionTick, RunsWhileTheLinkIsUpOrAReplyIsAwaited)
{
    EXPECT_FALSE(session.isTicking());
    open();
    EXPECT_TRUE(waitUntil([&] { return session.isTicking(); })); // the link came up
    session.setConnected();
    session.evtTimeout();
    EXPECT_TRUE(session.isTicking());

    session.setDisconnected();
    session.evtTimeout();
    EXPECT_FALSE(session.isTicking());

    // A watched send needs the tick to time out its reply, link state or not.
    requestBlock block;
    block.u8(1);
    ASSERT_TRUE(session.send(messageOf(requestType::getIdentify), 0, block.parameters(), true));
    EXPECT_TRUE(session.isTicking());
    session.evtTimeout();
    EXPECT_TRUE(session.isTicking());
    session.evtTimeout(); // the watch expires
    EXPECT_EQ(session.watchCount(), 0);
    EXPECT_FALSE(session.isTicking());

    // The front end reports the link from its own thread.
    std::thread front([&] { session.setConnected(); });
    front.join();
    EXPECT_TRUE(waitUntil([&] { return session.isTicking(); }));
}

QVariantMap meterAddress(int mem, int cpt)
{
    return {{"mem", QString::number(mem)}, {"cpt", QString::number(cpt)}};
}

QVariantMap meterValue(int index, int value)
{
    return {{"mem", 1}, {"cpt", 5}, {"meterIndex", index}, {"value", value}};
}

// Values arm one batch; registrations, the start and a new period do not.
// A batch armed for the rest of its period takes later values from the meter
// thread without another wake of the main thread, keeping the latest value
// of each meter.
TEST(MeterBatching, ValuesArmOneBatchWhichTakesLaterValuesWithoutAnotherWake)
{
    MeterManager meters(nullptr, Timing());
    QSignalSpy batches(&meters, &MeterManager::signalRxMeters);
    queuedCallCounter wakes([](QObject *object) { return qobject_cast<wakeTimer *>(object); });
    meters.registerMeter(meterAddress(1, 5));
    meters.start();
    ASSERT_TRUE(meters.setCycle({{"meterCycle", "3600000"}}));
    EXPECT_FALSE(meters.isBatching());

    // The first batch leaves at once: no batch came before it.
    std::thread first([&] { meters.storeMeters({meterValue(0, 7)}); });
    first.join();
    ASSERT_TRUE(waitUntil([&] { return batches.count() == 1; }));
    EXPECT_FALSE(meters.isBatching());
    EXPECT_EQ(wakes.count, 1);

    // The next one waits for the rest of the hour, armed.
    std::thread later([&] {
        for (int value = 1; value <= 50; ++value)
            meters.storeMeters({meterValue(0, value), meterValue(1, value)});
    });
    later.join();
    EXPECT_TRUE(meters.isBatching());
    ASSERT_TRUE(passedMarker(&meters));
    EXPECT_EQ(batches.count(), 1);
    EXPECT_EQ(wakes.count, 2);
    QList<QVariantMap> held;
    meters.takeMeters(held);
    EXPECT_EQ(held, (QList<QVariantMap>{meterValue(0, 50), meterValue(1, 50)}));

    meters.stop();
    EXPECT_FALSE(meters.isBatching());
}

} // namespace
