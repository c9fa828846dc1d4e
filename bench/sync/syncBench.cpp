// The online synchronisation ("cmd_SyncOnline") of the real hub against the
// device simulator on the loopback: wall time from the request to "Complete",
// split into the phases its running reports mark. Every iteration starts from
// the offline status with the link closed, as a page's sync would. Beside it,
// in the same run, its anchor: the number of device messages the sync sent
// times the round trip of a loopback TCP echo, what the messages alone cost.
// The waits turn the event loop, on which the simulator runs too.

#include "comManager.h"
#include "device/deviceSimulator.h"
#include "echoAnchor.h"
#include "deviceOnlyFactory.h"
#include "hostWrapper.h"
#include "marshaller.h"
#include "phaseClock.h"
#include "requestCodes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>

namespace {

constexpr int waitMs = 30000;

// Turns the event loop until the condition holds: every event is handled as
// it comes, with no sleep between turns. A guard timer wakes the loop now
// and then for a condition that no event of this thread changes.
bool spinUntil(const std::function<bool()> &done, int ms = waitMs)
{
    QDeadlineTimer deadline(ms);
    QTimer guard;
    guard.start(50);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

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
        // The log-off's operation ends after the link is down; the next
        // sync must not queue behind it.
        return spinUntil([&] {
            return m_factory.com->getDevStatus() == deviceStatus::offline
                && m_factory.com->tcpLinkState() == linkState::down && m_sim.linkCount() == 0
                && !m_factory.com->isTicking();
        });
    }

    // Device messages the simulator received since the last call.
    int takeDeviceMessages() { return std::exchange(m_deviceMessages, 0); }

    // True when the synchronisation ended with "Complete" and the device is online.
    bool syncOnline()
    {
        QVariantMap sync{{"devUID", "A"},
            {"data",
                QByteArray(R"(<Configuration venueNo="1"><device deviceID="A" unitID="1" )"
                           R"(type="QAD2470" qlixNo="4" label="Stage left"/></Configuration>)")}};
        m_clock.start();
        if (!m_hub->set(QStringLiteral("cmd_SyncOnline"), sync)
            || !spinUntil([&] { return m_clock.finished(); }))
            return false;
        return m_clock.marks().last().result == code(resultCode::ok)
            && spinUntil([&] { return m_factory.com->getDevStatus() == deviceStatus::online; });
    }

private:
    bool build()
    {
        if (!m_temp.isValid() || !m_sim.listen())
            return false;
        QObject::connect(&m_sim.log(), &devsim::TrafficLog::added, [this](const devsim::LogEntry &e) {
            if (e.kind == devsim::LogEntry::MessageIn)
                ++m_deviceMessages;
        });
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
    int m_deviceMessages = 0;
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

// Counters: each phase's mean duration, the device messages of one sync, the
// loopback round trip measured in the same run, and the sync's time against
// their product.
void BM_SyncOnline(benchmark::State &state)
{
    syncRig rig{Timing()};
    if (!rig.ready()) {
        state.SkipWithError("the hub or the simulator did not start");
        return;
    }
    double spanMs[phaseCount] = {};
    double totalMs = 0;
    int messages = 0;
    for (auto _ : state) {
        qint64 elapsedNs = 0;
        rig.takeDeviceMessages();
        if (!timedSync(state, rig, elapsedNs))
            return;
        messages += rig.takeDeviceMessages();
        state.SetIterationTime(double(elapsedNs) / 1e9);
        totalMs += toMs(elapsedNs);
        qint64 previous = 0;
        for (int i = 0; i < phaseCount; ++i) {
            const qint64 at = rig.clock().marks()[i].elapsedNs;
            spanMs[i] += toMs(at - previous);
            previous = at;
        }
    }
    const auto average = benchmark::Counter::kAvgIterations;
    for (int i = 0; i < phaseCount; ++i)
        state.counters[phaseRows[i].span] = benchmark::Counter(spanMs[i], average);
    const double iterations = double(state.iterations());
    // A device message of a sync is some tens of bytes.
    const double roundTripMs = percentile(tcpEchoUs(1000, 64), 0.5) / 1000;
    const double anchorMs = messages / iterations * roundTripMs;
    state.counters["total_ms"] = totalMs / iterations;
    state.counters["device_messages"] = messages / iterations;
    state.counters["loopback_rtt_us"] = roundTripMs * 1000;
    if (anchorMs > 0)
        state.counters["total_vs_anchor"] = totalMs / iterations / anchorMs;
}
BENCHMARK(BM_SyncOnline)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
