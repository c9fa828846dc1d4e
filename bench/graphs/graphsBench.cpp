// One redraw of an 8-band equaliser graph (calculate, then the graph text) at
// 298 and 628 points, beside a plain loop of the same number of second-order
// sections evaluated with std::complex<double> (level in dB and phase), timed
// in the same iterations. A control-point drag redraws a graph twice per move.
// Then one crossover change: one way of a 6-way level and phase graph at 628
// points with 48 dB/oct on both sides (sumCurves and the way's text of each),
// beside a loop of 8 x 628 second-order sections. Last, the same change made
// from the editor's side on a registered 2-way speaker processor of the real
// hub and engine: its text, the write, and the finished reply items, against
// that way's two renders timed in the same iterations.
//   ./build/bin/graphs_bench --benchmark_counters_tabular=true

#include "../../tests/host/abstractorOnHub.h"
#include "Abstractor.h"
#include "CrossOverPhaseGraph.h"
#include "interfaces.h"
#include "marshaller.h"
#include "PeqGraph.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

QVariantMap band(int type, int qual, double freq, int gain)
{
    return {{"type", type}, {"qual", qual}, {"freq", freq}, {"gain", gain}, {"bypass", 0}};
}

const QList<QVariantMap> &eightBands()
{
    static const QList<QVariantMap> bands{band(0, 40, 100, 600), band(1, 20, 200, -900),
        band(2, 34, 400, 450), band(0, 60, 1000, -1200), band(3, 50, 2000, -300),
        band(4, 60, 8000, 1200), band(5, 40, 50, 0), band(0, 80, 12500, 300)};
    return bands;
}

// The baseline: each band a peaking section at its own centre, evaluated at
// every grid frequency, as the graph does it.
double complexLoop(const FrequencyGrid &grid)
{
    double total = 0;
    for (const QVariantMap &record : eightBands()) {
        const double f0 = record.value("freq").toDouble() * 10.0;
        const double a = std::pow(10.0, std::fabs(record.value("gain").toDouble()) / 2000.0);
        const double q = 1.0;
        for (int i = 0; i < grid.size(); ++i) {
            const std::complex<double> s(0.0, double(grid.at(i)) / f0);
            const std::complex<double> h = (s * s + s * a / q + 1.0) / (s * s + s / q + 1.0);
            total += 20.0 * std::log10(std::abs(h)) + std::arg(h);
        }
    }
    return total;
}

void BM_RedrawAgainstComplexLoop(benchmark::State &state)
{
    const int points = int(state.range(0));
    const FrequencyGrid grid(points);
    PeqGraph graph(points, 20, points == 298 ? -20 : -40);
    if (!graph.setBands(eightBands(), 1, 1) || !graph.loadBands(graph.bandRecords())) {
        state.SkipWithError("the bands were refused");
        return;
    }
    Clock::duration loopTime{};
    Clock::duration redrawTime{};
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(complexLoop(grid));
        const auto middle = Clock::now();
        graph.calculate();
        graph.getGraphText(text, enable, visible, lock);
        benchmark::DoNotOptimize(text.constData());
        const auto end = Clock::now();
        loopTime += middle - start;
        redrawTime += end - middle;
    }
    const double n = double(state.iterations());
    const double loopUs = std::chrono::duration<double, std::micro>(loopTime).count() / n;
    const double redrawUs = std::chrono::duration<double, std::micro>(redrawTime).count() / n;
    state.counters["loop_us"] = loopUs;
    state.counters["redraw_us"] = redrawUs;
    state.counters["ratio"] = redrawUs / loopUs;
}

BENCHMARK(BM_RedrawAgainstComplexLoop)->Arg(298)->Arg(628)->Unit(benchmark::kMicrosecond);

// Eight second-order low-pass sections at every grid frequency: what a way of
// two 48 dB/oct filters evaluates.
double sectionLoop(const FrequencyGrid &grid)
{
    double total = 0;
    for (int section = 0; section < 8; ++section) {
        const double f0 = 1000.0 * (section + 1);
        const double q = 0.5 + 0.1 * section;
        for (int i = 0; i < grid.size(); ++i) {
            const std::complex<double> s(0.0, double(grid.at(i)) / f0);
            const std::complex<double> h = 1.0 / (s * s + s / q + 1.0);
            total += 20.0 * std::log10(std::abs(h)) + std::arg(h);
        }
    }
    return total;
}

void configureWay(CrossOverGraph &graph)
{
    bool changed = false;
    graph.setHpfType(changed, 19, 0, 0); // 48 dB/oct Linkwitz-Riley
    graph.setHpfFreq(changed, 80, 0, 0);
    graph.setLpfType(changed, 17, 0, 0); // 48 dB/oct Butterworth
    graph.setLpfFreq(changed, 1200, 0, 0);
}

// Way 0's level and phase, summed and drawn: what one crossover change renders.
bool renderWay(CrossOverGraph &level, CrossOverPhaseGraph &phase)
{
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    for (CrossOverGraph *graph : {&level, static_cast<CrossOverGraph *>(&phase)}) {
        if (!graph->sumCurves(0) || !graph->getWayGraphText(text, enable, visible, lock, 0))
            return false;
        benchmark::DoNotOptimize(text.constData());
    }
    return true;
}

void BM_CrossoverChangeAgainstSectionLoop(benchmark::State &state)
{
    constexpr int points = 628;
    const FrequencyGrid grid(points);
    CrossOverGraph level(6, points, 20, -40);
    CrossOverPhaseGraph phase(6, points, 180, -180);
    configureWay(level);
    configureWay(phase);
    Clock::duration loopTime{};
    Clock::duration changeTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(sectionLoop(grid));
        const auto middle = Clock::now();
        if (!renderWay(level, phase)) {
            state.SkipWithError("the way was refused");
            return;
        }
        const auto end = Clock::now();
        loopTime += middle - start;
        changeTime += end - middle;
    }
    const double n = double(state.iterations());
    const double loopUs = std::chrono::duration<double, std::micro>(loopTime).count() / n;
    const double changeUs = std::chrono::duration<double, std::micro>(changeTime).count() / n;
    state.counters["loop_us"] = loopUs;
    state.counters["change_us"] = changeUs;
    state.counters["ratio"] = changeUs / loopUs;
}

BENCHMARK(BM_CrossoverChangeAgainstSectionLoop)->Unit(benchmark::kMicrosecond);

// The editor's side of the program: each "cmd_Prm" change the hub reports
// becomes reply items at once, as the host link turns them into "prm_changed".
class replyItemsReceiver : public QObject, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify)
public:
    explicit replyItemsReceiver(Abstractor &abstractor)
        : m_abstractor(abstractor)
    { }
    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        if (name != QLatin1String("cmd_Prm"))
            return;
        for (const QVariantMap &map : list)
            m_abstractor.prmChanged(ids, values, map, true, true);
    }
    void notifyMeter(const QString &, const QList<QVariantMap> &) override { }

    QStringList ids;
    QList<attributeMap> values;

private:
    Abstractor &m_abstractor;
};

// The hub with its device model and engine, offline, and an Abstractor that
// reads from it as the host link's does.
struct engineRig
{
    QTemporaryDir work;
    moduleFactory modules;
    Abstractor abstractor;
    replyItemsReceiver receiver{abstractor};
    std::unique_ptr<marshaller> hub; // goes first: it holds the receiver

    bool build()
    {
        const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
        const QMap<QString, QString> startup{{"devUID", "A"}, {"devModel", "QAD2470"},
            {"native", "extFileDir=" + editorDir}, {"wkFolder", work.filePath("work")}};
        bool success = true;
        hub = std::make_unique<marshaller>(startup, &success, nullptr, Timing(), modules);
        if (!success || !hub->addModule(QStringLiteral("type_TCP"), &receiver))
            return false;
        answerFromHub(abstractor, *hub);
        return abstractor.load(QStringLiteral("QAD2470"), editorDir)
            && abstractor.registComponent({{"mem", "0"}, {"cpt", "40014"}});
    }

    // The typed frequency through to the reply items of its change.
    bool change(const QString &hertz)
    {
        receiver.ids.clear();
        receiver.values.clear();
        QList<QVariantMap> writes;
        if (!abstractor.setPrm(writes, QStringLiteral("0/40014/SpeakerProcessor_Band_LpfFreq_0_0"),
                {{"value", hertz}, {"setPrmType", "1"}}))
            return false;
        for (QVariantMap &write : writes) {
            if (!hub->set(QStringLiteral("cmd_Prm"), write))
                return false;
        }
        return receiver.ids.size() == 3;
    }
};

double percentile(std::vector<double> samples, double fraction)
{
    std::sort(samples.begin(), samples.end());
    return samples.at(std::min(samples.size() - 1, size_t(fraction * double(samples.size()))));
}

// The calling thread's processor time: on a shared machine the wall clock
// also counts the turns other programs take, the thread's own time does not.
double threadMicros()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Wall-clock and thread samples of one measured step.
struct samples
{
    std::vector<double> wall;
    std::vector<double> thread;
};

void BM_CrossoverWriteOnEngineAgainstTwoRenders(benchmark::State &state)
{
    engineRig rig;
    if (!rig.build()) {
        state.SkipWithError("the hub or the speaker processor's graphs were not made");
        return;
    }
    if (!rig.change(QStringLiteral("1200"))
        || !rig.receiver.ids.at(1).endsWith(QLatin1String("Level_GraphLine_0_0"))
        || !rig.receiver.ids.at(2).endsWith(QLatin1String("Phase_GraphLine_0_0"))) {
        state.SkipWithError("the change did not bring way 0's two lines");
        return;
    }
    CrossOverGraph level(6, 628, 20, -40);
    CrossOverPhaseGraph phase(6, 628, 180, -180);
    configureWay(level);
    configureWay(phase);
    samples changes;
    samples renders;
    int i = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const double threadStart = threadMicros();
        if (!rig.change(i++ % 2 ? QStringLiteral("1200") : QStringLiteral("1000"))) {
            state.SkipWithError("a change was refused");
            return;
        }
        const double threadMiddle = threadMicros();
        const auto middle = Clock::now();
        renderWay(level, phase);
        const double threadEnd = threadMicros();
        const auto end = Clock::now();
        changes.wall.push_back(std::chrono::duration<double, std::micro>(middle - start).count());
        renders.wall.push_back(std::chrono::duration<double, std::micro>(end - middle).count());
        changes.thread.push_back(threadMiddle - threadStart);
        renders.thread.push_back(threadEnd - threadMiddle);
    }
    const double rendersUs = percentile(renders.wall, 0.5);
    const double threadRendersUs = percentile(renders.thread, 0.5);
    state.counters["p50_us"] = percentile(changes.wall, 0.5);
    state.counters["p99_us"] = percentile(changes.wall, 0.99);
    state.counters["renders_us"] = rendersUs;
    state.counters["p99_ratio"] = percentile(changes.wall, 0.99) / rendersUs;
    state.counters["thread_p50_us"] = percentile(changes.thread, 0.5);
    state.counters["thread_p99_us"] = percentile(changes.thread, 0.99);
    state.counters["thread_renders_us"] = threadRendersUs;
    state.counters["thread_p99_ratio"] = percentile(changes.thread, 0.99) / threadRendersUs;
}

BENCHMARK(BM_CrossoverWriteOnEngineAgainstTwoRenders)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);

} // namespace

#include "graphsBench.moc"
