// The firmware update ("cmd_Firmupdate") of one 16 MiB image through the
// real hub against the device simulator, run as its own program on the
// loopback: wall time from the request to "Complete", the transfer rate, and
// the peak resident memory of this process (the hub and the device link; the
// simulator's copies of what it receives are its own). Each update sends an
// image the device does not hold yet. The same run with the device already
// holding the image only compares digests: the difference between the two is
// what the write costs. The anchor, measured in the same run: the same bytes
// copied over a loopback TCP connection stop-and-wait, 4 KiB chunks each
// answered by a 2-byte acknowledgement, as the device link sends a long
// message; each update's rate is also given as its ratio to that copy, and
// the peak memory in images.

#include "comManager.h"
#include "device/firmwareImage.h"
#include "deviceOnlyFactory.h"
#include "echoAnchor.h"
#include "marshaller.h"
#include "recordingReceiver.h"
#include "requestCodes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int waitMs = 120000;
constexpr qint64 imageBytes = 16ll * 1024 * 1024;
const QString devicePath = QStringLiteral(R"(h:\FIRM\MAIN.BIN)");

// Runs the event loop until done() holds, looking every millisecond: the
// simulator's standard output and the hub's reports arrive in this thread.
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

// The peak resident memory of this process in MiB since the last reset.
double peakResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts the peak over from the memory resident now, so each benchmark
// reports its own.
void resetPeakResident()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

// The simulator program beside this one, on a free port, holding at the
// device path the file given, or an older program.
class simulatorProcess
{
public:
    ~simulatorProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool start(const QString &folder, const QString &held)
    {
        QFile old(folder + QStringLiteral("/old.bin"));
        QFile manifest(folder + QStringLiteral("/manifest.txt"));
        if (!old.open(QIODevice::WriteOnly) || old.write("old") != 3 || !old.flush()
            || !QFile::copy(
                held.isEmpty() ? old.fileName() : held, folder + QStringLiteral("/held.bin"))
            || !manifest.open(QIODevice::WriteOnly)
            || manifest.write(("held.bin = " + devicePath + "\n").toUtf8()) < 0)
            return false;
        manifest.close();
        m_process.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"));
        m_process.setArguments(
            {QStringLiteral("--tcp-port"), QStringLiteral("0"), QStringLiteral("--files"), folder,
                QStringLiteral("--restart-ms"), QStringLiteral("0")});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000))
            return false;
        if (!waitUntil(
                [&] { return m_process.canReadLine() || m_process.state() != QProcess::Running; },
                10000))
            return false;
        bool ok = false;
        m_port = quint16(m_process.readLine().trimmed().toUInt(&ok));
        return ok && m_port != 0;
    }

    quint16 port() const { return m_port; }

    // Answers once the simulator takes connections again: a restart after
    // the last update's reboot refuses them for a moment.
    bool settle() const
    {
        QElapsedTimer clock;
        clock.start();
        while (!clock.hasExpired(10000)) {
            QTcpSocket probe;
            probe.setProxy(QNetworkProxy::NoProxy);
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            if (probe.waitForConnected(1000))
                return true;
        }
        return false;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// One hub and its simulated device, connection information set, offline,
// and an update folder whose image each write() replaces.
class firmwareRig
{
public:
    // With `equal` the device holds the image from the start.
    firmwareRig(const Timing &timing, bool equal)
        : m_timing(timing)
    {
        m_ready = build(equal);
    }

    bool ready() const { return m_ready; }

    // A 16 MiB image that differs from the one before, written to the update
    // folder piece by piece, so that no image is held here: the peak memory
    // is the update's.
    bool writeImage()
    {
        constexpr int pieceBytes = 1 << 20;
        const qint64 bodyBytes = imageBytes - devsim::firmwareImage::kDigestBytes;
        ++m_imageSerial;
        QFile file(m_temp.filePath("upd/QAD2470/MAIN.BIN"));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        QCryptographicHash digest(QCryptographicHash::Md5);
        QByteArray piece(pieceBytes, Qt::Uninitialized);
        for (qint64 at = 0; at < bodyBytes; at += piece.size()) {
            piece.resize(int(qMin(qint64(pieceBytes), bodyBytes - at)));
            for (int i = 0; i < piece.size(); ++i) {
                const qint64 n = at + i;
                piece[i] = char((n * 31 + (n >> 12) + m_imageSerial) & 0xFF);
            }
            digest.addData(piece);
            if (file.write(piece) != piece.size())
                return false;
        }
        return file.write(digest.result()) == devsim::firmwareImage::kDigestBytes;
    }

    // Runs one update; true when it ended with "Complete" and the hub is
    // offline again (the device restarts after the write).
    bool update(qint64 &elapsedNs)
    {
        if (!waitUntil(
                [&] { return m_factory.com->getDevStatus() == deviceStatus::offline; }, waitMs)
            || !m_sim.settle())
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

    bool build(bool equal)
    {
        if (!m_temp.isValid() || !QDir().mkpath(m_temp.filePath("upd/QAD2470"))
            || !QDir().mkpath(m_temp.filePath("device")) || !writeImage()
            || !m_sim.start(
                m_temp.filePath("device"), equal ? m_temp.filePath("upd/QAD2470/MAIN.BIN") : ""))
            return false;
        QFile list(m_temp.filePath("upd/FirmUpdate.xml"));
        if (!list.open(QIODevice::WriteOnly)
            || list.write(R"(<FirmUpdate><FirmUpdateDesc dev="QAD2470"><Prog>)"
                          R"(<File src="QAD2470" name="MAIN.BIN" dst="h:\FIRM\MAIN.BIN"/>)"
                          R"(</Prog></FirmUpdateDesc></FirmUpdate>)")
                < 0)
            return false;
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
    QTemporaryDir m_temp;
    simulatorProcess m_sim;
    int m_imageSerial = 0;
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
// whole run, its ratio to the stop-and-wait copy, and the peak resident
// memory of this process while the updates ran, in MiB, in images, and the
// part of it the updates added to what the process held before.
void BM_Firmupdate16MiB(benchmark::State &state)
{
    const bool equal = state.range(1) != 0;
    firmwareRig rig(withTick(int(state.range(0))), equal);
    if (!rig.ready()) {
        state.SkipWithError("the hub or the simulator did not start");
        return;
    }
    qint64 elapsedNs = 0;
    resetPeakResident();
    const double residentBefore = peakResidentMiB();
    double seconds = 0;
    for (auto _ : state) {
        if (!equal && !rig.writeImage()) {
            state.SkipWithError("the image could not be written");
            return;
        }
        if (!rig.update(elapsedNs)) {
            state.SkipWithError("the update did not complete");
            return;
        }
        state.SetIterationTime(double(elapsedNs) / 1e9);
        seconds += double(elapsedNs) / 1e9;
    }
    const double peak = peakResidentMiB();
    const double megabytes = double(imageBytes) / 1e6 * double(state.iterations());
    const double rate = seconds > 0 ? megabytes / seconds : 0;
    const double anchor = stopAndWaitMBps();
    const double imageMiB = double(imageBytes) / (1024.0 * 1024.0);
    state.counters["MB_per_s"] = rate;
    state.counters["stopAndWait_MB_per_s"] = anchor;
    state.counters["x_stopAndWait"] = anchor > 0 ? rate / anchor : 0;
    state.counters["peakRss_MiB"] = peak;
    state.counters["peakRss_images"] = peak / imageMiB;
    state.counters["rssBefore_MiB"] = residentBefore;
    state.counters["peakAdded_images"] = (peak - residentBefore) / imageMiB;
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
