// The meter path from datagram to batch: the simulator program streams 50
// components of 16 meters every 60 ms to the UDP worker, whose meters go into
// the batching at a 60 ms period. Reports the process's CPU share, its
// wake-ups a second (voluntary context switches of all its threads), the
// spread of the batch periods and the resident memory before and after. The
// run lasts QAD_METER_BENCH_SECONDS (30 unless set); the main thread waits in
// its event loop, which takes every event as it comes.

#include "interfaces.h"
#include "meters/MeterManager.h"
#include "meters/udpAnalyzer.h"
#include "session/cmndContainer.h"
#include "session/sequenceManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>

namespace {

constexpr int kComponents = 50;
constexpr int kMetersPerComponent = 16;
// The same 60 ms is both the cycle the manager is set to and the nominal period each batch gap is
// measured against below.
constexpr int kCycleMs = 60;
// Batches during the warm-up are not counted, because the arrival handler ignores them until the
// clock has been started.
constexpr int kWarmUpMs = 2000;

// Takes meter notifications and passes them to the manager; other notifications are dropped.
// `manager` must be set before the first meter notification, since it is dereferenced unchecked.
struct Sink : IModuleNotify
{
    MeterManager *manager = nullptr;
    void notify(const QString &, const QList<QVariantMap> &) override { }
    void notifyMeter(const QString &, const QList<QVariantMap> &list) override
    {
        manager->storeMeters(list);
    }
};

// User plus system time of the whole process, with seconds and microseconds summed separately: 1 s
// 600000 µs user and 0 s 500000 µs system give 1 + 1.1 = 2.1 s.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Voluntary context switches of every thread of the process so far: each one
// a thread that blocked and was woken again (a preemption on a busy machine
// is no wake-up).
double contextSwitches()
{
    double total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        // A thread whose status cannot be opened, such as one that ended after the listing, adds
        // nothing.
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toDouble();
        }
    }
    return total;
}

void runEventLoop(int ms)
{
    QEventLoop loop;
    // A precise timer keeps the window close to `ms`, and the nested loop handles every event
    // until then.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

double residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmRSS:    12345 kB" gives "12345"; without that line the result is 0.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

// The container is allocated here and not freed; it is handed straight to a request queue.
cmndContainer *request(const QString &name, requestType type, const QVariantMap &map)
{
    auto *container = new cmndContainer;
    container->name = name;
    container->type = type;
    container->parameters = map;
    return container;
}

bool startSimulator(QProcess &simulator, quint16 &port)
{
    simulator.start(QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"), {});
    // The child prints its port as its first line, and the wait for it is at most 10 s.
    if (!simulator.waitForStarted() || !simulator.waitForReadyRead(10000))
        return false;
    port = quint16(simulator.readLine().trimmed().toUInt());
    for (int cpt = 1; cpt <= kComponents; ++cpt) {
        // For component 2 the line is "meter 1 2 200/0 201/1 … 215/15", one id/index pair per
        // meter.
        QByteArray line = "meter 1 " + QByteArray::number(cpt);
        for (int i = 0; i < kMetersPerComponent; ++i)
            line += ' ' + QByteArray::number(cpt * 100 + i) + '/' + QByteArray::number(i);
        simulator.write(line + '\n');
    }
    // A first line that is not a number parses as 0, and that counts as failure.
    return port != 0;
}

void BM_MeterPath(benchmark::State &state)
{
    // If the variable is set but is not an integer, the value is 0 and the measured window is
    // empty.
    const int seconds = qEnvironmentVariableIsSet("QAD_METER_BENCH_SECONDS")
        ? qEnvironmentVariableIntValue("QAD_METER_BENCH_SECONDS")
        : 30;
    QProcess simulator;
    quint16 port = 0;
    if (!startSimulator(simulator, port)) {
        state.SkipWithError("the simulator program did not start");
        return;
    }
    MeterManager manager;
    Sink sink;
    sink.manager = &manager;
    Timing timing;
    sequenceManager worker(&sink);
    udpAnalyzer analyzer(&sink, timing);
    const QVariantMap open{{"pcIpAddr", "127.0.0.1"}, {"pcMacAddr", "00:00:00:00:00:01"},
        {"devIpAddr", "127.0.0.1"}, {"devMacAddr", "00:00:00:00:00:02"}, {"devTcpTxPort", port}};
    // The worker and the analyzer get the same connection parameters; only the analyzer opens the
    // meter port.
    worker.queueRequest(request("cmd_OpenSocket", requestType::socketInitialize, open));
    analyzer.queueSocketRequest(request("cmd_OpenSocket", requestType::socketInitialize, open));
    QVariantMap udp;
    // The worker is told the UDP port only once the analyzer reports a nonzero one.
    if (!QTest::qWaitFor(
            [&] { return analyzer.getUdpPort(udp) && udp.value("no").toInt() != 0; })) {
        state.SkipWithError("no meter port");
        return;
    }
    worker.queueRequest(
        request("cmd_UdpPortNo", requestType::setUdpPortNo, {{"udpPortNo", udp.value("no")}}));
    // Every meter configuration the manager emits becomes a setMeter request to the worker.
    QObject::connect(&manager, &MeterManager::signalSetMeter, [&](const QVariantMap &map) {
        worker.queueRequest(request("cmd_MeterInfo", requestType::setMeter, map));
    });

    QElapsedTimer clock;
    QList<qint64> arrivals;
    qint64 meters = 0;
    QObject::connect(&manager, &MeterManager::signalRxMeters, [&](const QList<QVariantMap> &batch) {
        if (clock.isValid()) {
            arrivals.append(clock.nsecsElapsed());
            meters += batch.size();
        }
    });
    for (int cpt = 1; cpt <= kComponents; ++cpt)
        manager.registerMeter({{"mem", "1"}, {"cpt", QString::number(cpt)}});
    manager.start();
    manager.setCycle({{"meterCycle", QString::number(kCycleMs)}});
    runEventLoop(kWarmUpMs);

    double cpuStart = 0;
    double rssStart = 0;
    double switchesStart = 0;
    // The starting readings are taken right before the clock starts, so every delta covers only
    // the measured window.
    for (auto _ : state) {
        rssStart = residentKiB();
        cpuStart = cpuSeconds();
        switchesStart = contextSwitches();
        clock.start();
        runEventLoop(seconds * 1000);
    }
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = cpuSeconds() - cpuStart;
    const double switches = contextSwitches() - switchesStart;
    manager.stop();
    simulator.closeWriteChannel();
    simulator.waitForFinished(5000);

    // Arrivals at 0, 61 and 120 ms give periods 61 and 59, so the mean is 60, the deviations are
    // +1 and −1, the RMS is 1 and the worst is 1. With fewer than two arrivals, the period figures
    // stay 0.
    double mean = 0, squares = 0, worst = 0;
    const qsizetype periods = arrivals.size() - 1;
    for (qsizetype i = 1; i < arrivals.size(); ++i)
        mean += double(arrivals[i] - arrivals[i - 1]) / 1e6;
    mean = periods > 0 ? mean / double(periods) : 0;
    for (qsizetype i = 1; i < arrivals.size(); ++i) {
        const double deviation = double(arrivals[i] - arrivals[i - 1]) / 1e6 - kCycleMs;
        squares += deviation * deviation;
        worst = std::max(worst, std::abs(deviation));
    }
    // The CPU share can pass 100 when several threads are busy at once.
    state.counters["cpu_percent"] = 100 * cpu / wall;
    state.counters["wakeups_per_s"] = switches / wall;
    state.counters["batches"] = double(arrivals.size());
    state.counters["meters_per_batch"]
        = arrivals.isEmpty() ? 0 : double(meters) / double(arrivals.size());
    state.counters["period_mean_ms"] = mean;
    state.counters["period_rms_dev_ms"] = periods > 0 ? std::sqrt(squares / double(periods)) : 0;
    state.counters["period_max_dev_ms"] = worst;
    state.counters["rss_start_kib"] = rssStart;
    state.counters["rss_end_kib"] = residentKiB();
}

} // namespace

// One iteration, timed by the wall clock, because the main thread spends the window waiting in its
// event loop.
BENCHMARK(BM_MeterPath)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
