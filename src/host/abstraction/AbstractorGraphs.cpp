// The graph items: the related functions after a parameter change, the
// composite items read by abstraction type, and the graphs of a component.

#include "Abstractor.h"

#include "abstractionTypes.h"
#include "mapGetters.h"

namespace {

// The values follow the rows of relatedRows and are the cases that runRelatedFunction switches on.
enum relatedFunction : int {
    peqGraph,
    peqBw,
    compressorGraph,
    gateGraph,
    spkProcPeqLevelGraph,
    spkProcPeqPhaseGraph,
    spkProcXOverLevelGraph,
    spkProcXOverPhaseGraph,
    spkProcDelayPhaseGraph,
    delaySubPrm,
};

// In the order the related functions run. Each token is a case-sensitive part
// of the item's "relateFunc", one text may name several, and a row runs once
// however many of its tokens the text holds.
struct relatedRow
{
    // Matched as a substring of "relateFunc". For example, "SpkProcPeqLevelGraph" does not run the
    // peqGraph row, because it does not contain "PeqGraph".
    const char *token;
    // A second token for the same row, or nullptr for none; "HpfGraph" runs the PEQ graph row.
    const char *alias;
    relatedFunction function;
};
// Rows run top to bottom, so a text naming both "PeqBw" and "PeqGraph" updates the PEQ graph
// before the bandwidth item.
const relatedRow relatedRows[] = {
    {"PeqGraph", "HpfGraph", peqGraph},
    {"PeqBw", nullptr, peqBw},
    {"CompressorGraph", nullptr, compressorGraph},
    {"GateGraph", nullptr, gateGraph},
    {"SpkProcPeqLevelGraph", nullptr, spkProcPeqLevelGraph},
    {"SpkProcPeqPhaseGraph", nullptr, spkProcPeqPhaseGraph},
    {"SpkProcXOverLevelGraph", nullptr, spkProcXOverLevelGraph},
    {"SpkProcXOverPhaseGraph", nullptr, spkProcXOverPhaseGraph},
    {"SpkProcDelayPhaseGraph", nullptr, spkProcDelayPhaseGraph},
    {"DelaySubPrm", nullptr, delaySubPrm},
};

// A null token never matches, so rows without an alias check only their token.
bool names(const QString &functions, const char *token)
{
    return token && functions.contains(QLatin1String(token));
}

} // namespace

// The graph maps are emptied in this order, which destroys every graph before the body ends.
Abstractor::~Abstractor()
{
    m_peqGraphs.clear();
    m_compressorGraphs.clear();
    m_gateGraphs.clear();
    m_crossOverGraphs.clear();
    m_crossOverPhaseGraphs.clear();
    m_spkProcPeqLevelGraphs.clear();
    m_spkProcPeqPhaseGraphs.clear();
    m_delayPhaseGraphs.clear();
}

bool Abstractor::execRelateFunc(
    QStringList &values, QList<QVariantMap> &items, float value, QVariantMap &record)
{
    // A missing "relateFunc" gives an empty text, which matches no row and returns true with
    // nothing added.
    const QString functions = record.value(QStringLiteral("relateFunc")).toString();
    for (const relatedRow &row : relatedRows) {
        // The first failing function stops the rest. Items that earlier rows appended stay in
        // values and items.
        if ((names(functions, row.token) || names(functions, row.alias))
            && !runRelatedFunction(row.function, values, items, value, record))
            return false;
    }
    return true;
}

// A graph is redrawn only when the change moved it.
bool Abstractor::runRelatedFunction(int function, QStringList &values, QList<QVariantMap> &items,
    float value, const QVariantMap &record)
{
    // Set by the update call; it stays false when the new value leaves the graph as it was.
    bool changed = false;
    switch (function) {
    case peqGraph:
        return updatePeqGraph(changed, record, value)
            && (!changed || renderPeqGraphItems(values, items, record, true, false));
    case peqBw:
        // The bandwidth and sub-parameter items are produced on every change, with no changed
        // test.
        return peqBwRelatedItem(values, items, value, record);
    case compressorGraph:
        return updateCompressorGraph(changed, record, value)
            && (!changed || renderCompressorItem(values, items, record, false));
    case gateGraph:
        return updateGateGraph(changed, record, value)
            && (!changed || renderGateItem(values, items, record, false));
    case spkProcPeqLevelGraph:
        return updateSpkProcPeqLevelGraph(changed, record, value)
            && (!changed || renderSpkProcPeqLevelItems(values, items, record, true, false));
    case spkProcPeqPhaseGraph:
        return updateSpkProcPeqPhaseGraph(changed, record, value)
            && (!changed || renderSpkProcPeqPhaseItem(values, items, record, false));
    case spkProcXOverLevelGraph:
        return updateCrossOverGraph(changed, record, value)
            && (!changed || renderCrossOverLevelItem(values, items, record, false));
    case spkProcXOverPhaseGraph:
        return updateCrossOverPhaseGraph(changed, record, value)
            && (!changed || renderCrossOverPhaseItem(values, items, record, false));
    case spkProcDelayPhaseGraph:
        return updateDelayPhaseGraph(changed, record, value)
            && (!changed || renderDelayPhaseItem(values, items, record, false));
    case delaySubPrm:
        return delaySubPrmItem(values, items, record);
    default:
        return false;
    }
}

bool Abstractor::getCompositeItem(
    QStringList &ids, QList<attributeMap> &values, const QVariantMap &record)
{
    qint32 abstType = 0;
    getMapInt(abstType, record, "abstType");
    QStringList texts;
    QList<QVariantMap> items;
    bool rendered = false;
    // Each composite type picks its renderer, and graph renderers run with refresh so the graph is
    // read fresh from the device. Any type not listed returns false with nothing added to ids or
    // values.
    switch (abstractionType(abstType)) {
    case abstractionType::peqLine:
    case abstractionType::peqControlPoints:
        rendered = renderPeqGraphItems(texts, items, record, false, true);
        break;
    case abstractionType::peqBandwidth:
        rendered = bandwidthItem(texts, items, record);
        break;
    case abstractionType::compressorLine:
        rendered = renderCompressorItem(texts, items, record, true);
        break;
    case abstractionType::gateLine:
        rendered = renderGateItem(texts, items, record, true);
        break;
    case abstractionType::crossOverLevelLine:
        rendered = renderCrossOverLevelItem(texts, items, record, true);
        break;
    case abstractionType::crossOverPhaseLine:
        rendered = renderCrossOverPhaseItem(texts, items, record, true);
        break;
    case abstractionType::spkProcPeqLevelLine:
    case abstractionType::spkProcPeqControlPoints:
        rendered = renderSpkProcPeqLevelItems(texts, items, record, false, true);
        break;
    case abstractionType::spkProcPeqPhaseLine:
        rendered = renderSpkProcPeqPhaseItem(texts, items, record, true);
        break;
    case abstractionType::delayPhaseLine:
        rendered = renderDelayPhaseItem(texts, items, record, true);
        break;
    case abstractionType::subDelayTime:
        rendered = delaySubPrmItem(texts, items, record);
        break;
    default:
        return false;
    }
    // Replies are made only when the renderer succeeded and produced as many texts as items, and
    // at least one of each.
    return rendered && makeReplyItems(ids, values, texts, items);
}

bool Abstractor::createGraphs(int mem, int cpt)
{
    // Creation stops at the first family that fails, and registComponent then calls removeGraphs.
    return runGraphFamilies(mem, cpt, false);
}

// Every family's removal runs even when one fails, so that a registration
// taken back leaves no graph behind.
bool Abstractor::removeGraphs(int mem, int cpt)
{
    return runGraphFamilies(mem, cpt, true);
}

// A component without a name is refused: its graphs could not be chosen.
bool Abstractor::runGraphFamilies(int mem, int cpt, bool remove)
{
    QString name;
    // Negative numbers are refused before the unsigned conversion, which would otherwise turn -1
    // into a very large number.
    if (mem < 0 || cpt < 0 || !componentName(name, unsigned(mem), unsigned(cpt)))
        return false;
    using family = bool (Abstractor::*)(int, int, bool);
    QList<family> families;
    // A component name outside these leaves the list empty, and the loop below then returns true
    // without making any graphs.
    if (name == QLatin1String("PEQ") || name == QLatin1String("PreInputSection"))
        families = {&Abstractor::createPeqGraphs};
    else if (name == QLatin1String("SpeakerProcessor"))
        families = {&Abstractor::createSpkProcPeqGraphs, &Abstractor::createCrossOverGraphs,
            &Abstractor::createDelayPhaseGraphs};
    else if (name == QLatin1String("Compressor"))
        families = {&Abstractor::createCompressorGraphs};
    else if (name == QLatin1String("Gate") || name == QLatin1String("Ducking"))
        families = {&Abstractor::createGateGraphs};
    bool done = true;
    // On removal every family runs, and done ends false if any of them failed. On creation, the
    // first failure returns at once.
    for (const family run : std::as_const(families)) {
        // The call comes before && done so that it still runs after an earlier family has failed.
        done = (this->*run)(mem, cpt, remove) && done;
        if (!done && !remove)
            return false;
    }
    return done;
}
