// One redraw of an 8-band equaliser graph (calculate, then the graph text) at
// 298 and 628 points, beside a plain loop of the same number of second-order
// sections evaluated with std::complex<double> (level in dB and phase), timed
// in the same iterations. A control-point drag redraws a graph twice per move.
// Then one crossover change: one way of a 6-way level and phase graph at 628
// points with 48 dB/oct on both sides (sumCurves and the way's text of each),
// beside a loop of 8 x 628 second-order sections.
//   ./build/bin/graphs_bench --benchmark_counters_tabular=true

#include "CrossOverPhaseGraph.h"
#include "PeqGraph.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <complex>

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
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(sectionLoop(grid));
        const auto middle = Clock::now();
        for (CrossOverGraph *graph :
            {static_cast<CrossOverGraph *>(&level), static_cast<CrossOverGraph *>(&phase)}) {
            if (!graph->sumCurves(0) || !graph->getWayGraphText(text, enable, visible, lock, 0)) {
                state.SkipWithError("the way was refused");
                return;
            }
            benchmark::DoNotOptimize(text.constData());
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

} // namespace
