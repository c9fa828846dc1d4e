// The firmware update ("cmd_Firmupdate") of one 16 MiB image through the
// real hub against the device simulator on the loopback: wall time from the
// request to "Complete", the transfer rate, and the peak resident memory of
// the process (the hub, the device link and the simulator together; the
// update reads the local file whole twice, the simulator holds what it
// receives). The same run with the device already holding the image only
// compares digests: the difference between the two is what the write costs.
// The anchor, measured in the same run: the same bytes copied over a loopback
// TCP connection stop-and-wait, 4 KiB chunks each answered by a 2-byte
// acknowledgement, as the device link sends a long message; each update's
// rate is also given as its ratio to that copy, and the peak memory in images.

#include "comManager.h"
#include "echoAnchor.h"
#include "device/deviceSimulator.h"
#include "device/firmwareImage.h"
#include "deviceOnlyFactory.h"
#include "marshaller.h"
#include "recordingReceiver.h"
#include "requestCodes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int waitMs = 120000;
constexpr qint64 imageBytes = 16ll * 1024 * 1024;
const QString devicePath = QStringLiteral(R"(h:\FIRM\MAIN.BIN)");

// The simulator answers in this thread: a wait that sleeps between its checks
// (as QTest::qWaitFor does, 10 ms at a time) would hold back every
// acknowledgement of the thousands of chunks a large write takes.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.hasExpired(timeoutMs))
            loop.quit();
    });
    check.start(1);
    if (!done())
        loop.exec();
    return done();
}

// The anchor's rate in MB/s: the median of three copies of the image's size.
double stopAndWaitMBps()
{
    constexpr int chunk = 4096;
    constexpr int ackBytes = 2;
    std::vector<double> rates;
    for (int run = 0; run < 3; ++run) {
        const std::vector<double> trips
            = tcpStopAndWaitUs(int(imageBytes / chunk), size_t(chunk), size_t(ackBytes));
        double us = 0;
        for (const double trip : trips)
            us += trip;
        rates.push_back(us > 0 ? double(chunk) * double(trips.size()) / us : 0);
    }
    return percentile(rates, 0.5);
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// One hub and its simulated device, connection information set, offline,
// and an update folder with one image of exactly 16 MiB.
class firmwareRig
{
public:
    explicit firmwareRig(const Timing &timing)
        : m_timing(timing)
    {
        m_ready = build();
    }

    bool ready() const { return m_ready; }
    const QByteArray &image() const { return m_image; }
    devsim::DeviceSimulator &sim() { return m_sim; }

    // Runs one update; true when it ended with "Complete" and the device is
    // back to taking connections.
    bool update(qint64 &elapsedNs)
    {
        if (!waitUntil(
                [&] {
                    return !m_sim.isRestarting() && m_sim.linkCount() == 0
                        && m_factory.com->getDevStatus() == deviceStatus::offline;
                },
                waitMs))
            return false;
        m_pages.clear();
        QVariantMap request{{"upDataPath", m_temp.filePath("upd")}};
        QElapsedTimer clock;
        clock.start();
        if (!m_hub->set(QStringLiteral("cmd_Firmupdate"), request))
            return false;
        qint32 result = qint32(code(resultCode::running));
        if (!waitUntil(
                [&] { return (result = finalResult()) != qint32(code(resultCode::running)); },
                waitMs))
            return false;
        elapsedNs = clock.nsecsElapsed();
        return result == qint32(code(resultCode::ok));
    }

private:
    qint32 finalResult() const
    {
        for (int i = 0; i < m_pages.names.size(); ++i) {
            if (m_pages.names.at(i) != QLatin1String("cmd_Firmupdate"))
                continue;
            const qint32 result = m_pages.lists.at(i).value(0).value("result").toInt();
            if (result != qint32(code(resultCode::running)))
                return result;
        }
        return qint32(code(resultCode::running));
    }

    bool build()
    {
        if (!m_temp.isValid() || !m_sim.listen())
            return false;
        m_sim.state().restartMs = 0;
        QByteArray body(int(imageBytes - devsim::firmwareImage::kDigestBytes), '\0');
        for (int i = 0; i < body.size(); ++i)
            body[i] = char((i * 31 + (i >> 12)) & 0xFF);
        m_image = devsim::firmwareImage::build(body);
        if (!QDir().mkpath(m_temp.filePath("upd/QAD2470")))
            return false;
        QFile image(m_temp.filePath("upd/QAD2470/MAIN.BIN"));
        QFile list(m_temp.filePath("upd/FirmUpdate.xml"));
        if (!image.open(QIODevice::WriteOnly) || image.write(m_image) != m_image.size()
            || !list.open(QIODevice::WriteOnly)
            || list.write(R"(<FirmUpdate><FirmUpdateDesc dev="QAD2470"><Prog>)"
                          R"(<File src="QAD2470" name="MAIN.BIN" dst="h:\FIRM\MAIN.BIN"/>)"
                          R"(</Prog></FirmUpdateDesc></FirmUpdate>)")
                < 0)
            return false;
        image.close();
        list.close();
        bool success = true;
        m_hub = std::make_unique<marshaller>(
            QMap<QString, QString>{{"devUID", "A"}, {"devModel", "QAD2470"},
                {"native", "extFileDir=" QAD_EDITOR_DIR ",lang=en"},
                {"wkFolder", m_temp.filePath("work")}, {"port", "7"}},
            &success, nullptr, m_timing, m_factory);
        if (!success || !m_factory.com || !m_hub->addModule("type_TCP", &m_pages))
            return false;
        QVariantMap netInfo{{"pcIpAddr", "127.0.0.1"}, {"pcMacAddr", "00:00:00:00:00:01"},
            {"devIpAddr", "127.0.0.1"}, {"devMacAddr", "00:00:00:00:00:02"},
            {"devTcpTxPort", m_sim.port()}};
        return m_hub->set("cmd_NetInfo", netInfo);
    }

    const Timing m_timing;
    devsim::DeviceSimulator m_sim;
    QTemporaryDir m_temp;
    QByteArray m_image;
    deviceOnlyFactory m_factory;
    recordingReceiver m_pages;
    // Last, so the hub goes before the receiver it holds.
    std::unique_ptr<marshaller> m_hub;
    bool m_ready = false;
};

Timing withTick(int comManagerTickMs)
{
    Timing timing;
    timing.comManagerTickMs = comManagerTickMs;
    return timing;
}

// Args: the manager's tick in ms; whether the device already holds the image
// (1: digests only, nothing written). Counters: MB/s of the image over the
// whole run, the peak resident memory so far.
void BM_Firmupdate16MiB(benchmark::State &state)
{
    firmwareRig rig(withTick(int(state.range(0))));
    const bool equal = state.range(1) != 0;
    if (!rig.ready()) {
        state.SkipWithError("the hub or the simulator did not start");
        return;
    }
    const double rssBefore = peakResidentMiB();
    double seconds = 0;
    for (auto _ : state) {
        // A device always holds some program: the same, or an older one.
        rig.sim().state().files.write(devicePath, equal ? rig.image() : QByteArray("old"));
        qint64 elapsedNs = 0;
        if (!rig.update(elapsedNs)) {
            state.SkipWithError("the update did not complete");
            return;
        }
        if (rig.sim().state().files.read(devicePath) != rig.image()) {
            state.SkipWithError("the device does not hold the image");
            return;
        }
        state.SetIterationTime(double(elapsedNs) / 1e9);
        seconds += double(elapsedNs) / 1e9;
    }
    const double megabytes = double(imageBytes) / 1e6 * double(state.iterations());
    const double rate = seconds > 0 ? megabytes / seconds : 0;
    const double anchor = stopAndWaitMBps();
    const double imageMiB = double(imageBytes) / (1024.0 * 1024.0);
    state.counters["MB_per_s"] = rate;
    state.counters["stopAndWait_MB_per_s"] = anchor;
    state.counters["x_stopAndWait"] = anchor > 0 ? rate / anchor : 0;
    state.counters["peakRss_MiB"] = peakResidentMiB();
    state.counters["peakRss_images"] = peakResidentMiB() / imageMiB;
    state.counters["peakRssBefore_MiB"] = rssBefore;
}
BENCHMARK(BM_Firmupdate16MiB)
    ->ArgNames({"tick_ms", "equal"})
    ->Args({20, 0})
    ->Args({20, 1})
    ->Args({1, 0})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
