// Parameter throughput and whole-memory preset size and time of one QAD2470
// memory in the engine plug-in; the preset get also beside the preset set and
// a plain copy of its bytes, measured in the same run.

#include "echoAnchor.h"
#include "interfaces.h"
#include "memoryPlugins.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// One entry of the memory layout: the number the component takes in the memory, the database
// plug-in file it comes from, and the cptName its record must match there.
struct component
{
    quint32 cpt;
    const char *file;
    const char *cptName;
};

// Memory "0" of the QAD2470 as its descriptor builds it.
const component qadMemory[] = {
    {1, "QAD2470", "QAD2470 Setting"},       {20001, "QAD2470", "QAD2470 Meter"},
    {20010, "QAD2470", "QAD2470 Input"},     {20011, "QAD2470", "QAD2470 Matrix"},
    {20012, "QAD2470", "QAD2470 Output"},    {20013, "QAD2470", "QAD2470 Compressor"},
    {20014, "QAD2470", "QAD2470 Gate"},      {30001, "QAD2470", "QAD2470 Ducker"},
    {60000, "QAD2470", "QAD2470 Input Section"}, {60001, "QAD2470", "QAD2470 Input PEQ"},
    {60002, "QAD2470", "QAD2470 Output PEQ"},    {60003, "QAD2470", "QAD2470 Output Delay"},
};

// Loads the engine plug-in and creates memory "0". For each layout entry it then loads the
// database plug-in, takes the records whose cptName matches, stamps the entry's cpt number on
// each, and adds it with "cmd_Cpt". A failed cast or a refused create returns nullptr. The
// returned object owns the plug-in instance, so callers cast it to IData again.
std::unique_ptr<QObject> makeMemory()
{
    const QString folder = QCoreApplication::applicationDirPath();
    std::unique_ptr<QObject> object(loadPluginObject(enginePluginPath(folder)));
    IData *memory = qobject_cast<IData *>(object.get());
    QVariantMap create{{"id", QVariantMap{{"mem", "0"}}}, {"isLink", false}};
    if (!memory || !memory->set("cmd_CreateMem", create))
        return nullptr;
    auto add = [&](quint32 cpt, const QString &file, const QString &cptName) {
        QString path;
        databasePluginPath(folder, file, path);
        std::unique_ptr<QObject> db(loadPluginObject(path));
        QList<QVariantMap> list;
        qobject_cast<IComponent *>(db.get())->getComponents(list);
        // Each record is copied, so the insert of "cpt" leaves the database's list unchanged.
        for (QVariantMap map : list) {
            if (map.value("cptName").toString() == cptName) {
                map.insert("cpt", cpt);
                memory->add("cmd_Cpt", map);
            }
        }
    };
    for (const component &c : qadMemory)
        add(c.cpt, c.file, c.cptName);
    // Adds twelve speaker processors: 40006 to 40013 take the 1-way record and 40014 to 40017 the
    // 2-way record.
    for (quint32 cpt = 40006; cpt <= 40017; ++cpt)
        add(cpt, "SpeakerProcessor", cpt < 40014 ? "Speaker Processor  1 Way" : "Speaker Processor  2 Way");
    return object;
}

void parameterSetGet(benchmark::State &state)
{
    std::unique_ptr<QObject> object = makeMemory();
    IData *memory = qobject_cast<IData *>(object.get());
    int band = 0;
    for (auto _ : state) {
        // `band` walks the 8×8 grid of the PEQ component: band 9 gives xPos 1, yPos 1 and val 9.
        // The value wraps at 1800. The get right after reads back the same parameter.
        QVariantMap set{{"cpt", 60001}, {"elm", 0}, {"xPos", band % 8}, {"yPos", band / 8 % 8},
                        {"prmNo", 2}, {"index", 0}, {"val", band % 1800}};
        memory->set("cmd_Prm", set);
        QVariantMap get{{"cpt", 60001}, {"elm", 0}, {"xPos", band % 8}, {"yPos", band / 8 % 8},
                        {"prmNo", 2}, {"index", 0}, {"flags", 511}};
        memory->get("cmd_Prm", get);
        benchmark::DoNotOptimize(get);
        ++band;
    }
    // Each counted item is one set followed by one get.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(parameterSetGet);

// Each call of `op` timed alone, in microseconds.
template <typename Op> std::vector<double> timesUs(int count, Op op)
{
    // One clock runs for the whole loop, and each sample is the difference across a single call,
    // turned from ns into µs.
    std::vector<double> times;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const qint64 start = clock.nsecsElapsed();
        op();
        times.push_back(double(clock.nsecsElapsed() - start) / 1000.0);
    }
    return times;
}

void presetGet(benchmark::State &state)
{
    std::unique_ptr<QObject> object = makeMemory();
    IData *memory = qobject_cast<IData *>(object.get());
    qint64 size = 0;
    for (auto _ : state) {
        QVariantMap map;
        memory->get("cmd_Preset", map);
        // Only the last iteration's size is kept, and it is reported as the "bytes" counter.
        size = map.value("PstData").toByteArray().size();
    }
    state.counters["bytes"] = double(size);

    // In the same run: the get, the set of what it gave, and a plain copy of
    // as many bytes, one after another, so that the ratios hold whatever the
    // machine's load.
    constexpr int count = 2000;
    // One preset is taken first so that the set loop writes back exactly what a get produced and
    // the copy moves the same number of bytes.
    QVariantMap take;
    memory->get("cmd_Preset", take);
    const QByteArray bytes = take.value("PstData").toByteArray();
    std::vector<char> target(size_t(bytes.size()));
    const std::vector<double> getUs = timesUs(count, [&] {
        QVariantMap map;
        memory->get("cmd_Preset", map);
        benchmark::DoNotOptimize(map);
    });
    const std::vector<double> setUs = timesUs(count, [&] {
        QVariantMap map{{"PstData", bytes}, {"safe", true}, {"partial", true}};
        memory->set("cmd_Preset", map);
    });
    const std::vector<double> copyUs = timesUs(count, [&] {
        std::memcpy(target.data(), bytes.constData(), target.size());
        benchmark::ClobberMemory();
    });
    const double getP50 = percentile(getUs, 0.5);
    const double setP50 = percentile(setUs, 0.5);
    const double copyP50 = percentile(copyUs, 0.5);
    state.counters["get_p50_us"] = getP50;
    state.counters["set_p50_us"] = setP50;
    state.counters["copy_p50_us"] = copyP50;
    // A ratio is reported only when its denominator is positive, because percentile gives 0 when
    // there are no samples.
    if (setP50 > 0)
        state.counters["get_vs_set_p50"] = getP50 / setP50;
    if (copyP50 > 0)
        state.counters["get_vs_copy_p50"] = getP50 / copyP50;
}
BENCHMARK(presetGet)->Unit(benchmark::kMillisecond);

void presetSet(benchmark::State &state)
{
    std::unique_ptr<QObject> object = makeMemory();
    IData *memory = qobject_cast<IData *>(object.get());
    QVariantMap take;
    memory->get("cmd_Preset", take);
    // The preset bytes are read once before the loop, so each iteration times only the set.
    const QByteArray bytes = take.value("PstData").toByteArray();
    for (auto _ : state) {
        QVariantMap map{{"PstData", bytes}, {"safe", true}, {"partial", true}};
        memory->set("cmd_Preset", map);
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(presetSet)->Unit(benchmark::kMillisecond);

} // namespace
