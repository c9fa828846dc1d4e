// Every periodic tick of the device link sleeps while it has nothing to do and
// wakes with the work that arrives, from whichever thread brings it.
#include "exchanges/requestBlock.h"
#include "meters/MeterManager.h"
#include "meters/udpAnalyzer.h"
#include "session/deviceInterface.h"
#include "session/tcpClient.h"
#include "workerTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <thread>

namespace {

constexpr int kWait = 10000;
// Long enough for a tick that wrongly kept running to be seen.
constexpr int kSilence = 100;

bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, kWait);
}

TEST_F(WorkerTest, TheWorkerTickRunsOnlyWithARequestAnExchangeOrAnOpenLink)
{
    startWorker(fastTiming(5000));
    QTest::qWait(kSilence);
    EXPECT_FALSE(worker->isTicking());

    // The first request after a sleep is still served.
    queue("cmd_Unknown", requestType::none);
    EXPECT_EQ(nextReport("cmd_Unknown").value("result").toUInt(), code(resultCode::failed));
    EXPECT_TRUE(waitUntil([&] { return !worker->isTicking(); }));

    RawDevice device;
    QSignalSpy connected(worker.get(), &sequenceManager::signalTcpConnected);
    queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(device.port()));
    EXPECT_EQ(nextReport("cmd_OpenSocket").value("result").toUInt(), 0u);
    ASSERT_TRUE(device.accept());
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }));
    QTest::qWait(kSilence);
    EXPECT_TRUE(worker->isTicking()); // an open link with nothing queued

    queue("cmd_CloseSocket", requestType::socketInitialize, {{"comMngSeq_Key", "{k}"}});
    EXPECT_EQ(nextReport("cmd_CloseSocket").value("result").toUInt(), 0u);
    EXPECT_TRUE(waitUntil([&] { return !worker->isTicking(); }));
}

cmndContainer *socketRequest(const QString &name, const QVariantMap &map = {})
{
    auto *request = new cmndContainer;
    request->name = name;
    request->type = requestType::socketInitialize;
    request->parameters = map;
    return request;
}

TEST(UdpWorkerTick, RunsOnlyWhileARequestWaitsOrTheSocketIsBound)
{
    RecordingNotify notify;
    udpAnalyzer udp(&notify, WorkerTest::fastTiming(5000));
    QTest::qWait(kSilence);
    EXPECT_FALSE(udp.isTicking());

    ASSERT_TRUE(
        udp.queueSocketRequest(socketRequest("cmd_OpenSocket", WorkerTest::openSocketMap(0))));
    ASSERT_TRUE(waitUntil([&] { return udp.bindCount() == 1; }));
    QTest::qWait(kSilence);
    EXPECT_TRUE(udp.isTicking()); // bound: the device's meters may come

    ASSERT_TRUE(udp.queueSocketRequest(socketRequest("cmd_CloseSocket")));
    EXPECT_TRUE(waitUntil([&] { return !udp.isTicking(); }));
    QVariantMap port;
    udp.getUdpPort(port);
    EXPECT_EQ(port.value("no").toInt(), 0);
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

TEST(MeterBatching, TicksOnlyOnlineWithMetersRegisteredOrValuesWaiting)
{
    MeterManager meters(nullptr, Timing());
    QSignalSpy batches(&meters, &MeterManager::signalRxMeters);
    meters.registerMeter(meterAddress(1, 5));
    EXPECT_FALSE(meters.isBatching()); // offline

    meters.start();
    EXPECT_TRUE(meters.isBatching());
    meters.unregisterMeter(meterAddress(1, 5));
    EXPECT_TRUE(waitUntil([&] { return !meters.isBatching(); }));

    // Values from the meter thread wake it; the batch goes out, then it sleeps.
    std::thread udp([&] { meters.storeMeters({meterValue(0, 7)}); });
    udp.join();
    ASSERT_TRUE(waitUntil([&] { return batches.count() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !meters.isBatching(); }));

    meters.registerMeter(meterAddress(2, 7));
    EXPECT_TRUE(meters.isBatching());
    meters.stop();
    EXPECT_FALSE(meters.isBatching());
    EXPECT_FALSE(meters.isRunning());
}

} // namespace
