#include "codecHelpers.h"
#include "exchanges/requestBlock.h"
#include "meters/MeterManager.h"
#include "meters/notify_meter.h"
#include "meters/udpAnalyzer.h"
#include "session/cmndContainer.h"
#include "sessionTestSupport.h"
#include "simulatorTestSupport.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QSemaphore>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int kWaitMs = 10000;
constexpr requestType kMeterInfo = requestType::setMeter;
constexpr requestType kUdpPortNo = requestType::setUdpPortNo;
const QHostAddress kLoopback(QStringLiteral("127.0.0.1"));
const QHostAddress kOtherLoopback(QStringLiteral("127.0.0.2"));
// The device of the analyzer tests: an address of their own, so that meters a
// simulator of a test running beside them streams to a port it has just left
// never count as theirs.
const QString kDevice = QStringLiteral("127.0.0.3");

QByteArray meterPayload(const QList<QPair<quint16, quint16>> &meters, int declared = -1)
{
    QByteArray bytes;
    auto append = [&bytes](quint16 v) {
        bytes.append(char(v >> 8));
        bytes.append(char(v & 0xFF));
    };
    append(quint16(declared < 0 ? meters.size() : declared));
    for (const auto &meter : meters) {
        append(meter.first);
        append(meter.second);
    }
    return bytes;
}

QByteArray meterBlock(quint16 mem, quint32 cpt, const QByteArray &payload)
{
    requestBlock block;
    block.u16(mem).u32(cpt).bytes(payload);
    return blockBytes(block);
}

// One meter message of one component, as the device frames it in a datagram.
QByteArray meterDatagram(quint16 seq, quint16 mem, quint32 cpt, quint16 value)
{
    const QByteArray message = commandMessage(
        seq, 3, 0, 1, meterBlock(mem, cpt, meterPayload({{value, value}})), 0x8000);
    return wireBytes(message, seq);
}

QVariantMap meterMap(quint32 mem, quint32 cpt, quint16 index, quint16 value, quint16 peak)
{
    return {{"mem", mem}, {"cpt", cpt}, {"meterIndex", index}, {"meterVal", value},
        {"meterPeak", peak}};
}

cmndContainer *socketRequest(
    const QString &name, const QString &pc = "127.0.0.1", const QString &device = kDevice)
{
    auto *request = new cmndContainer;
    request->name = name;
    request->type = requestType::socketInitialize;
    if (name == "cmd_OpenSocket")
        request->parameters = {{"pcIpAddr", pc}, {"pcMacAddr", "00:00:00:00:00:01"},
            {"devIpAddr", device}, {"devMacAddr", "00:00:00:00:00:02"}};
    return request;
}

// Holds the UDP worker at one point of its work until the test has done its
// part there. Passed in the worker thread; only the first pass after arm()
// waits.
struct WorkerGate
{
    QSemaphore reached;
    QSemaphore released;
    std::atomic<bool> armed{false};
    // The worker was let go by release(), not by the end of its wait.
    std::atomic<bool> heldUntilReleased{false};

    void arm() { armed = true; }
    void pass()
    {
        if (!armed.exchange(false))
            return;
        reached.release();
        heldUntilReleased = released.tryAcquire(1, kWaitMs);
    }
    bool waitReached() { return reached.tryAcquire(1, kWaitMs); }
    void release() { released.release(); }
};

struct UdpAnalyzerTest : ::testing::Test
{
    // Declared before the analyzer: its thread calls both until it ends.
    RecordingNotify sink;
    WorkerGate gate;
    std::unique_ptr<udpAnalyzer> analyzer;

    // Socket requests the worker took, by name; counted in its thread.
    std::atomic<int> takenOpens{0};
    std::atomic<int> takenCloses{0};
    // Which taken request the gate holds the worker at: none, open or close.
    std::atomic<int> gatedKind{0};

    void startAnalyzer(int portWaitMs = Timing().udpPortWaitMs)
    {
        Timing timing;
        timing.udpPortWaitMs = portWaitMs;
        analyzer = std::make_unique<udpAnalyzer>(&sink, timing);
        QObject::connect(
            analyzer.get(), &udpAnalyzer::signalRequestTaken, analyzer.get(),
            [this](const QString &name) {
                const int kind = name == "cmd_OpenSocket" ? 1 : 2;
                ++(kind == 1 ? takenOpens : takenCloses);
                if (gatedKind == kind)
                    gate.pass();
            },
            Qt::DirectConnection);
    }
    static quint16 portOf(udpAnalyzer &udp)
    {
        QVariantMap map;
        EXPECT_TRUE(udp.getUdpPort(map));
        return quint16(map.value("no").toInt());
    }
    quint16 port() { return portOf(*analyzer); }
    bool waitPort(bool bound)
    {
        return QTest::qWaitFor([&] { return (port() != 0) == bound; }, kWaitMs);
    }
    bool waitBinds(int n)
    {
        return QTest::qWaitFor([&] { return analyzer->bindCount() >= n; }, kWaitMs);
    }
    void queue(cmndContainer *request) { EXPECT_TRUE(analyzer->queueSocketRequest(request)); }
    // Holds the worker in the pass that takes the request, which is queued
    // here; what the test queues meanwhile waits for the next pass.
    void holdAt(cmndContainer *request)
    {
        gatedKind = request->name == "cmd_OpenSocket" ? 1 : 2;
        gate.arm();
        queue(request);
        ASSERT_TRUE(gate.waitReached());
    }
    void letGo()
    {
        gate.release();
        gatedKind = 0;
    }
    // Silence without a sleep: a close queued behind is taken only after
    // every pass before it.
    bool passedMarker()
    {
        const int closes = takenCloses + 1;
        queue(socketRequest("cmd_CloseSocket"));
        return QTest::qWaitFor([&] { return takenCloses >= closes; }, kWaitMs);
    }
    // The gate holds the worker where the port search tries its first port.
    void gatePortSearch()
    {
        QObject::connect(
            analyzer.get(), &udpAnalyzer::signalTryingPort, analyzer.get(),
            [this](quint16) { gate.pass(); }, Qt::DirectConnection);
    }
    void sendFrom(const QHostAddress &from, quint16 fromPort, const QByteArray &datagram)
    {
        // Senders play the device, which is never behind a proxy; without
        // NoProxy a bind asks Qt's proxy-lookup thread first.
        QUdpSocket socket;
        socket.setProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(socket.bind(from, fromPort));
        ASSERT_EQ(socket.writeDatagram(datagram, kLoopback, port()), datagram.size());
    }
};

} // namespace

TEST(NotifyMeterTest, AMeterBlockGivesOneMapPerMeterAndBadBlocksNothing)
{
    struct Case
    {
        const char *what;
        QByteArray payload;
        bool decoded;
        QList<QVariantMap> meters;
    };
    const Case cases[] = {
        {"two meters", QByteArray::fromHex("00020010002000300040"), true,
            {meterMap(1, 70000, 0, 16, 32), meterMap(1, 70000, 1, 48, 64)}},
        {"no meters", QByteArray::fromHex("000000000000"), true, {}},
        {"three declared, two held", meterPayload({{1, 2}, {3, 4}}, 3), false, {}},
        {"under six bytes", QByteArray::fromHex("0001000200"), false, {}},
        {"empty", QByteArray(), false, {}},
    };
    // Each block's meters go behind those of the blocks before it in the
    // same datagram; a bad block adds nothing to them.
    const QVariantMap earlier = meterMap(4, 9, 0, 1, 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RecordingNotify sink;
        notify_meter decoder(&sink);
        requestBlock block;
        block.u16(1).u32(70000).bytes(c.payload);
        QList<QVariantMap> meters{earlier};
        EXPECT_EQ(decoder.decode(block.parameters(), meters), c.decoded);
        EXPECT_EQ(meters, QList<QVariantMap>{earlier} + c.meters);
        EXPECT_EQ(sink.meterCount(), 0);
    }
    RecordingNotify sink;
    notify_meter decoder(&sink);
    requestBlock twoParams;
    twoParams.u16(1).u32(5);
    QList<QVariantMap> meters;
    EXPECT_FALSE(decoder.decode(twoParams.parameters(), meters));
    EXPECT_TRUE(meters.isEmpty());

    decoder.report({earlier});
    ASSERT_EQ(sink.meterCount(), 1);
    EXPECT_EQ(sink.meterAt(0).name, "ntf_Meter");
    EXPECT_EQ(sink.meterAt(0).list, QList<QVariantMap>{earlier});
}

TEST_F(UdpAnalyzerTest, TheSocketBindsAtTheFirstFreePortFrom49152AndAnswersZeroWhenUnbound)
{
    startAnalyzer();
    EXPECT_EQ(port(), 0);
    queue(socketRequest("cmd_OpenSocket"));
    ASSERT_TRUE(waitPort(true));
    const quint16 first = port();
    EXPECT_GE(first, 49152);
    queue(socketRequest("cmd_CloseSocket"));
    ASSERT_TRUE(waitPort(false));

    // Someone else holds the first free port now: the search goes on past it.
    // The squatter searches too, since tests running beside this one take
    // ports from 49152 as well.
    QUdpSocket squatter;
    squatter.setProxy(QNetworkProxy::NoProxy);
    for (quint32 p = udpAnalyzer::kFirstPort;
         p <= udpAnalyzer::kLastPort && squatter.state() != QAbstractSocket::BoundState; ++p)
        squatter.bind(kLoopback, quint16(p), QAbstractSocket::DontShareAddress);
    ASSERT_EQ(squatter.state(), QAbstractSocket::BoundState);
    queue(socketRequest("cmd_OpenSocket"));
    ASSERT_TRUE(waitPort(true));
    EXPECT_NE(port(), squatter.localPort());
    EXPECT_GE(port(), 49152);
}

TEST_F(UdpAnalyzerTest, AnOpenWithAMissingKeyOrABadAddressBindsNothing)
{
    startAnalyzer();
    cmndContainer *noMac = socketRequest("cmd_OpenSocket");
    noMac->parameters.remove("devMacAddr");
    // Each is taken before the next is queued, so none replaces another;
    // the port read waits for the outcome of an open being carried out.
    queue(noMac);
    ASSERT_TRUE(QTest::qWaitFor([&] { return takenOpens == 1; }, kWaitMs));
    EXPECT_EQ(port(), 0);
    queue(socketRequest("cmd_OpenSocket", "127.0.0.1", "not an address"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return takenOpens == 2; }, kWaitMs));
    EXPECT_EQ(port(), 0);
    // A later good open is not hindered.
    queue(socketRequest("cmd_OpenSocket"));
    EXPECT_TRUE(waitPort(true));
}

// The combinations are queued while the worker is held in a pass, so the
// next pass finds them together.
TEST_F(UdpAnalyzerTest, AnOpenAndACloseQueuedBeforeThePassCombine)
{
    startAnalyzer();
    // Open, then close: both vanish, nothing is bound and nothing closed.
    holdAt(socketRequest("cmd_CloseSocket"));
    queue(socketRequest("cmd_OpenSocket"));
    queue(socketRequest("cmd_CloseSocket"));
    letGo();
    ASSERT_TRUE(passedMarker());
    EXPECT_EQ(takenOpens, 0);
    EXPECT_EQ(takenCloses, 2); // the held one and the marker
    EXPECT_EQ(analyzer->bindCount(), 0);

    // With nothing bound, a close followed by an open elsewhere: the open
    // takes the close's place.
    holdAt(socketRequest("cmd_CloseSocket"));
    queue(socketRequest("cmd_CloseSocket"));
    queue(socketRequest("cmd_OpenSocket", "127.0.0.1", "127.0.0.9"));
    letGo();
    ASSERT_TRUE(waitPort(true));
    queue(socketRequest("cmd_CloseSocket"));
    ASSERT_TRUE(waitPort(false));

    // A second open replaces the first.
    holdAt(socketRequest("cmd_CloseSocket"));
    queue(socketRequest("cmd_OpenSocket", "127.0.0.1", "not an address"));
    queue(socketRequest("cmd_OpenSocket"));
    letGo();
    ASSERT_TRUE(waitPort(true));
    const quint16 bound = port();
    const int opens = takenOpens;

    // Close, then open with the addresses already bound: the binding stays,
    // never released in between (a new bind would get the same free port).
    const int binds = analyzer->bindCount();
    const int closes = takenCloses;
    holdAt(socketRequest("cmd_OpenSocket")); // bound already: changes nothing
    queue(socketRequest("cmd_CloseSocket"));
    queue(socketRequest("cmd_OpenSocket"));
    letGo();
    holdAt(socketRequest("cmd_OpenSocket")); // taken only after every pass before
    letGo();
    EXPECT_EQ(takenOpens, opens + 2); // the two held ones only
    EXPECT_EQ(takenCloses, closes);
    EXPECT_EQ(port(), bound);
    EXPECT_EQ(analyzer->bindCount(), binds);

    // Close, then open elsewhere: the open is refused and the close applies.
    holdAt(socketRequest("cmd_OpenSocket"));
    queue(socketRequest("cmd_CloseSocket"));
    std::unique_ptr<cmndContainer> elsewhere(
        socketRequest("cmd_OpenSocket", "127.0.0.1", "127.0.0.9"));
    EXPECT_FALSE(analyzer->queueSocketRequest(elsewhere.get()));
    letGo();
    ASSERT_TRUE(waitPort(false));
}

// The pass takes a close; before it is carried out, the front end queues an
// open, which is accepted since nothing is pending any more. Carrying out the
// close once dropped that open: accepted, never bound.
TEST_F(UdpAnalyzerTest, AnOpenQueuedWhileACloseIsCarriedOutIsNotDropped)
{
    startAnalyzer();
    queue(socketRequest("cmd_OpenSocket"));
    ASSERT_TRUE(waitBinds(1));
    holdAt(socketRequest("cmd_CloseSocket"));
    queue(socketRequest("cmd_OpenSocket"));
    letGo();
    ASSERT_TRUE(waitBinds(2));
    EXPECT_TRUE(gate.heldUntilReleased);
    EXPECT_NE(port(), 0);
}

// The link comes up and its port is read while the open is still queued or
// being carried out: once answered 0 at random, which failed the
// synchronisation. The read waits for the open's outcome, here while the
// worker is held at its first port.
TEST_F(UdpAnalyzerTest, ThePortReadDuringAnOpenWaitsForItsOutcome)
{
    startAnalyzer(kWaitMs);
    gatePortSearch();
    gate.arm();
    queue(socketRequest("cmd_OpenSocket"));
    ASSERT_TRUE(gate.waitReached());
    std::atomic<int> read{-1};
    std::thread front([&] { read = port(); });
    gate.release();
    front.join();
    EXPECT_TRUE(gate.heldUntilReleased);
    EXPECT_GE(read.load(), 49152);
}

// The port search once held the lock that getUdpPort and queueSocketRequest
// take, so "cmd_UDPPort" and the link's requests stalled the main thread for
// the whole search. The worker is held at its first port until the main
// thread has had both answers: the port read gives up after its wait.
TEST_F(UdpAnalyzerTest, TheMainThreadDoesNotWaitForThePortSearch)
{
    startAnalyzer(1);
    gatePortSearch();
    gate.arm();
    queue(socketRequest("cmd_OpenSocket"));
    ASSERT_TRUE(gate.waitReached());
    EXPECT_EQ(port(), 0);
    queue(socketRequest("cmd_CloseSocket"));
    gate.release();
    ASSERT_TRUE(waitBinds(1));
    EXPECT_TRUE(gate.heldUntilReleased);
    // The close queued during the search is carried out after it.
    EXPECT_TRUE(waitPort(false));
}

TEST_F(UdpAnalyzerTest, DatagramsAreTakenOnlyFromTheDevicesAddress)
{
    startAnalyzer();
    queue(socketRequest("cmd_OpenSocket"));
    ASSERT_TRUE(waitPort(true));
    sendFrom(kOtherLoopback, 0, meterDatagram(1, 1, 100, 1));
    // Our own port number as the source proves nothing about the sender.
    sendFrom(kOtherLoopback, port(), meterDatagram(2, 1, 101, 2));
    // Sent last, the device's datagram is read after the two foreign ones:
    // once it is reported, they were read and dropped.
    sendFrom(QHostAddress(kDevice), 0, meterDatagram(3, 1, 102, 3));
    ASSERT_TRUE(sink.waitForMeters(1));
    ASSERT_EQ(sink.meterCount(), 1);
    EXPECT_EQ(sink.meterAt(0).list, QList<QVariantMap>{meterMap(1, 102, 0, 3, 3)});
}

TEST_F(UdpAnalyzerTest, AMessageInTwoDatagramsIsReportedOnceWhenBothArrived)
{
    startAnalyzer();
    queue(socketRequest("cmd_OpenSocket"));
    ASSERT_TRUE(waitPort(true));
    const QByteArray message
        = commandMessage(9, 3, 0, 1, meterBlock(2, 7, meterPayload({{5, 6}, {7, 8}})), 0x8000);
    const int half = int(message.size()) / 2;
    const quint32 total = quint32(message.size());
    sendFrom(QHostAddress(kDevice), 0, slipFrame(transportPacket(9, total, 0, message.left(half))));
    sendFrom(QHostAddress(kDevice), 0,
        slipFrame(transportPacket(9, total, quint32(half), message.mid(half))));
    // A whole message behind the two halves: once it is reported, both
    // halves were read, and a report of the first half alone would stand
    // before the whole message's.
    sendFrom(QHostAddress(kDevice), 0, meterDatagram(10, 3, 8, 9));
    ASSERT_TRUE(sink.waitForMeters(2));
    ASSERT_EQ(sink.meterCount(), 2);
    EXPECT_EQ(sink.meterAt(0).list,
        (QList<QVariantMap>{meterMap(2, 7, 0, 5, 6), meterMap(2, 7, 1, 7, 8)}));
    EXPECT_EQ(sink.meterAt(1).list, QList<QVariantMap>{meterMap(3, 8, 0, 9, 9)});
}

// The meters of one datagram form one batch: reported apart, the first
// block's could leave in a batch of their own.
TEST_F(UdpAnalyzerTest, TheMeterBlocksOfADatagramAreReportedTogetherInTheirOrder)
{
    startAnalyzer();
    queue(socketRequest("cmd_OpenSocket"));
    ASSERT_TRUE(waitPort(true));
    const QByteArray message = commandMessage(11, 3, 0, 3,
        meterBlock(2, 7, meterPayload({{5, 6}, {7, 8}}))
            + meterBlock(2, 9, meterPayload({{1, 1}}, 2)) + meterBlock(3, 8, meterPayload({{9, 4}})),
        0x8000);
    sendFrom(QHostAddress(kDevice), 0, wireBytes(message, 11));
    sendFrom(QHostAddress(kDevice), 0, meterDatagram(12, 5, 5, 3));
    ASSERT_TRUE(sink.waitForMeters(2));
    ASSERT_EQ(sink.meterCount(), 2);
    EXPECT_EQ(sink.meterAt(0).list,
        (QList<QVariantMap>{
            meterMap(2, 7, 0, 5, 6), meterMap(2, 7, 1, 7, 8), meterMap(3, 8, 0, 9, 4)}));
    EXPECT_EQ(sink.meterAt(1).list, QList<QVariantMap>{meterMap(5, 5, 0, 3, 3)});
}

TEST_F(UdpAnalyzerTest, ClosingStopsTheMetersAndAStoppedAnalyzerEndsCleanly)
{
    // Once closed, the port may at once go to a test running beside this one;
    // a device address that no other test uses makes its analyzer drop the
    // datagram rather than report it.
    const QHostAddress device(QStringLiteral("127.0.0.5"));
    startAnalyzer();
    queue(socketRequest("cmd_OpenSocket", "127.0.0.1", device.toString()));
    ASSERT_TRUE(waitPort(true));
    const quint16 bound = port();
    queue(socketRequest("cmd_CloseSocket"));
    ASSERT_TRUE(waitPort(false));
    QUdpSocket sender;
    sender.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(sender.bind(device, 0));
    sender.writeDatagram(meterDatagram(1, 1, 1, 1), kLoopback, bound);
    // Opened again, the analyzer reports a datagram sent behind that one, and
    // only it.
    queue(socketRequest("cmd_OpenSocket", "127.0.0.1", device.toString()));
    ASSERT_TRUE(waitPort(true));
    sender.writeDatagram(meterDatagram(2, 1, 2, 2), kLoopback, port());
    ASSERT_TRUE(sink.waitForMeters(1));
    EXPECT_EQ(sink.meterCount(), 1);
    EXPECT_EQ(sink.meterAt(0).list, QList<QVariantMap>{meterMap(1, 2, 0, 2, 2)});
    analyzer.reset();
}

// The whole meter path: the worker subscribes on the simulator, which streams
// to the port the analyzer bound.
struct SimulatedMeterTest : SimulatorTest
{
    RecordingNotify meters;
    std::unique_ptr<udpAnalyzer> analyzer;

    // The analyzer's thread calls the sink until it ends: it ends here, while
    // the sinks of derived fixtures still exist.
    void TearDown() override { analyzer.reset(); }

    void openMeterPath(IModuleNotify *sink = nullptr)
    {
        Timing timing = fastTiming(5000);
        connectWorker(timing);
        analyzer = std::make_unique<udpAnalyzer>(sink ? sink : &meters, timing);
        auto *open = new cmndContainer;
        open->name = "cmd_OpenSocket";
        open->type = requestType::socketInitialize;
        open->parameters = openSocketMap(simulator.port());
        ASSERT_TRUE(analyzer->queueSocketRequest(open));
        QVariantMap port;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return analyzer->getUdpPort(port) && port.value("no").toInt() != 0; }, kWaitMs));
        queue("cmd_UdpPortNo", kUdpPortNo, {{"udpPortNo", port.value("no")}});
        ASSERT_EQ(nextReport("cmd_UdpPortNo").value("result").toUInt(), 0u);
    }
};

TEST_F(SimulatedMeterTest, ASubscriptionMakesTheDeviceStreamAndACancellationStopsIt)
{
    simulator.state().meters.set(1, 5, {{10, 11}, {12, 13}});
    openMeterPath();
    queue("cmd_MeterInfo", kMeterInfo,
        {{"mem", 1}, {"cpt", 5}, {"meterTime", 259200000}, {"meterCycle", 20}});
    const QVariantMap subscribed = nextReport("cmd_MeterInfo");
    EXPECT_EQ(subscribed.value("result").toUInt(), 0u);
    EXPECT_EQ(subscribed.value("devErrCode").toUInt(), 0u);
    ASSERT_TRUE(meters.waitForMeters(3));
    EXPECT_EQ(meters.meterAt(2).list,
        (QList<QVariantMap>{meterMap(1, 5, 0, 10, 11), meterMap(1, 5, 1, 12, 13)}));

    // A cancellation needs no cycle and sends 0 for it.
    queue("cmd_MeterInfo", kMeterInfo, {{"mem", 1}, {"cpt", 5}, {"meterTime", 0}});
    EXPECT_EQ(nextReport("cmd_MeterInfo").value("result").toUInt(), 0u);
    const QList<devsim::LogEntry> sent = received(3, 0);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].addressCode, 0x8010);
    const QStringList subscription{"u32:259200000", "u32:20", "u16:1", "u32:5"};
    const QStringList cancellation{"u32:0", "u32:0", "u16:1", "u32:5"};
    EXPECT_EQ(sent[0].blocks, QList<QStringList>{subscription});
    EXPECT_EQ(sent[1].blocks, QList<QStringList>{cancellation});
}

TEST_F(SimulatedMeterTest, ASubscriptionWithoutItsKeysSendsNothingAndAFailedOneReportsTheCode)
{
    openMeterPath();
    queue("cmd_MeterInfo", kMeterInfo, {{"mem", 1}, {"cpt", 5}, {"meterTime", 1000}});
    queue("cmd_MeterInfo", kMeterInfo, {{"cpt", 5}, {"meterTime", 0}});
    devsim::Fault fault;
    fault.code = 0x80000002;
    simulator.faults().set(3, 0, fault);
    queue("cmd_MeterInfo", kMeterInfo,
        {{"mem", 1}, {"cpt", 5}, {"meterTime", 1000}, {"meterCycle", 60}});
    const QVariantMap refused = nextReport("cmd_MeterInfo");
    EXPECT_EQ(refused.value("result").toUInt(), 0x80000000u);
    EXPECT_EQ(refused.value("devErrCode").toUInt(), 0x80000002u);
    EXPECT_EQ(received(3, 0).size(), 1);
}

namespace {

// The meter path into the batching, as the hub wires it: the UDP worker's
// meters are stored, the subscriptions go to the TCP worker.
struct BatchingSink : IModuleNotify
{
    MeterManager *manager = nullptr;
    void notify(const QString &, const QList<QVariantMap> &) override { }
    void notifyMeter(const QString &, const QList<QVariantMap> &list) override
    {
        manager->storeMeters(list);
    }
};

// The batching behind the meter path; fixture members, so that they outlive
// the analyzer's thread, which calls them until TearDown ends it.
struct BatchedMeterTest : SimulatedMeterTest
{
    MeterManager manager;
    BatchingSink sink;

    BatchedMeterTest() { sink.manager = &manager; }
};

QStringList meterKeys(const QList<QVariantMap> &batch)
{
    QStringList keys;
    for (const QVariantMap &meter : batch)
        keys.append(QStringList{meter.value("mem").toString(), meter.value("cpt").toString(),
            meter.value("meterIndex").toString()}
                        .join('/'));
    return keys;
}

} // namespace

TEST_F(BatchedMeterTest, TheStreamArrivesInBatchesAtTheSetPeriodOneValuePerMeterInKeyOrder)
{
    QList<devsim::MeterValue> values;
    for (quint16 i = 0; i < 12; ++i)
        values.append({quint16(100 + i), quint16(200 + i)});
    simulator.state().meters.set(1, 5, values);
    openMeterPath(&sink);
    QObject::connect(&manager, &MeterManager::signalSetMeter,
        [this](const QVariantMap &map) { queue("cmd_MeterInfo", kMeterInfo, map); });
    QElapsedTimer clock;
    clock.start();
    QList<qint64> arrivals;
    QList<QList<QVariantMap>> batches;
    // The manager outlives this body; the recording ends with it.
    QObject recording;
    QObject::connect(
        &manager, &MeterManager::signalRxMeters, &recording, [&](const QList<QVariantMap> &batch) {
            arrivals.append(clock.elapsed());
            batches.append(batch);
        });

    ASSERT_TRUE(manager.registerMeter({{"mem", "1"}, {"cpt", "5"}}));
    ASSERT_TRUE(manager.start());
    ASSERT_TRUE(manager.setCycle({{"meterCycle", "100"}}));
    EXPECT_EQ(nextReport("cmd_MeterInfo").value("result").toUInt(), 0u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return batches.size() >= 6; }, kWaitMs));

    // The device streams every 60 ms: periods holding two datagrams still give
    // one value per meter, and a batch never comes before its period is over.
    const QStringList order{"1/5/0", "1/5/1", "1/5/10", "1/5/11", "1/5/2", "1/5/3", "1/5/4",
        "1/5/5", "1/5/6", "1/5/7", "1/5/8", "1/5/9"};
    for (const QList<QVariantMap> &batch : std::as_const(batches))
        EXPECT_EQ(meterKeys(batch), order);
    EXPECT_EQ(batches.first().at(2), meterMap(1, 5, 10, 110, 210));
    const qsizetype spans = arrivals.size() - 1;
    EXPECT_GE(arrivals.last() - arrivals.first(), qint64(spans * 100 * 9 / 10));

    // Two registrations of one component, two unregistrations: one cancellation.
    manager.registerMeter({{"mem", "2"}, {"cpt", "7"}});
    manager.registerMeter({{"mem", "2"}, {"cpt", "7"}});
    manager.unregisterMeter({{"mem", "2"}, {"cpt", "7"}});
    manager.unregisterMeter({{"mem", "2"}, {"cpt", "7"}});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nextReport("cmd_MeterInfo").value("result").toUInt(), 0u);
    QStringList requests;
    for (const devsim::LogEntry &entry : received(3, 0))
        requests.append(entry.blocks.value(0).join(' '));
    EXPECT_EQ(requests,
        (QStringList{"u32:259200000 u32:60 u16:1 u32:5", "u32:259200000 u32:60 u16:2 u32:7",
            "u32:259200000 u32:60 u16:2 u32:7", "u32:0 u32:0 u16:2 u32:7"}));

    manager.stop();
    EXPECT_EQ(nextReport("cmd_MeterInfo").value("result").toUInt(), 0u);
    EXPECT_EQ(received(3, 0).last().blocks.value(0).join(' '), "u32:0 u32:0 u16:1 u32:5");
}
