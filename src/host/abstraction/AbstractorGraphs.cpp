// The graph items: the related functions after a parameter change, the
// composite items read by abstraction type, and the graphs of a component.
//
// Of the derived items, the bandwidth and the delay sub-time are made; none
// of the curve families is built yet. Whatever needs one fails rather than
// answer without it: a related function, a composite item, and the
// registration of a component of a curve family.

#include "Abstractor.h"

#include "abstractionTypes.h"
#include "mapGetters.h"

namespace {

// In the order the related functions run. Each is a case-sensitive part of
// the item's "relateFunc", and one text may name several.
const char *const relatedFunctionTokens[] = {"PeqGraph", "HpfGraph", "PeqBw", "CompressorGraph",
    "GateGraph", "SpkProcPeqLevelGraph", "SpkProcPeqPhaseGraph", "SpkProcXOverLevelGraph",
    "SpkProcXOverPhaseGraph", "SpkProcDelayPhaseGraph", "DelaySubPrm"};

// Components whose graphs are made at registration.
const char *const graphFamilies[]
    = {"PEQ", "PreInputSection", "Compressor", "Gate", "Ducking", "SpeakerProcessor"};

} // namespace

bool Abstractor::execRelateFunc(
    QStringList &values, QList<QVariantMap> &items, float value, QVariantMap &record)
{
    const QString functions = record.value(QStringLiteral("relateFunc")).toString();
    for (const char *token : relatedFunctionTokens) {
        const QLatin1String name(token);
        if (!functions.contains(name))
            continue;
        bool done = false;
        if (name == QLatin1String("PeqBw"))
            done = peqBwRelatedItem(values, items, value, record);
        else if (name == QLatin1String("DelaySubPrm"))
            done = delaySubPrmItem(values, items, record);
        if (!done)
            return false;
    }
    return true;
}

bool Abstractor::getCompositeItem(
    QStringList &ids, QStringList &valueTexts, const QVariantMap &record)
{
    qint32 abstType = 0;
    getMapInt(abstType, record, "abstType");
    QStringList texts;
    QList<QVariantMap> items;
    if (abstractionType(abstType) == abstractionType::peqBandwidth) {
        if (!bandwidthItem(texts, items, record))
            return false;
    } else if (abstractionType(abstType) == abstractionType::subDelayTime) {
        if (!delaySubPrmItem(texts, items, record))
            return false;
    } else if (hasRenderer(abstractionType(abstType))) {
        return false;
    }
    return makeReplyItems(ids, valueTexts, texts, items);
}

bool Abstractor::createGraphs(int mem, int cpt)
{
    return hasNoGraphFamily(mem, cpt);
}

bool Abstractor::removeGraphs(int mem, int cpt)
{
    return hasNoGraphFamily(mem, cpt);
}

// A component without a name is refused: its graphs could not be chosen.
bool Abstractor::hasNoGraphFamily(int mem, int cpt) const
{
    QString name;
    if (mem < 0 || cpt < 0 || !componentName(name, unsigned(mem), unsigned(cpt)))
        return false;
    for (const char *family : graphFamilies) {
        if (name == QLatin1String(family))
            return false;
    }
    return true;
}
