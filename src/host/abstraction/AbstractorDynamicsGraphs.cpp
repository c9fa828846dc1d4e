// The dynamics graphs: the transfer curve of every compressor, gate and
// ducker channel, made when the editor registers the component and kept
// current by the related functions.

#include "Abstractor.h"

#include "graphItemHelpers.h"

using namespace graphItems;

namespace {

// Compared with the component name to choose a gate graph's mode in fillGateGraph. renderGateItem
// also uses these names as the prefix of the line item name, as in "Ducking_Dyn_GraphLine".
const QString dynName = QStringLiteral("Dyn");
const QString gateName = QStringLiteral("Gate");
const QString duckingName = QStringLiteral("Ducking");

// Parameter numbers of the compressor inputs. They are passed as prmNo when reading and matched
// against a record's "prmNo" on update. Numbers 3 and 4 have no case here, so an update for them
// returns false.
enum compressorInput { threshold = 0, ratio = 1, knee = 2, gain = 5 };
// Parameter numbers of the gate and ducker inputs, used the same way as compressorInput.
enum gateInput { gateThreshold = 0, gateRange = 1 };

// Makes (or drops) one graph per channel of the component's first "Dyn"
// element, each filled by `fill`.
template <class Graph, class Fill>
bool makeChannelGraphs(
    std::map<QString, std::unique_ptr<Graph>> &graphs, QVariantMap &record, int channels, Fill fill)
{
    // The same mem and cpt go into every channel's key, so channels differ only by x.
    const unsigned mem = record.value(QStringLiteral("mem")).toUInt();
    const unsigned cpt = record.value(QStringLiteral("cpt")).toUInt();
    for (int x = 0; x < channels; ++x) {
        QString key;
        Abstractor::makeGraphKey(key, mem, cpt, unsigned(x));
        // The shared record's "xPos" is overwritten with the channel, so fill reads that channel's
        // inputs. Afterwards the caller's record keeps the last channel.
        record.insert(QStringLiteral("xPos"), x);
        auto &graph = graphs[key];
        // A graph already stored under the key is replaced and destroyed.
        graph = std::make_unique<Graph>();
        // A failure returns at once and leaves the graphs already made in the map; registComponent
        // then clears them through removeGraphs. A channel count of 0 or less makes no graph and
        // returns true.
        if (!fill(graph.get(), record))
            return false;
    }
    return true;
}

} // namespace

// The found element's "xPos" is taken as the number of channels. When the lookup fails, count
// keeps its old value.
bool Abstractor::findFamilyElement(int &count, QVariantMap &record, const QString &name)
{
    QVariantMap element;
    if (!findGraphElement(element, record, {name}))
        return false;
    count = recordInt(element, "xPos");
    return true;
}

// Reads one input of the channel in record and converts its "val" to a whole number. reply keeps
// the rest of the read, such as "exbit", "max" and "min", for the caller.
bool Abstractor::readWholeInput(
    int &value, QVariantMap &reply, const QVariantMap &record, int prmNo, quint32 mask)
{
    return readGraphPrm(reply, record, 0, prmNo, mask) && wholeOf(value, reply, "val");
}

bool Abstractor::createCompressorGraphs(int mem, int cpt, bool remove)
{
    QVariantMap record{
        {QStringLiteral("mem"), mem}, {QStringLiteral("cpt"), cpt}, {QStringLiteral("index"), 0}};
    int channels = 0;
    const bool found = findFamilyElement(channels, record, dynName);
    // Removal drops the component's graphs whether or not the element is found; the result only
    // reports the lookup.
    if (remove) {
        dropComponentGraphs(m_compressorGraphs, mem, cpt);
        return found;
    }
    return found
        && makeChannelGraphs(m_compressorGraphs, record, channels,
            [this](CompressorGraph *graph, const QVariantMap &channel) {
                return fillCompressorGraph(graph, channel);
            });
}

bool Abstractor::createGateGraphs(int mem, int cpt, bool remove)
{
    QVariantMap record{
        {QStringLiteral("mem"), mem}, {QStringLiteral("cpt"), cpt}, {QStringLiteral("index"), 0}};
    int channels = 0;
    QString name;
    // The component name is needed as well, since it decides each channel's mode.
    const bool found = findFamilyElement(channels, record, dynName)
        && componentName(name, unsigned(mem), unsigned(cpt));
    if (remove) {
        dropComponentGraphs(m_gateGraphs, mem, cpt);
        return found;
    }
    // Stored in the shared record so that fillGateGraph can read it for each channel.
    record.insert(QStringLiteral("cptName"), name);
    return found
        && makeChannelGraphs(
            m_gateGraphs, record, channels, [this](GateGraph *graph, const QVariantMap &channel) {
                return fillGateGraph(graph, channel);
            });
}

bool Abstractor::fillCompressorGraph(CompressorGraph *graph, const QVariantMap &record)
{
    if (!graph)
        return false;
    bool changed = false;
    QVariantMap reply;
    int value = 0;
    int max = 0;
    int min = 0;
    // The order matters because each read overwrites reply. exbit is taken right after its own
    // read, and max and min must come from the ratio read before the knee read replaces them. The
    // first failure stops the chain with the earlier inputs already set, and whether anything
    // changed is ignored.
    return readWholeInput(value, reply, record, threshold, graphReadWithLimits)
        && graph->setThreshold(changed, value, recordInt(reply, "exbit"))
        && readWholeInput(value, reply, record, ratio, graphReadWithLimits)
        && wholeOf(max, reply, "max") && wholeOf(min, reply, "min")
        && graph->setRatio(changed, value, max, min, recordInt(reply, "exbit"))
        && readWholeInput(value, reply, record, knee, graphReadWithLimits)
        && graph->setKnee(changed, value, recordInt(reply, "exbit"))
        && readWholeInput(value, reply, record, gain, graphReadWithLimits)
        && graph->setGain(changed, value, recordInt(reply, "exbit"));
}

bool Abstractor::fillGateGraph(GateGraph *graph, const QVariantMap &record)
{
    if (!graph)
        return false;
    // With createGateGraphs this is the registered component name; through getCompositeItem it is
    // the set-table row's name. Any other name leaves the mode as it was.
    const QString name = record.value(QStringLiteral("cptName")).toString();
    if (name == gateName)
        graph->setMode(GateGraph::gateMode);
    else if (name == duckingName)
        graph->setMode(GateGraph::duckerMode);
    bool changed = false;
    QVariantMap reply;
    int value = 0;
    // Unlike the compressor inputs, the gate inputs are read with graphRead rather than
    // graphReadWithLimits.
    return readWholeInput(value, reply, record, gateThreshold, graphRead)
        && graph->setThreshold(changed, value, recordInt(reply, "exbit"))
        && readWholeInput(value, reply, record, gateRange, graphRead)
        && graph->setRange(changed, value, recordInt(reply, "exbit"));
}

bool Abstractor::updateCompressorGraph(bool &changed, const QVariantMap &record, float value)
{
    // The graph is chosen by the record's mem, cpt and channel, and the new value must pass
    // wholeValue before any setter runs.
    CompressorGraph *graph = channelGraph(m_compressorGraphs, record);
    int whole = 0;
    if (!graph || !wholeValue(whole, double(value)))
        return false;
    const int exbit = recordInt(record, "exbit");
    // The changed parameter picks the one setter to run, and changed tells runRelatedFunction
    // whether to redraw. Any other prmNo returns false, which stops execRelateFunc.
    switch (recordInt(record, "prmNo")) {
    case threshold:
        return graph->setThreshold(changed, whole, exbit);
    case ratio: {
        int max = 0;
        int min = 0;
        // The ratio setter also needs the limits, which here come from the changed item itself
        // rather than from a fresh read.
        return wholeOf(max, record, "max") && wholeOf(min, record, "min")
            && graph->setRatio(changed, whole, max, min, exbit);
    }
    case knee:
        return graph->setKnee(changed, whole, exbit);
    case gain:
        return graph->setGain(changed, whole, exbit);
    default:
        return false;
    }
}

bool Abstractor::updateGateGraph(bool &changed, const QVariantMap &record, float value)
{
    GateGraph *graph = channelGraph(m_gateGraphs, record);
    int whole = 0;
    if (!graph || !wholeValue(whole, double(value)))
        return false;
    const int exbit = recordInt(record, "exbit");
    switch (recordInt(record, "prmNo")) {
    case gateThreshold:
        return graph->setThreshold(changed, whole, exbit);
    case gateRange:
        return graph->setRange(changed, whole, exbit);
    default:
        return false;
    }
}

bool Abstractor::renderCompressorItem(
    QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh)
{
    CompressorGraph *graph = channelGraph(m_compressorGraphs, record);
    // With refresh, every input is read again before calculating. The related-function path passes
    // false because the update has just set the one changed input.
    return graph && (!refresh || fillCompressorGraph(graph, record)) && graph->calculate()
        && appendLineItem(
            values, items, record, *graph, QStringLiteral("Compressor_Dyn_GraphLine"));
}

bool Abstractor::renderGateItem(
    QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh)
{
    GateGraph *graph = channelGraph(m_gateGraphs, record);
    if (!graph || (refresh && !fillGateGraph(graph, record)) || !graph->calculate())
        return false;
    // A graph in ducker mode gets the "Ducking" prefix, and every other mode gets "Gate".
    const QString &family = graph->mode() == GateGraph::duckerMode ? duckingName : gateName;
    return appendLineItem(values, items, record, *graph, family + QStringLiteral("_Dyn_GraphLine"));
}
