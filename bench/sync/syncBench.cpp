// The online synchronisation ("cmd_SyncOnline") of the real hub against the
// device simulator on the loopback: wall time from the request to "Complete",
// split into the phases its running reports mark. Every iteration starts from
// the offline status with the link closed, as a page's sync would. Run with
// the shipped 20 ms manager tick and with a 1 ms one, the two show what the
// operation spends waiting for the manager's ticks; a run with the device
// link workers' tick at 1 ms as well shows what is left after theirs.

#include "comManager.h"
#include "device/deviceSimulator.h"
#include "deviceOnlyFactory.h"
#include "hostWrapper.h"
#include "marshaller.h"
#include "phaseClock.h"
#include "requestCodes.h"

#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>

namespace {

constexpr int waitMs = 30000;

// Each report of a synchronisation in order, and the span that ends with it.
struct phaseRow
{
    int progress;
    const char *message;
    const char *span;
};

const phaseRow phaseRows[] = {
    {0, "", "logOn_ms"}, // socket opened and logged on
    {1, "Changing sync mode", "modelPrep_ms"},
    {85, "Updating current parameter", "syncMode_ms"},
    {85, "Updating current parameter", "settingsList_ms"}, // addresses gathered
    {85, "Updating current parameter", "settingsWrite_ms"}, // the settings written
    {98, "Changing normal mode", "currentPreset_ms"}, // the device's preset read
    {99, "Changing udp port number", "normalMode_ms"},
    {100, "Complete", "udpPort_ms"},
};
constexpr int phaseCount = int(std::size(phaseRows));

// One hub and its simulated device, connection information set, offline.
class syncRig
{
public:
    explicit syncRig(const Timing &timing)
        : m_timing(timing)
        , m_clock(QStringLiteral("cmd_SyncOnline"))
    {
        m_ready = build();
    }

    bool ready() const { return m_ready; }
    const phaseClock &clock() const { return m_clock; }

    // Back to offline with the link closed and the manager idle.
    bool goOffline()
    {
        if (m_factory.com->getDevStatus() == deviceStatus::online) {
            QVariantMap offline{{"devUID", "A"}};
            if (!m_hub->set(QStringLiteral("cmd_SyncOffline"), offline))
                return false;
        }
        if (!QTest::qWaitFor(
                [&] {
                    return m_factory.com->getDevStatus() == deviceStatus::offline
                        && m_factory.com->tcpLinkState() == linkState::down
                        && m_sim.linkCount() == 0;
                },
                waitMs))
            return false;
        // The log-off ends its operation on a later tick, which nothing
        // outside the manager shows; the next sync must not queue behind it.
        QTest::qWait(3 * m_timing.comManagerTickMs);
        return true;
    }

    // True when the synchronisation ended with "Complete" and the device is online.
    bool syncOnline()
    {
        QVariantMap sync{{"devUID", "A"},
            {"data",
                QByteArray(R"(<Configuration venueNo="1"><device deviceID="A" unitID="1" )"
                           R"(type="QAD2470" qlixNo="4" label="Stage left"/></Configuration>)")}};
        m_clock.start();
        if (!m_hub->set(QStringLiteral("cmd_SyncOnline"), sync)
            || !QTest::qWaitFor([&] { return m_clock.finished(); }, waitMs))
            return false;
        return m_clock.marks().last().result == code(resultCode::ok)
            && QTest::qWaitFor(
                [&] { return m_factory.com->getDevStatus() == deviceStatus::online; }, waitMs);
    }

private:
    bool build()
    {
        if (!m_temp.isValid() || !m_sim.listen())
            return false;
        bool success = true;
        m_hub = std::make_unique<marshaller>(
            QMap<QString, QString>{{"devUID", "A"}, {"devModel", "QAD2470"},
                {"native", "extFileDir=" QAD_EDITOR_DIR ",lang=en"},
                {"wkFolder", m_temp.filePath("work")}, {"port", "7"}},
            &success, nullptr, m_timing, m_factory);
        if (!success || !m_factory.com || !m_hub->addModule("type_TCP", &m_clock))
            return false;
        // The device's current preset: what our engine holds for memory 0.
        QVariantMap preset{{"mem", "0"}};
        if (!m_hub->get("cmd_Preset", preset)
            || !m_sim.state().files.write(
                R"(CURRENT:\0000\CURRENT.PST)", preset.value("PstData").toByteArray()))
            return false;
        QVariantMap netInfo{{"pcIpAddr", "127.0.0.1"}, {"pcMacAddr", "00:00:00:00:00:01"},
            {"devIpAddr", "127.0.0.1"}, {"devMacAddr", "00:00:00:00:00:02"},
            {"devTcpTxPort", m_sim.port()}};
        return m_hub->set("cmd_NetInfo", netInfo) && goOffline();
    }

    const Timing m_timing;
    devsim::DeviceSimulator m_sim;
    QTemporaryDir m_temp;
    deviceOnlyFactory m_factory;
    phaseClock m_clock;
    // Last, so the hub goes before the receiver it holds.
    std::unique_ptr<marshaller> m_hub;
    bool m_ready = false;
};

double toMs(qint64 ns)
{
    return double(ns) / 1e6;
}

// The reports in the order phaseRows gives, or why not.
QString checkReports(const QList<phaseClock::mark> &marks)
{
    bool same = marks.size() == phaseCount;
    for (int i = 0; same && i < phaseCount; ++i) {
        const quint32 result
            = i + 1 == phaseCount ? code(resultCode::ok) : code(resultCode::running);
        same = marks[i].result == result && marks[i].progress == phaseRows[i].progress
            && marks[i].message == QLatin1String(phaseRows[i].message);
    }
    if (same)
        return QString();
    QString seen = QStringLiteral("unexpected reports:");
    for (const phaseClock::mark &mark : marks)
        seen += QStringLiteral(" %1/%2 \"%3\"")
                    .arg(mark.result)
                    .arg(mark.progress)
                    .arg(mark.message);
    return seen;
}

// One sync of the rig from offline, its wall time in ns; false on failure
// with the reason given to the benchmark.
bool timedSync(benchmark::State &state, syncRig &rig, qint64 &elapsedNs)
{
    if (!rig.goOffline()) {
        state.SkipWithError("the device did not go back offline");
        return false;
    }
    if (!rig.syncOnline()) {
        state.SkipWithError("the synchronisation did not complete");
        return false;
    }
    const QString wrong = checkReports(rig.clock().marks());
    if (!wrong.isEmpty()) {
        state.SkipWithError(wrong.toStdString().c_str());
        return false;
    }
    elapsedNs = rig.clock().marks().last().elapsedNs;
    return true;
}

Timing withTicks(int comManagerTickMs, int monitoringTickMs)
{
    Timing timing;
    timing.comManagerTickMs = comManagerTickMs;
    timing.monitoringTickMs = monitoringTickMs;
    return timing;
}

// Args: the manager's tick and the device link workers' tick, in ms.
// Counters: each phase's mean duration.
void BM_SyncOnlinePhases(benchmark::State &state)
{
    syncRig rig(withTicks(int(state.range(0)), int(state.range(1))));
    if (!rig.ready()) {
        state.SkipWithError("the hub or the simulator did not start");
        return;
    }
    double spanMs[phaseCount] = {};
    for (auto _ : state) {
        qint64 elapsedNs = 0;
        if (!timedSync(state, rig, elapsedNs))
            return;
        state.SetIterationTime(double(elapsedNs) / 1e9);
        qint64 previous = 0;
        for (int i = 0; i < phaseCount; ++i) {
            const qint64 at = rig.clock().marks()[i].elapsedNs;
            spanMs[i] += toMs(at - previous);
            previous = at;
        }
    }
    for (int i = 0; i < phaseCount; ++i)
        state.counters[phaseRows[i].span]
            = benchmark::Counter(spanMs[i], benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SyncOnlinePhases)
    ->ArgNames({"tick_ms", "worker_tick_ms"})
    ->Args({20, 20})
    ->Args({1, 20})
    ->Args({1, 1})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same sync, in turn with the shipped 20 ms manager tick and with a 1 ms
// one, the workers' tick as shipped in both. tickShare: the part of the 20 ms
// run that the faster manager tick removes.
void BM_SyncOnlineTickShare(benchmark::State &state)
{
    const Timing defaults;
    syncRig shipped(defaults);
    syncRig fast(withTicks(1, defaults.monitoringTickMs));
    if (!shipped.ready() || !fast.ready()) {
        state.SkipWithError("the hub or the simulator did not start");
        return;
    }
    double shippedMs = 0;
    double fastMs = 0;
    for (auto _ : state) {
        qint64 shippedNs = 0;
        qint64 fastNs = 0;
        if (!timedSync(state, shipped, shippedNs) || !timedSync(state, fast, fastNs))
            return;
        state.SetIterationTime(double(shippedNs) / 1e9);
        shippedMs += toMs(shippedNs);
        fastMs += toMs(fastNs);
    }
    const auto average = benchmark::Counter::kAvgIterations;
    state.counters["total_20ms_tick_ms"] = benchmark::Counter(shippedMs, average);
    state.counters["total_1ms_tick_ms"] = benchmark::Counter(fastMs, average);
    if (fastMs > 0)
        state.counters["ratio_20_vs_1"] = shippedMs / fastMs;
    if (shippedMs > 0)
        state.counters["tickShare"] = (shippedMs - fastMs) / shippedMs;
}
BENCHMARK(BM_SyncOnlineTickShare)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
