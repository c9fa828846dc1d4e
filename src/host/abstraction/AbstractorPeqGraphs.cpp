// The equaliser graphs: the PEQ and input high-pass curves and the speaker
// processor's PEQ level and phase curves, one per channel, made when the
// editor registers the component and kept current by the related functions.

#include "Abstractor.h"

#include "graphItemHelpers.h"
#include "parameterCodes.h"

#include <climits>
#include <cmath>

using namespace graphItems;

namespace {

// Each PEQ or HPF level graph is built with this many points; the speaker processor's level and
// phase graphs use pointsOfSpkProc instead.
constexpr int pointsOfPeq = 298;
// The type value that readHpfBand gives the single band it builds, so the same graph code that
// draws equaliser bands also draws the high-pass curve.
constexpr int hpfBandType = 5;

// Band record keys by parameter number of an equaliser band.
const char *const bandKeys[] = {"qual", "freq", "gain", "bypass", "type"};
// Parameter numbers 0 to 4 map to bandKeys in order. readEqualiserBands reads exactly this many
// parameters per band, and the cases 0 to 4 in updateEqualiserBand follow the same order, so
// reordering bandKeys would change both.
constexpr int bandPrmCount = int(std::size(bandKeys));

// A parameter value as the integer the band stores, cut toward zero; a value
// no integer holds is kept at the nearest end.
int truncated(float value)
{
    // NaN and infinities become 0, because casting them to int would be undefined.
    if (!std::isfinite(value))
        return 0;
    // For example, 3.7 gives 3, -3.7 gives -3, and 1e12 is clamped to INT_MAX.
    const double whole = std::trunc(double(value));
    return whole >= double(INT_MAX) ? INT_MAX : whole <= double(INT_MIN) ? INT_MIN : int(whole);
}

// A control-point item name. For example, base "PEQ_PEQ_GraphCtrlPoint", channel 1 and band 3 give
// "PEQ_PEQ_GraphCtrlPoint_1_3". renderEqualiserItems matches the requested item name against this
// with contains.
QString pointName(const QString &base, int x, int band)
{
    return QStringLiteral("%1_%2_%3").arg(base, QString::number(x), QString::number(band));
}

// peqName is used both as an element name to look for and as a cptName. When the component's
// element is named hpfName, its graphs are kept under the cptName inputSectionName.
const QString peqName = QStringLiteral("PEQ");
const QString hpfName = QStringLiteral("HPF");
const QString inputSectionName = QStringLiteral("PreInputSection");
const QString spkProcName = QStringLiteral("SpeakerProcessor");

} // namespace

// Where a family keeps its bands: the band element (also the entry of the
// element list whose "yPos" counts the bands) and the switch whose value 0
// enables the curve.
struct Abstractor::peqLayout
{
    // The element number of the bands, and also the index into the element list whose "yPos" gives
    // the band count.
    int bandElm;
    // Together with switchPrmNo, this addresses the enable switch; a value of 0 read there means
    // the curve is enabled.
    int switchElm;
    int switchPrmNo;
};

// readEqualiserBands and updateEqualiserBand both take these layouts, so changing an address here
// changes both the initial read and the live updates.
const Abstractor::peqLayout Abstractor::peqBands{0, 1, 0};
const Abstractor::peqLayout Abstractor::spkProcBands{4, 6, 2};

// For example, mem 2, cpt 40006 and x 1 give "2/40006/1". The create functions store each
// channel's graph in their maps under this key.
bool Abstractor::makeGraphKey(QString &key, unsigned mem, unsigned cpt, unsigned x)
{
    key = QStringLiteral("%1/%2/%3").arg(mem).arg(cpt).arg(x);
    return true;
}

// Asks the connected receiver of the signal for the component's element list. The first element
// whose name is in names wins, and its elm number is written into the caller's record so that
// later parameter reads address that element. If the list is empty or nothing matches, the result
// is false.
bool Abstractor::findGraphElement(
    QVariantMap &element, QVariantMap &record, const QStringList &names)
{
    QList<QVariantMap> elements;
    emit signalGetMemApiElmData(elements, record);
    for (const QVariantMap &candidate : std::as_const(elements)) {
        if (names.contains(candidate.value(QStringLiteral("name")).toString())) {
            element = candidate;
            record.insert(QStringLiteral("elm"), recordInt(candidate, "elm"));
            return true;
        }
    }
    return false;
}

// The number of channels is the found element's "xPos", and each channel gets its own graph. On
// remove, every graph of this mem and cpt is dropped, and the result only tells whether the
// element still exists.
bool Abstractor::createPeqGraphs(int mem, int cpt, bool remove)
{
    QVariantMap record{{QStringLiteral("mem"), mem}, {QStringLiteral("cpt"), cpt}};
    QVariantMap element;
    const bool found = findGraphElement(element, record, {peqName, hpfName});
    if (remove) {
        dropComponentGraphs(m_peqGraphs, mem, cpt);
        return found;
    }
    if (!found)
        return false;
    const bool isHpf = element.value(QStringLiteral("name")).toString() == hpfName;
    record.insert(QStringLiteral("cptName"), isHpf ? inputSectionName : peqName);
    const int channels = recordInt(element, "xPos");
    for (int x = 0; x < channels; ++x) {
        QString key;
        makeGraphKey(key, unsigned(mem), unsigned(cpt), unsigned(x));
        record.insert(QStringLiteral("xPos"), x);
        // operator[] creates the entry if needed, and the assignment replaces any graph already
        // there, so registering again rebuilds every channel from fresh reads.
        auto &graph = m_peqGraphs[key];
        graph = std::make_unique<PeqGraph>(pointsOfPeq, 20, -20);
        // If a fill fails, the function stops at once. Graphs made for earlier channels stay in
        // the map, and so does this channel's new graph.
        if (!fillPeqGraph(graph.get(), record))
            return false;
    }
    return true;
}

// Each channel gets a level graph and a phase graph under the same key in two separate maps. Both
// are filled from the same band reads, so they always describe one set of bands.
bool Abstractor::createSpkProcPeqGraphs(int mem, int cpt, bool remove)
{
    QVariantMap record{{QStringLiteral("mem"), mem}, {QStringLiteral("cpt"), cpt},
        {QStringLiteral("cptName"), spkProcName}};
    QVariantMap element;
    const bool found = findGraphElement(element, record, {peqName});
    if (remove) {
        dropComponentGraphs(m_spkProcPeqLevelGraphs, mem, cpt);
        dropComponentGraphs(m_spkProcPeqPhaseGraphs, mem, cpt);
        return found;
    }
    if (!found)
        return false;
    const int channels = recordInt(element, "xPos");
    for (int x = 0; x < channels; ++x) {
        QString key;
        makeGraphKey(key, unsigned(mem), unsigned(cpt), unsigned(x));
        record.insert(QStringLiteral("xPos"), x);
        auto &level = m_spkProcPeqLevelGraphs[key];
        level = std::make_unique<PeqGraph>(pointsOfSpkProc, 20, -40);
        auto &phase = m_spkProcPeqPhaseGraphs[key];
        phase = std::make_unique<PeqPhaseGraph>(pointsOfSpkProc, 180, -180);
        if (!fillPeqGraph(level.get(), record) || !fillPeqGraph(phase.get(), record))
            return false;
    }
    return true;
}

// record is taken by value, so the band and parameter numbers set here never reach the caller's
// record. The read counts as successful only when readPrm's reply contains "val".
bool Abstractor::readGraphPrm(
    QVariantMap &reply, QVariantMap record, int yPos, int prmNo, quint32 mask)
{
    record.insert(QStringLiteral("yPos"), yPos);
    record.insert(QStringLiteral("prmNo"), prmNo);
    reply = readPrm(record, mask);
    return reply.contains(QStringLiteral("val"));
}

// The cptName in the record chooses which band reader runs, and any other name gives false.
// setBands and then loadBands must both succeed. enable and visible start at 1, and each reader
// changes only one of them.
bool Abstractor::fillPeqGraph(PeqGraph *graph, const QVariantMap &record)
{
    if (!graph)
        return false;
    QList<QVariantMap> bands;
    int enable = 1;
    int visible = 1;
    const QString cptName = record.value(QStringLiteral("cptName")).toString();
    bool read = false;
    if (cptName == peqName)
        read = readEqualiserBands(bands, enable, record, peqBands);
    else if (cptName == inputSectionName)
        read = readHpfBand(bands, visible, record);
    else if (cptName == spkProcName)
        read = readEqualiserBands(bands, enable, record, spkProcBands);
    return read && graph->setBands(bands, enable, visible) && graph->loadBands(bands);
}

// Bands are appended to the caller's list, not replacing it. Each band gets every key twice, as
// the value and as the key with "Exbit" added. For example, parameter 1 fills "freq" and
// "freqExbit". A failed read returns false and leaves the bands read so far in the list.
bool Abstractor::readEqualiserBands(
    QList<QVariantMap> &bands, int &enable, const QVariantMap &record, const peqLayout &layout)
{
    QList<QVariantMap> elements;
    emit signalGetMemApiElmData(elements, record);
    // The band element is looked up by its index in the list, so a list that is too short would be
    // indexed out of range.
    if (elements.size() <= layout.bandElm)
        return false;
    // More bands than a graph takes are refused before any of them is read.
    const int count = recordInt(elements.at(layout.bandElm), "yPos");
    // The band count must be between 1 and PeqGraph::maxBands.
    if (count < 1 || count > PeqGraph::maxBands)
        return false;
    for (int b = 0; b < count; ++b) {
        QVariantMap band;
        for (int prmNo = 0; prmNo < bandPrmCount; ++prmNo) {
            QVariantMap reply;
            if (!readGraphPrm(reply, record, b, prmNo, graphRead))
                return false;
            const QString key = QString::fromLatin1(bandKeys[prmNo]);
            band.insert(key, reply.value(QStringLiteral("val")));
            band.insert(key + QStringLiteral("Exbit"), reply.value(QStringLiteral("exbit")));
        }
        bands.append(band);
    }
    QVariantMap switchRecord = record;
    switchRecord.insert(QStringLiteral("elm"), layout.switchElm);
    QVariantMap reply;
    if (!readGraphPrm(reply, switchRecord, 0, layout.switchPrmNo, graphRead))
        return false;
    // The switch is inverted: a value of 0 read from the switch gives enable 1, and any other
    // value gives enable 0.
    enable = reply.value(QStringLiteral("val")).toFloat() == 0.0f ? 1 : 0;
    return true;
}

// A high-pass section has only a frequency (parameter 0) and an on switch (parameter 1), both at
// yPos 0. They become one band shaped like an equaliser band, with quality and gain set to 0 and
// bypass the inverse of the switch. visible follows the switch, which must read exactly 1.0 to
// count as on.
bool Abstractor::readHpfBand(QList<QVariantMap> &bands, int &visible, const QVariantMap &record)
{
    QVariantMap freq;
    QVariantMap on;
    if (!readGraphPrm(freq, record, 0, 0, graphRead) || !readGraphPrm(on, record, 0, 1, graphRead))
        return false;
    const bool isOn = on.value(QStringLiteral("val")).toFloat() == 1.0f;
    visible = isOn ? 1 : 0;
    bands.append({{QStringLiteral("type"), hpfBandType}, {QStringLiteral("typeExbit"), 0},
        {QStringLiteral("qual"), 0}, {QStringLiteral("qualExbit"), 0},
        {QStringLiteral("freq"), freq.value(QStringLiteral("val"))},
        {QStringLiteral("freqExbit"), freq.value(QStringLiteral("exbit"))},
        {QStringLiteral("gain"), 0}, {QStringLiteral("gainExbit"), 0},
        {QStringLiteral("bypass"), isOn ? 0 : 1},
        {QStringLiteral("bypassExbit"), on.value(QStringLiteral("exbit"))}});
    return true;
}

// The switch address is checked first. Without that, a switch write would be refused by the
// band-element test below, because the switch element differs from the band element. Quality and
// frequency keep their float value; gain, bypass and type are truncated, so a gain of 5.9 is
// stored as 5.
bool Abstractor::updateEqualiserBand(
    bool &changed, PeqGraph &graph, const QVariantMap &record, float value, const peqLayout &layout)
{
    const int elm = recordInt(record, "elm");
    const int prmNo = recordInt(record, "prmNo");
    const int band = recordInt(record, "yPos");
    const int exbit = recordInt(record, "exbit");
    if (elm == layout.switchElm && prmNo == layout.switchPrmNo)
        return graph.setEnable(changed, value == 0.0f ? 1 : 0);
    if (elm != layout.bandElm)
        return false;
    switch (prmNo) {
    case 0:
        return graph.setBandQual(changed, value, exbit, band);
    case 1:
        return graph.setBandFreq(changed, value, exbit, band);
    case 2:
        return graph.setBandGain(changed, truncated(value), exbit, band);
    case 3:
        return graph.setBandBypass(changed, truncated(value), exbit, band);
    case 4:
        return graph.setBandType(changed, truncated(value), exbit, band);
    default:
        return false;
    }
}

// The band yPos is ignored, because an HPF graph holds only band 0. For the switch, changed
// reports only the bypass setter's result, so a change of visibility alone does not set it.
bool Abstractor::updateHpfBand(
    bool &changed, PeqGraph &graph, const QVariantMap &record, float value)
{
    const int exbit = recordInt(record, "exbit");
    switch (recordInt(record, "prmNo")) {
    case 0:
        return graph.setBandFreq(changed, value, exbit, 0);
    case 1: {
        const bool isOn = value == 1.0f;
        bool visibleChanged = false;
        graph.setVisible(visibleChanged, isOn ? 1 : 0);
        return graph.setBandBypass(changed, isOn ? 0 : 1, exbit, 0);
    }
    default:
        return false;
    }
}

// Speaker processor records have their own update functions, so here any cptName other than
// peqName or inputSectionName gives false.
bool Abstractor::updatePeqGraph(bool &changed, const QVariantMap &record, float value)
{
    PeqGraph *graph = channelGraph(m_peqGraphs, record);
    if (!graph)
        return false;
    const QString cptName = record.value(QStringLiteral("cptName")).toString();
    if (cptName == peqName)
        return updateEqualiserBand(changed, *graph, record, value, peqBands);
    if (cptName == inputSectionName)
        return updateHpfBand(changed, *graph, record, value);
    return false;
}

bool Abstractor::updateSpkProcPeqLevelGraph(bool &changed, const QVariantMap &record, float value)
{
    PeqGraph *graph = channelGraph(m_spkProcPeqLevelGraphs, record);
    return graph && updateEqualiserBand(changed, *graph, record, value, spkProcBands);
}

bool Abstractor::updateSpkProcPeqPhaseGraph(bool &changed, const QVariantMap &record, float value)
{
    PeqPhaseGraph *graph = channelGraph(m_spkProcPeqPhaseGraphs, record);
    return graph && updateEqualiserBand(changed, *graph, record, value, spkProcBands);
}

// values and items grow together: the text at position i belongs to the item at position i. The
// item is a copy of the record, with the channel's line name and the graph's enable, visible and
// lock flags added.
bool Abstractor::appendLineItem(QStringList &values, QList<QVariantMap> &items,
    const QVariantMap &record, BaseGraph &graph, const QString &lineBase)
{
    QString text;
    int enable = 1;
    int visible = 1;
    int lock = 0;
    if (!graph.getGraphText(text, enable, visible, lock))
        return false;
    QVariantMap item = record;
    item.insert(QStringLiteral("itemName"), lineName(lineBase, recordInt(record, "xPos")));
    item.insert(QStringLiteral("enable"), enable);
    item.insert(QStringLiteral("visible"), visible);
    item.insert(QStringLiteral("lock"), lock);
    values.append(text);
    items.append(item);
    return true;
}

// With refresh, the bands are first read again from the device, and the graph is recalculated
// before any text is taken. The line item is added when all is set or when the requested itemName
// contains lineBase. Control points are filtered the same way by their pointName, and their enable
// is always 1.
bool Abstractor::renderEqualiserItems(QStringList &values, QList<QVariantMap> &items,
    const QVariantMap &record, PeqGraph &graph, const QString &lineBase, const QString &pointBase,
    bool all, bool refresh)
{
    // calculate runs even without refresh, so a graph changed by the update functions is
    // recomputed before its text is read.
    if ((refresh && !fillPeqGraph(&graph, record)) || !graph.calculate())
        return false;
    const QString itemName = record.value(QStringLiteral("itemName")).toString();
    if ((all || itemName.contains(lineBase))
        && !appendLineItem(values, items, record, graph, lineBase))
        return false;
    const int x = recordInt(record, "xPos");
    for (int band = 0; band < graph.bandCount(); ++band) {
        const QString name = pointName(pointBase, x, band);
        if (!all && !itemName.contains(name))
            continue;
        QString text;
        bool shown = true;
        int lock = 0;
        if (!graph.getControlPointText(text, shown, lock, band))
            return false;
        QVariantMap item = record;
        item.insert(QStringLiteral("itemName"), name);
        item.insert(QStringLiteral("enable"), 1);
        item.insert(QStringLiteral("visible"), shown ? 1 : 0);
        item.insert(QStringLiteral("lock"), lock);
        values.append(text);
        items.append(item);
    }
    return true;
}

// Only the PEQ and input-section component names have graphs in m_peqGraphs. Each name chooses the
// base names its line and control-point items are given.
bool Abstractor::renderPeqGraphItems(QStringList &values, QList<QVariantMap> &items,
    const QVariantMap &record, bool all, bool refresh)
{
    const QString cptName = record.value(QStringLiteral("cptName")).toString();
    if (cptName != peqName && cptName != inputSectionName)
        return false;
    PeqGraph *graph = channelGraph(m_peqGraphs, record);
    if (!graph)
        return false;
    if (cptName == peqName)
        return renderEqualiserItems(values, items, record, *graph,
            QStringLiteral("PEQ_PEQ_GraphLine"), QStringLiteral("PEQ_PEQ_GraphCtrlPoint"), all,
            refresh);
    return renderEqualiserItems(values, items, record, *graph,
        QStringLiteral("PreInputSection_HPF_GraphLine"),
        QStringLiteral("PreInputSection_HPF_GraphCtrlPoint"), all, refresh);
}

bool Abstractor::renderSpkProcPeqLevelItems(QStringList &values, QList<QVariantMap> &items,
    const QVariantMap &record, bool all, bool refresh)
{
    PeqGraph *graph = channelGraph(m_spkProcPeqLevelGraphs, record);
    return graph
        && renderEqualiserItems(values, items, record, *graph,
            QStringLiteral("SpeakerProcessor_PEQ_Level_GraphLine"),
            QStringLiteral("SpeakerProcessor_PEQ_Level_GraphCtrlPoint"), all, refresh);
}

// The phase curve has no control points, so only its line item is produced. Its control points are
// handled through the level graph.
bool Abstractor::renderSpkProcPeqPhaseItem(
    QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh)
{
    PeqPhaseGraph *graph = channelGraph(m_spkProcPeqPhaseGraphs, record);
    if (!graph || (refresh && !fillPeqGraph(graph, record)) || !graph->calculate())
        return false;
    return appendLineItem(
        values, items, record, *graph, QStringLiteral("SpeakerProcessor_PEQ_Phase_GraphLine"));
}

// Converts a control point's text into parameter writes. The current frequency, and for equalisers
// the current gain, are read together with their types. The graph turns the text into new values,
// and a write is appended only for a value that differs from what was read. Speaker processor
// points are converted by the level graph.
bool Abstractor::controlPointToPrms(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    const QString cptName = item.value(QStringLiteral("cptName")).toString();
    PeqGraph *graph = nullptr;
    if (cptName == peqName || cptName == inputSectionName)
        graph = channelGraph(m_peqGraphs, item);
    else if (cptName == spkProcName)
        graph = channelGraph(m_spkProcPeqLevelGraphs, item);
    const int band = recordInt(item, "yPos");
    if (!graph || band < 0 || band >= graph->bandCount())
        return false;

    // The input section's band has no gain, and its frequency is parameter 0 instead of parameter
    // 1, matching readHpfBand.
    const bool hasGain = cptName != inputSectionName;
    QVariantMap freqReply;
    QVariantMap gainReply;
    if (!readGraphPrm(freqReply, item, band, hasGain ? 1 : 0, prmRead::valueAndType)
        || (hasGain && !readGraphPrm(gainReply, item, band, 2, prmRead::valueAndType)))
        return false;
    const float freq = freqReply.value(QStringLiteral("val")).toFloat();
    const qint16 gain = hasGain ? qint16(gainReply.value(QStringLiteral("val")).toInt()) : 0;

    float newFreq = freq;
    qint16 newGain = gain;
    if (!graph->convertControlPoint(newFreq, newGain, text, band))
        return false;
    // The address is the item's with the parameter's number and type.
    const auto append = [&](const QVariantMap &reply, const QVariant &value) {
        QVariantMap address = item;
        address.insert(QStringLiteral("prmNo"), reply.value(QStringLiteral("prmNo")));
        address.insert(QStringLiteral("type"), reply.value(QStringLiteral("type")));
        values.append({{QStringLiteral("value"), value}});
        addresses.append(address);
    };
    // If the conversion leaves the gain as it was read, only the frequency write is appended. If
    // neither value changed, the result is true with nothing appended.
    if (newFreq != freq)
        append(freqReply, QVariant(newFreq));
    if (hasGain && newGain != gain)
        append(gainReply, QVariant(int(newGain)));
    return true;
}
