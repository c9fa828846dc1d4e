// The speaker processor's way graphs: the level and phase of every way of
// its crossover and the phase of every way's delay, one set per component,
// made when the editor registers it and kept current by the related functions.

#include "Abstractor.h"

#include "graphItemHelpers.h"

#include <array>

using namespace graphItems;

namespace {

// The family names whose element count gives the number of ways of a component.
const QString bandName = QStringLiteral("Band");
const QString delayName = QStringLiteral("Delay");

// The elements the updates take their parameters from.
constexpr int bandElm = 2;
constexpr int wayElm = 6;
constexpr int delayElm = 1;

// Parameter numbers within those elements; the delay time is passed to its setter as a float,
// every other input as a whole number.
constexpr int wayGainPrmNo = 0;
constexpr int delayOnPrmNo = 0;
constexpr int delayTimePrmNo = 1;

using waySetter = bool (CrossOverGraph::*)(bool &, int, int, int);

// The "Band" inputs by parameter number from firstBandPrmNo, in read order.
constexpr int firstBandPrmNo = 2;
// A std::array rather than a built-in one: the compiler's bounds check
// misreads the index into a built-in array of member-function pointers.
const std::array<waySetter, 7> bandSetters{&CrossOverGraph::setLpfFreq,
    &CrossOverGraph::setHpfFreq, &CrossOverGraph::setLpfType, &CrossOverGraph::setHpfType,
    &CrossOverGraph::setLpfShape, &CrossOverGraph::setHpfShape, &CrossOverGraph::setPolarity};
// Polarity is the last setter, so with seven setters its parameter number is 2 + 7 - 1 = 8.
constexpr int polarityPrmNo = firstBandPrmNo + int(std::size(bandSetters)) - 1;

// The setter of a crossover input, or none when the graph does not take it;
// the level graph has no polarity, the phase graph no way gain.
waySetter crossOverSetter(int elm, int prmNo, bool phase)
{
    // Way gain only feeds the level graph; the phase graph gets no setter for it.
    if (elm == wayElm && prmNo == wayGainPrmNo)
        return phase ? nullptr : &CrossOverGraph::setWayGain;
    // Band parameters map onto the setter list in order, e.g. prmNo 5 selects bandSetters[3],
    // setHpfType, while prmNo 8 is refused for the level graph.
    if (elm != bandElm || prmNo < firstBandPrmNo || prmNo > polarityPrmNo
        || (prmNo == polarityPrmNo && !phase))
        return nullptr;
    return bandSetters[prmNo - firstBandPrmNo];
}

bool isWayCount(int ways)
{
    // A way count outside 1 to maxWays makes no graph.
    return ways >= 1 && ways <= WayGraph::maxWays;
}

} // namespace

bool Abstractor::createCrossOverGraphs(int mem, int cpt, bool remove)
{
    QString key;
    makeMemCptKey(key, unsigned(mem), unsigned(cpt));
    // Removal needs no way count and returns true whether or not the component had graphs.
    if (remove) {
        m_crossOverGraphs.erase(key);
        m_crossOverPhaseGraphs.erase(key);
        return true;
    }
    QVariantMap record{
        {QStringLiteral("mem"), mem}, {QStringLiteral("cpt"), cpt}, {QStringLiteral("index"), 0}};
    int ways = 0;
    // The number of band elements the family search reports sets how many ways both graphs get.
    if (!findFamilyElement(ways, record, bandName) || !isWayCount(ways))
        return false;
    // Assigning a new graph replaces any earlier one under the same key, so registering again
    // starts from fresh graphs; when filling fails the new graphs stay in the maps.
    auto &level = m_crossOverGraphs[key];
    level = std::make_unique<CrossOverGraph>(ways, pointsOfSpkProc, 20, -40);
    auto &phase = m_crossOverPhaseGraphs[key];
    phase = std::make_unique<CrossOverPhaseGraph>(ways, pointsOfSpkProc, 180, -180);
    return fillCrossOverGraph(level.get(), record, ways)
        && fillCrossOverGraph(phase.get(), record, ways);
}

bool Abstractor::createDelayPhaseGraphs(int mem, int cpt, bool remove)
{
    QString key;
    makeMemCptKey(key, unsigned(mem), unsigned(cpt));
    if (remove) {
        m_delayPhaseGraphs.erase(key);
        return true;
    }
    QVariantMap record{
        {QStringLiteral("mem"), mem}, {QStringLiteral("cpt"), cpt}, {QStringLiteral("index"), 0}};
    int ways = 0;
    if (!findFamilyElement(ways, record, delayName) || !isWayCount(ways))
        return false;
    auto &graph = m_delayPhaseGraphs[key];
    graph = std::make_unique<DelayPhaseGraph>(ways, pointsOfSpkProc, 180, -180);
    return fillDelayPhaseGraph(graph.get(), record, ways);
}

bool Abstractor::fillCrossOverGraph(CrossOverGraph *graph, const QVariantMap &record, int ways)
{
    if (!graph)
        return false;
    QVariantMap way = record;
    // The setters need a changed flag; filling ignores it, since every input is written anyway.
    bool changed = false;
    QVariantMap reply;
    int value = 0;
    // Every band input of every way is read in setter order; a failed read or a refused setter
    // stops with false, leaving the ways before it already set.
    for (int w = 0; w < ways; ++w) {
        way.insert(QStringLiteral("xPos"), w);
        for (int i = 0; i < int(std::size(bandSetters)); ++i) {
            if (!readWholeInput(value, reply, way, firstBandPrmNo + i, graphRead)
                || !(graph->*bandSetters[i])(changed, value, recordInt(reply, "exbit"), w))
                return false;
        }
    }
    // From here every read addresses the way element, one gain per way.
    way.insert(QStringLiteral("elm"), wayElm);
    for (int w = 0; w < ways; ++w) {
        way.insert(QStringLiteral("xPos"), w);
        if (!readWholeInput(value, reply, way, wayGainPrmNo, graphRead)
            || !graph->setWayGain(changed, value, recordInt(reply, "exbit"), w))
            return false;
    }
    return true;
}

bool Abstractor::fillDelayPhaseGraph(DelayPhaseGraph *graph, const QVariantMap &record, int ways)
{
    if (!graph)
        return false;
    QVariantMap way = record;
    bool changed = false;
    for (int w = 0; w < ways; ++w) {
        way.insert(QStringLiteral("xPos"), w);
        QVariantMap time;
        QVariantMap on;
        if (!readGraphPrm(time, way, 0, delayTimePrmNo, graphRead))
            return false;
        // The time keeps its fraction: the graph counts it in whole samples.
        bool isNumber = false;
        // The reply's value must convert to a number, or the whole fill fails.
        const float microseconds = time.value(QStringLiteral("val")).toFloat(&isNumber);
        int onValue = 0;
        if (!isNumber || !graph->setDelayTime(changed, microseconds, recordInt(time, "exbit"), w)
            || !readWholeInput(onValue, on, way, delayOnPrmNo, graphRead)
            || !graph->setDelayOn(changed, onValue, recordInt(on, "exbit"), w))
            return false;
    }
    return true;
}

namespace {

bool updateCrossOver(
    bool &changed, CrossOverGraph *graph, const QVariantMap &record, float value, bool phase)
{
    // The setter comes from the record's element and parameter numbers; false when there is no
    // graph for the component, no setter for that input in this graph, or wholeValue refuses the
    // value.
    const waySetter setter
        = crossOverSetter(recordInt(record, "elm"), recordInt(record, "prmNo"), phase);
    int whole = 0;
    return graph && setter && wholeValue(whole, double(value))
        && (graph->*setter)(changed, whole, recordInt(record, "exbit"), recordInt(record, "xPos"));
}

} // namespace

bool Abstractor::updateCrossOverGraph(bool &changed, const QVariantMap &record, float value)
{
    return updateCrossOver(
        changed, componentGraph(m_crossOverGraphs, record), record, value, false);
}

bool Abstractor::updateCrossOverPhaseGraph(bool &changed, const QVariantMap &record, float value)
{
    return updateCrossOver(
        changed, componentGraph(m_crossOverPhaseGraphs, record), record, value, true);
}

bool Abstractor::updateDelayPhaseGraph(bool &changed, const QVariantMap &record, float value)
{
    DelayPhaseGraph *graph = componentGraph(m_delayPhaseGraphs, record);
    int whole = 0;
    // Only the delay element updates this graph; a value that wholeValue refuses is turned away
    // even for the time, though the time setter takes the float unrounded.
    if (!graph || recordInt(record, "elm") != delayElm || !wholeValue(whole, double(value)))
        return false;
    const int exbit = recordInt(record, "exbit");
    const int way = recordInt(record, "xPos");
    switch (recordInt(record, "prmNo")) {
    case delayOnPrmNo:
        return graph->setDelayOn(changed, whole, exbit, way);
    case delayTimePrmNo:
        return graph->setDelayTime(changed, value, exbit, way);
    default:
        return false;
    }
}

bool Abstractor::appendWayLineItem(QStringList &values, QList<QVariantMap> &items,
    const QVariantMap &record, WayGraph &graph, const QString &lineBase)
{
    const int way = recordInt(record, "xPos");
    QString text;
    int enable = 1;
    int visible = 1;
    int lock = 0;
    // The way's curves are summed before its text is read; the defaults 1, 1 and 0 stand for any
    // flag getWayGraphText leaves alone.
    if (!graph.sumCurves(way) || !graph.getWayGraphText(text, enable, visible, lock, way))
        return false;
    // The item is the record with a per-way line name and the graph's flags, so one call appends
    // one line for the record's way.
    QVariantMap item = record;
    item.insert(QStringLiteral("itemName"), lineName(lineBase, way));
    item.insert(QStringLiteral("enable"), enable);
    item.insert(QStringLiteral("visible"), visible);
    item.insert(QStringLiteral("lock"), lock);
    values.append(text);
    items.append(item);
    return true;
}

bool Abstractor::renderCrossOverLevelItem(
    QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh)
{
    CrossOverGraph *graph = componentGraph(m_crossOverGraphs, record);
    // With refresh the graph is read again from the memory, using the way count it was built with,
    // before its line is made.
    return graph && (!refresh || fillCrossOverGraph(graph, record, graph->ways()))
        && appendWayLineItem(
            values, items, record, *graph, QStringLiteral("SpeakerProcessor_Band_Level_GraphLine"));
}

bool Abstractor::renderCrossOverPhaseItem(
    QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh)
{
    CrossOverPhaseGraph *graph = componentGraph(m_crossOverPhaseGraphs, record);
    return graph && (!refresh || fillCrossOverGraph(graph, record, graph->ways()))
        && appendWayLineItem(
            values, items, record, *graph, QStringLiteral("SpeakerProcessor_Band_Phase_GraphLine"));
}

bool Abstractor::renderDelayPhaseItem(
    QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh)
{
    DelayPhaseGraph *graph = componentGraph(m_delayPhaseGraphs, record);
    return graph && (!refresh || fillDelayPhaseGraph(graph, record, graph->ways()))
        && appendWayLineItem(values, items, record, *graph,
            QStringLiteral("SpeakerProcessor_Delay_Phase_GraphLine"));
}
