// The editor's parameter write by view-item name against the real process
// with the device online to the simulator: from "set_prm" leaving the editor
// to "set_prm_reply" arriving, and from "set_prm" to the write the simulated
// amplifier logs, p50 and p99 of 1000 writes each. Beside them, in the same
// run, the round trip of a message of the same size over a bare Unix-domain
// socket pair and over a loopback TCP connection, each echoed by a thread:
// what the host link's and the device link's transports alone cost. A second
// benchmark sends a burst of 10,000 writes of the level and times how long the
// device takes to reach the last one, with the process's resident memory
// while it drains.
//
// A dragged equaliser control point: "set_prm" of the point to its
// "set_prm_reply", after which both redraws (frequency, then gain) have been
// sent, p50 and p99 of 500 moves, beside the in-process redraw of one 8-band
// curve of 298 points in the same run. A move should be answered within one
// display frame (16 ms).

#include "codec/keyValueText.h"
#include "echoAnchor.h"
#include "device/deviceSimulator.h"
#include "device/parameterStore.h"
#include "programRig.h"

#include "PeqGraph.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int writes = 1000;
constexpr int moves = 500;
const QString controlPointId = QStringLiteral("EDITOR/0/60001/PEQ_PEQ_GraphCtrlPoint_0_2");
constexpr int waitMs = programRig::waitMs;
const QString processId = QStringLiteral("QAD-B1");
const QString outLevelId = QStringLiteral("EDITOR/0/20012/OutLevel_0_0");
// The address code of a parameter read; writes carry another.
constexpr int readAddress = 0x8010;

// The process started by the editor simulator, its network information set,
// and the device taken online through the synchronisation page.
class onlineRig : public programRig
{
public:
    QElapsedTimer clock;
    devsim::DeviceSimulator sim;
    qint64 deviceWriteNs = -1; // when the simulator logged the latest level write
    QStringList deviceWrite; // the block of that write
    int deviceWrites = 0;
    qint64 replyAtNs = -1; // when the latest "set_prm_reply" arrived

    bool start()
    {
        clock.start();
        if (!sim.listen())
            return fail("no simulator");
        sim.state().files.write(QStringLiteral(R"(CURRENT:\0000\CURRENT.PST)"), {});
        devsim::ParamAddress level;
        level.cpt = 20012;
        sim.state().parameters.setValueText(level, 2, QStringLiteral("0"));
        QObject::connect(&editor.link(), &editorsim::HostLinkServer::frameArrived,
            [this](const editorsim::ReceivedFrame &frame) {
                if (frame.channel == quint8(editorsim::Channel::Documents)
                    && frame.payload.contains("set_prm_reply"))
                    replyAtNs = clock.nsecsElapsed();
            });
        QObject::connect(&sim.log(), &devsim::TrafficLog::added, [this](const devsim::LogEntry &e) {
            // Writes only: the process also reads the level back now and then.
            if (e.kind == devsim::LogEntry::MessageIn && e.is(1, 0) && e.addressCode != readAddress
                && !e.blocks.isEmpty() && e.blocks.first().value(1) == QLatin1String("u32:20012")) {
                deviceWriteNs = clock.nsecsElapsed();
                deviceWrite = e.blocks.first();
                ++deviceWrites;
            }
        });

        if (!startProgram(processId, 41290))
            return false;

        editorsim::TextMap network{{"command", "set_network_info"}, {"pcip", "127.0.0.1"},
            {"pcmac", "00:11:22:33:44:55"}, {"ip", "127.0.0.1"}, {"mac", "66:77:88:99:AA:BB"},
            {"port", QString::number(sim.port())}, {"protocol_ver", "1"}};
        if (nativeRequest(network).isEmpty())
            return fail("no network information");
        if (!openPage("/ws/online"))
            return false;
        const QString venue = QStringLiteral(R"(<Configuration venueNo="1"><device deviceID="%1" )"
                                             R"(unitID="1" type="QAD2470" qlixNo="4" )"
                                             R"(label="Bench"/></Configuration>)")
                                  .arg(processId);
        if (!page.sendFrame(
                QStringLiteral(R"(<cmd cmd="online" direction="to dev" structure="%1"/>)")
                    .arg(QString::fromLatin1(venue.toUtf8().toBase64()))))
            return fail("the page did not take the request");
        const bool online = QTest::qWaitFor(
            [&] {
                const QStringList frames = page.frames();
                return std::any_of(frames.cbegin(), frames.cend(), [](const QString &frame) {
                    return frame.contains(QLatin1String("online_reply"))
                        && frame.contains(QLatin1String("\"ok\""));
                });
            },
            waitMs);
        return online || fail("the device did not go online");
    }

    // One "set_prm" of the output level; false when the reply or the
    // device's write did not come.
    bool write(const QString &position, qint64 &replyNs, qint64 &deviceNs)
    {
        const int before = int(editor.link().messages().size());
        replyAtNs = -1;
        deviceWriteNs = -1;
        const qint64 sent = clock.nsecsElapsed();
        editor.send({{{"command", "set_prm"}, {"id", outLevelId}, {"value", position},
            {"setPrmType", "0"}}});
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(
            &editor.link(), &editorsim::HostLinkServer::frameArrived, &loop, &QEventLoop::quit);
        QObject::connect(&sim.log(), &devsim::TrafficLog::added, &loop, &QEventLoop::quit);
        timer.start(waitMs);
        while (replyAtNs < 0 || deviceWriteNs < 0) {
            if (!timer.isActive())
                return false;
            loop.exec();
        }
        const int reply = replyFrom(before, QStringLiteral("set_prm_reply"));
        if (reply < 0 || editor.link().messages().at(reply).value("result") != QLatin1String("ok"))
            return false;
        replyNs = replyAtNs - sent;
        deviceNs = deviceWriteNs - sent;
        return true;
    }

    // Sends the writes back to back without waiting for any answer.
    void sendBurst(const QStringList &positions)
    {
        for (const QString &position : positions)
            editor.send({{{"command", "set_prm"}, {"id", outLevelId}, {"value", position},
                {"setPrmType", "0"}}});
    }

    // Turns the event loop until the condition holds or the wait is over;
    // every `sampleMs` calls the sampler.
    bool waitFor(const std::function<bool()> &done, int ms, int sampleMs,
        const std::function<void()> &sampler)
    {
        QEventLoop loop;
        QTimer sample;
        QObject::connect(&sample, &QTimer::timeout, &loop, [&] {
            sampler();
            loop.quit();
        });
        QObject::connect(&sim.log(), &devsim::TrafficLog::added, &loop, &QEventLoop::quit);
        sample.start(sampleMs);
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            loop.exec();
        }
        return true;
    }

    double residentKiB() const
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(editor.process().processId()));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble();
        }
        return 0;
    }

    // One request, answered by the document whose first message is the
    // `reply` command; the time to it, or false when it did not come or failed.
    bool request(const editorsim::TextMap &message, const QString &reply, qint64 &replyNs)
    {
        const int before = int(editor.link().messages().size());
        const qint64 sent = clock.nsecsElapsed();
        editor.send({message});
        const auto answered = [&] {
            const auto all = editor.link().messages();
            return std::any_of(all.begin() + std::min(before, int(all.size())), all.end(),
                [&](const editorsim::HostMessage &m) { return m.value("command") == reply; });
        };
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(
            &editor.link(), &editorsim::HostLinkServer::frameArrived, &loop, &QEventLoop::quit);
        timer.start(waitMs);
        while (!answered()) {
            if (!timer.isActive())
                return false;
            loop.exec();
        }
        replyNs = clock.nsecsElapsed() - sent;
        const auto all = editor.link().messages();
        const auto found = std::find_if(all.begin() + before, all.end(),
            [&](const editorsim::HostMessage &m) { return m.value("command") == reply; });
        return found->value("result") == QLatin1String("ok");
    }
};

void BM_SetPrmOnline(benchmark::State &state)
{
    onlineRig rig;
    if (!rig.start()) {
        state.SkipWithError(rig.failure.toStdString().c_str());
        return;
    }
    std::vector<double> replyUs;
    std::vector<double> deviceUs;
    for (auto _ : state) {
        // Each write moves the level between its ends, so each one changes it.
        for (int i = 0; i < writes; ++i) {
            qint64 replyNs = 0;
            qint64 deviceNs = 0;
            if (!rig.write(i % 2 ? QStringLiteral("1") : QStringLiteral("0"), replyNs, deviceNs)) {
                state.SkipWithError("a write was not answered or not written");
                rig.stop();
                return;
            }
            replyUs.push_back(double(replyNs) / 1000.0);
            deviceUs.push_back(double(deviceNs) / 1000.0);
        }
    }
    // A request document of the same size as the benchmark's.
    const std::vector<double> echoUs = unixEchoUs(writes, 160);
    const std::vector<double> tcpUs = tcpEchoUs(writes, 160);
    rig.stop();

    const double replyP50 = percentile(replyUs, 0.5);
    const double deviceP50 = percentile(deviceUs, 0.5);
    const double echoP50 = percentile(echoUs, 0.5);
    const double echoP99 = percentile(echoUs, 0.99);
    const double tcpP50 = percentile(tcpUs, 0.5);
    state.counters["reply_p50_us"] = replyP50;
    state.counters["reply_p99_us"] = percentile(replyUs, 0.99);
    state.counters["device_p50_us"] = deviceP50;
    state.counters["device_p99_us"] = percentile(deviceUs, 0.99);
    state.counters["echo_p50_us"] = echoP50;
    state.counters["echo_p99_us"] = echoP99;
    state.counters["tcp_echo_p50_us"] = tcpP50;
    if (replyP50 > 0)
        state.counters["device_vs_reply_p50"] = deviceP50 / replyP50;
    if (echoP50 > 0) {
        state.counters["reply_vs_echo_p50"] = replyP50 / echoP50;
        state.counters["device_vs_echo_p50"] = deviceP50 / echoP50;
    }
    if (tcpP50 > 0)
        state.counters["device_vs_tcp_echo_p50"] = deviceP50 / tcpP50;
    if (echoP99 > 0)
        state.counters["reply_vs_echo_p99"] = percentile(replyUs, 0.99) / echoP99;
}
BENCHMARK(BM_SetPrmOnline)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int burstWrites = 10000;
constexpr int burstWaitMs = 600000;

// 10,000 writes of the level from the editor at once, the last one to the
// lowest position, which no other write of the burst has: drained when the
// device has written that value.
void BM_SetPrmBurst(benchmark::State &state)
{
    onlineRig rig;
    if (!rig.start()) {
        state.SkipWithError(rig.failure.toStdString().c_str());
        return;
    }
    qint64 replyNs = 0;
    qint64 deviceNs = 0;
    // What the device is sent for the lowest position; then the level leaves it.
    if (!rig.write(QStringLiteral("0"), replyNs, deviceNs)) {
        state.SkipWithError("the first write was not answered or not written");
        rig.stop();
        return;
    }
    const QStringList lowest = rig.deviceWrite;
    if (!rig.write(QStringLiteral("1"), replyNs, deviceNs)) {
        state.SkipWithError("the second write was not answered or not written");
        rig.stop();
        return;
    }
    QStringList positions;
    for (int i = 1; i < burstWrites; ++i)
        positions.append(i % 2 ? QStringLiteral("0.5") : QStringLiteral("1"));
    positions.append(QStringLiteral("0"));

    double rssStart = 0;
    double rssMax = 0;
    double drainMs = 0;
    int deviceWrites = 0;
    for (auto _ : state) {
        rssStart = rig.residentKiB();
        rssMax = rssStart;
        rig.deviceWrites = 0;
        const qint64 start = rig.clock.nsecsElapsed();
        rig.sendBurst(positions);
        const bool drained = rig.waitFor([&] { return rig.deviceWrite == lowest; }, burstWaitMs,
            100, [&] { rssMax = std::max(rssMax, rig.residentKiB()); });
        if (!drained) {
            state.SkipWithError("the device did not reach the last write");
            rig.stop();
            return;
        }
        drainMs = double(rig.deviceWriteNs - start) / 1e6;
        deviceWrites = rig.deviceWrites;
        state.SetIterationTime(drainMs / 1000);
    }
    rig.stop();
    state.counters["drain_ms"] = drainMs;
    state.counters["device_writes"] = deviceWrites;
    state.counters["rss_start_kib"] = rssStart;
    state.counters["rss_max_kib"] = rssMax;
}
BENCHMARK(BM_SetPrmBurst)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The in-process redraw a move costs, once per changed parameter.
std::vector<double> curveRedrawsUs(int count)
{
    std::vector<double> times;
    PeqGraph graph(298, 20, -20);
    QList<QVariantMap> bands;
    for (int b = 0; b < 8; ++b)
        bands << QVariantMap{{"type", 0}, {"qual", 20 + 5 * b}, {"freq", 50 << b},
            {"gain", b % 2 ? 600 : -600}, {"bypass", 0}};
    if (!graph.setBands(bands, 1, 1) || !graph.loadBands(bands))
        return times;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        bool changed = false;
        QString text;
        int enable = 0;
        int visible = 0;
        int lock = 0;
        const qint64 start = clock.nsecsElapsed();
        graph.setBandGain(changed, i % 2 ? 300 : -300, 0, 2);
        if (!graph.calculate() || !graph.getGraphText(text, enable, visible, lock))
            break;
        times.push_back(double(clock.nsecsElapsed() - start) / 1000.0);
    }
    return times;
}

void BM_ControlPointDragOnline(benchmark::State &state)
{
    onlineRig rig;
    if (!rig.start()) {
        state.SkipWithError(rig.failure.toStdString().c_str());
        return;
    }
    qint64 ns = 0;
    if (!rig.request({{"command", "regist_prm"}, {"id", "EDITOR/0/60001"}},
            QStringLiteral("regist_prm_reply"), ns)) {
        state.SkipWithError("the equaliser did not register");
        rig.stop();
        return;
    }
    std::vector<double> replyUs;
    for (auto _ : state) {
        // Each move goes between two corners, so frequency and gain both change.
        for (int i = 0; i < moves; ++i) {
            const QString to = i % 2 ? QStringLiteral("0.75:0.75") : QStringLiteral("0.25:0.25");
            if (!rig.request({{"command", "set_prm"}, {"id", controlPointId}, {"value", to},
                                 {"setPrmType", "0"}},
                    QStringLiteral("set_prm_reply"), ns)) {
                state.SkipWithError("a move was not answered");
                rig.stop();
                return;
            }
            replyUs.push_back(double(ns) / 1000.0);
        }
    }
    const std::vector<double> redrawUs = curveRedrawsUs(moves);
    rig.stop();
    state.counters["move_p50_us"] = percentile(replyUs, 0.5);
    state.counters["move_p99_us"] = percentile(replyUs, 0.99);
    state.counters["redraw_p50_us"] = percentile(redrawUs, 0.5);
    state.counters["redraw_p99_us"] = percentile(redrawUs, 0.99);
    if (percentile(redrawUs, 0.5) > 0)
        state.counters["move_vs_redraw_p50"] = percentile(replyUs, 0.5) / percentile(redrawUs, 0.5);
}
BENCHMARK(BM_ControlPointDragOnline)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
