#pragma once

#include "AbstractorTables.h"
#include "CompressorGraph.h"
#include "CrossOverPhaseGraph.h"
#include "DelayPhaseGraph.h"
#include "GateGraph.h"
#include "PeqPhaseGraph.h"
#include "requestCodes.h"
#include "xmlHelpers.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <memory>

// Maps the editor's named view items to parameter-memory addresses. It reads
// the parameter memory only through its four signals, which the host link
// answers inside the emitting call, so the out-arguments are filled when an
// emission returns.
//
// The view-item tables are read once by load(); componentNames then follows
// the input/output units that come and go.
//
// The editor sees a plain view item as a position from 0 to 1, 0 at the low
// end of the parameter's range; an item whose "flags" has reverseFlag shows
// 1 - p instead. How the range is laid out over the position follows the
// item's "abstType": 1 level table, 2 frequency curve, anything else linear
// in the parameter's own step. Each conversion clears both of its output
// lists and appends one pair; a failing one leaves them untouched.
class Abstractor : public QObject
{
    Q_OBJECT
public:
    static constexpr quint32 reverseFlag = 0x400000;

    explicit Abstractor(QObject *parent = nullptr);
    // Destroys the graphs, map by map, before the other members.
    ~Abstractor() override;

    // Keeps the model name, reads its tables from the external-file folder and
    // rebuilds componentNames. Always true: missing tables leave items unknown.
    bool load(const QString &devModel, const QString &extFileDir);

    const GetTable &getTable() const { return m_getTable; }
    const SetTable &setTable() const { return m_setTable; }
    const MeterTable &meterTable() const { return m_meterTable; }
    const ComponentNameTable &componentNames() const { return m_componentNames; }

    // componentNames anew from every memory's components ("cmd_Mem", then
    // "cmd_Cpt" per memory); always true.
    bool rebuildComponentNames();
    // Adds or removes the names under "mem/cpt" of a unit that came or went;
    // false unless the text has exactly two "/"-separated parts.
    bool learnComponentName(const QString &memCpt);
    bool forgetComponentName(const QString &memCpt);

    // `out` becomes the record's seven address keys as integers and "flags",
    // the selection mask that tells the memory what to fill in.
    static bool makePrmRequest(QVariantMap &out, const QVariantMap &record, quint32 flags);

    // The editor's requests. A view item id is "mem/cpt/itemName"; a reply
    // item is such an id and the attributes of its message: the item's
    // "value" with, where the item has them, "string", "enable", "visible"
    // and "lock". The attributes travel as a map, never as key=value text,
    // so that every value reaches the editor as the model holds it.
    //
    // The reply items of a parameter record's one view item. `withGraphs` runs
    // the item's related functions, which may add items; `registeredOnly`
    // gives nothing for a component the editor has not registered.
    bool prmChanged(QStringList &ids, QList<attributeMap> &values, const QVariantMap &prm,
        bool withGraphs, bool registeredOnly);
    // The reply items of a read of one view item. A view-only item answers
    // under the name of the plain item of the same parameter, or fails.
    bool getPrm(QStringList &ids, QList<attributeMap> &values, const QString &id);
    // One registration or release of the component {"mem", "cpt"}. The first
    // registration makes the component's graphs and the last release removes
    // them; a registration whose graphs cannot be made is not counted.
    bool registComponent(const QVariantMap &memCpt);
    bool unregistComponent(const QVariantMap &memCpt);
    // {"mem", "cpt"} as texts from "mem/cpt"; false unless exactly two parts.
    static bool parseMemCpt(QVariantMap &out, const QString &text);
    // out: the component of the record's "mem" and "cpt" is not registered.
    bool isUnregistered(bool &out, const QVariantMap &record) const;
    // The address of a view item id; `withLimits` also reads the parameter's
    // "max", "min" and "flags" and fails when the memory gives none.
    bool viewItemToPrm(QVariantMap &item, const QString &id, bool withLimits);
    // One reply item per position, leaving out the keys an item holds as null;
    // false, appending nothing, when the lists differ in length or are empty.
    static bool makeReplyItems(QStringList &ids, QList<attributeMap> &values,
        const QStringList &valueTexts, const QList<QVariantMap> &items);

    // Get direction: a parameter value into the item's position text. A text
    // parameter (type 11) always reads "0".
    bool toEditorValue(
        QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &item);
    bool linearToPosition(
        QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &item);
    bool levelToPosition(
        QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &item);
    bool frequencyToPosition(
        QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &item);

    // Set by value: a position text into {"value": new value} and the item as
    // the address. Only a finite number from 0 to 1 is taken.
    bool fromEditorValue(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QString &text, const QVariantMap &item);
    bool positionToLinear(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QString &text, const QVariantMap &item);
    bool positionToLevel(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QString &text, const QVariantMap &item);
    bool positionToFrequency(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QString &text, const QVariantMap &item);

    // Set by step: a signed decimal number of steps from the current value,
    // stopped at the item's limits.
    bool stepEditorValue(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QString &text, const QVariantMap &item);
    bool stepLinear(QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QString &text,
        const QVariantMap &item);
    bool stepLevel(QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QString &text,
        const QVariantMap &item);
    bool stepFrequency(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QString &text, const QVariantMap &item);

    // The parameter's step as the memory gives it; 0 when it gives none.
    bool readPrmStep(float &step, const QVariantMap &item);

    // The editor's write of a view item: the request's attributes, with
    // "setPrmType" (0 position, 1 text, 2 steps, 3 default; absent 0) and
    // "value", turned into parameter writes, each the seven address keys,
    // "type" and "val". Appends nothing on failure.
    bool setPrm(QList<QVariantMap> &writes, const QString &id, const attributeMap &request);
    // Only the default may do without "value".
    static bool readSetRequest(qint16 &setType, QString &valueText, const attributeMap &request);
    // Set by text: a frequency, bandwidth or delay item converts the text into
    // its number; any other item writes the text itself as a text parameter.
    bool setFromText(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QString &valueText, const QVariantMap &item);
    // The memory's default, for items whose table row allows it.
    bool setDefault(
        QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariantMap &item);
    // False, appending nothing, when the lists differ in length.
    static bool makePrmWrites(QList<QVariantMap> &writes, const QList<QVariantMap> &values,
        const QList<QVariantMap> &addresses);
    bool readPrmLimits(float &max, float &min, int &flags, const QVariantMap &item);

    // Delay items: the element's time (parameter 1, microseconds) shown in the
    // unit of parameter 2. An item named with "Delay_DelayTime" is typed in
    // milliseconds unless `force` asks for the stored unit.
    bool readDelayUnit(qint16 &unit, const QVariantMap &item, bool force);
    bool readDelayTime(int &time, int &max, int &min, const QVariantMap &item);
    // A text beginning with an unsigned decimal number in the item's unit into
    // microseconds, limited to the time's range.
    bool delayTextToMicroseconds(float &time, const QVariantMap &item, QString text);
    // One display step of the current unit per step of the text, limited to
    // the time's range.
    bool stepDelay(QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QString &text,
        const QVariantMap &item);
    // Appends the item "<cptName>_Delay_SubDelayTime_<xPos>_<yPos>" that shows
    // the time in the stored unit.
    bool delaySubPrmItem(
        QStringList &valueTexts, QList<QVariantMap> &items, const QVariantMap &item);

    // Bandwidth items: an alias of an equaliser band's Q item whose name has
    // "PEQ_BW" where the Q item's has "PEQ_Q", and whose "str" is the
    // bandwidth in octaves of the Q index.
    static bool makeBandwidthItem(
        QVariantMap &bwItem, float q, float qMax, const QVariantMap &qItem);
    static bool bandwidthItemToQItem(QVariantMap &qItem, const QVariantMap &bwItem);
    // Appends the bandwidth item after the Q item's pair, which must be in the lists.
    bool peqBwRelatedItem(
        QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &qItem);
    // Appends the bandwidth item read through its Q parameter.
    bool bandwidthItem(
        QStringList &valueTexts, QList<QVariantMap> &items, const QVariantMap &bwItem);

    // Meter readings (12-bit codes) into positions on the item's meter scale.
    bool meterToPositions(float &valuePosition, float &peakPosition, quint16 value, quint16 peak,
        const QVariantMap &meterItem);
    // The item's "abstType"; -1 when it is no number. The loaded model's
    // output meter component always takes the finest scale.
    bool meterScaleType(int &scale, const QVariantMap &meterItem) const;
    // `scale` holds `count` increasing codes, entry i the lowest code at which
    // the meter stands at position i; `reverse` 1 turns the scale round.
    static bool meterScalePosition(
        float &position, const int *scale, int count, quint16 code, qint16 reverse);

    // The editor's text of a position: at most six significant digits in the
    // shortest form (%g), whatever the value's own text conversion would give.
    static QString positionText(float position);

    // Meter items. Only the meters of registered components are reported, and
    // only while the device is online; a reply item's attributes are
    // "enable", "peak" and "value".
    //
    // One meter reply item: its id (mem/cpt/itemName) and its positions as
    // the editor's texts; "enable" is always 1.
    struct meterReading
    {
        QString id;
        QString value;
        QString peak;
    };
    // The reply item of one meter record ("mem", "cpt", "meterIndex",
    // "meterVal", "meterPeak"), its codes each kept to their low 16 bits.
    // False while not online, and for a component that is not registered or
    // has no name, a meter without a row, or a row whose scale is unknown.
    bool meterChanged(meterReading &out, const QVariantMap &meter);
    // Keeps the status; leaving the online state (any status but 2) gives a
    // zero reply item for every meter item of every registered component
    // with a name. Always true.
    bool statusChanged(QStringList &ids, QList<attributeMap> &values, int status);
    static bool makeMeterReplyItem(QString &id, attributeMap &value, float valuePosition,
        float peakPosition, const QVariantMap &item);

    // Related parameters: switches that follow a written item, appended to
    // its value and address records. The item's "relatePrm" names them by
    // token ("SpkProcOnOff", "InPairOnOff", "OutPairOnOff"); inputs go before
    // outputs. Every follower takes the first value record's "value" as an
    // integer (an alternative processor 1 - value); false only when there is
    // no value record or a pair side other than 0 (input) or 1 (output).
    bool addRelatedPrms(
        QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariantMap &item);
    bool spkProcOnOffPrms(
        QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariantMap &item);
    // Each target row's element is looked up by name among the component's
    // elements; a component without it, or a row at a negative position,
    // adds nothing.
    bool pairOnOffPrms(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QVariantMap &item, int side);
    static bool spkProcPartners(QList<int> &cpts, const QVariantMap &item);
    static bool spkProcAlternatives(QList<int> &cpts, const QVariantMap &item);
    static bool inPairTargets(QList<int> &cpts, QList<int> &xPos, QList<int> &yPos,
        QStringList &elementNames, const QVariantMap &item);
    static bool outPairTargets(QList<int> &cpts, QList<int> &xPos, QList<int> &yPos,
        QStringList &elementNames, const QVariantMap &item);

    // Equaliser graphs, one per channel under "mem/cpt/x": the PEQ and the
    // input high-pass curves, and the speaker processor's PEQ as level and
    // phase curves. The related functions update them from one changed
    // parameter without reading the memory; a composite read refills them.
    static bool makeGraphKey(QString &key, unsigned mem, unsigned cpt, unsigned x);
    // Creates (or, with `remove`, destroys) the graphs of every channel of the
    // component's first "PEQ" or "HPF" element; false without that element or
    // when a fill fails. A removal drops every graph of the component.
    bool createPeqGraphs(int mem, int cpt, bool remove);
    bool createSpkProcPeqGraphs(int mem, int cpt, bool remove);
    // The channel's bands, enable and visible from the memory, by the
    // record's "cptName"; a reply without "val" fails.
    bool fillPeqGraph(PeqGraph *graph, const QVariantMap &record);
    bool updatePeqGraph(bool &changed, const QVariantMap &record, float value);
    bool updateSpkProcPeqLevelGraph(bool &changed, const QVariantMap &record, float value);
    bool updateSpkProcPeqPhaseGraph(bool &changed, const QVariantMap &record, float value);
    // The line, then the control points in band order: all of them, or those
    // whose name the record's "itemName" contains. `refresh` refills first.
    bool renderPeqGraphItems(QStringList &values, QList<QVariantMap> &items,
        const QVariantMap &record, bool all, bool refresh);
    bool renderSpkProcPeqLevelItems(QStringList &values, QList<QVariantMap> &items,
        const QVariantMap &record, bool all, bool refresh);
    bool renderSpkProcPeqPhaseItem(
        QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh);
    // Dynamics graphs, one per channel of the component's first "Dyn"
    // element under "mem/cpt/x"; the gate's mode follows the record's
    // "cptName" ("Gate" or "Ducking") at each fill.
    bool createCompressorGraphs(int mem, int cpt, bool remove);
    bool createGateGraphs(int mem, int cpt, bool remove);
    bool fillCompressorGraph(CompressorGraph *graph, const QVariantMap &record);
    bool fillGateGraph(GateGraph *graph, const QVariantMap &record);
    bool updateCompressorGraph(bool &changed, const QVariantMap &record, float value);
    bool updateGateGraph(bool &changed, const QVariantMap &record, float value);
    bool renderCompressorItem(
        QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh);
    bool renderGateItem(
        QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh);

    // Speaker processor way graphs, one each per component under "mem/cpt":
    // the crossover's level and phase from the first "Band" element and the
    // delay's phase from the first "Delay" element, of 1 to 6 ways.
    bool createCrossOverGraphs(int mem, int cpt, bool remove);
    bool createDelayPhaseGraphs(int mem, int cpt, bool remove);
    bool fillCrossOverGraph(CrossOverGraph *graph, const QVariantMap &record, int ways);
    bool fillDelayPhaseGraph(DelayPhaseGraph *graph, const QVariantMap &record, int ways);
    bool updateCrossOverGraph(bool &changed, const QVariantMap &record, float value);
    bool updateCrossOverPhaseGraph(bool &changed, const QVariantMap &record, float value);
    bool updateDelayPhaseGraph(bool &changed, const QVariantMap &record, float value);
    // The line of the record's way ("xPos").
    bool renderCrossOverLevelItem(
        QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh);
    bool renderCrossOverPhaseItem(
        QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh);
    bool renderDelayPhaseItem(
        QStringList &values, QList<QVariantMap> &items, const QVariantMap &record, bool refresh);

    // A dragged control point "x:y" into its band's frequency and gain
    // writes, each only when it changes; the current values are read first.
    bool controlPointToPrms(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
        const QString &text, const QVariantMap &item);

signals:
    void signalGetMemApiPrmData(QVariantMap &map);
    void signalGetMemApiElmData(QList<QVariantMap> &list, const QVariantMap &key);
    void signalGetMemApiCptData(QList<QVariantMap> &list, const QVariantMap &key);
    void signalGetMemApiMemData(QList<QVariantMap> &list);

private:
    // The memory's answer to a request for the item's parameter with `mask`.
    QVariantMap readPrm(const QVariantMap &item, quint32 mask);

    bool prmToViewItem(float &value, QVariantMap &item, const QVariantMap &prm);
    bool componentName(QString &out, unsigned mem, unsigned cpt) const;
    void rememberComponentName(unsigned mem, const QVariantMap &component);
    static bool findGetRow(
        QStringList &out, const QVariantMap &prm, const QString &cptName, const GetTable &table);
    static bool findSetRow(QStringList &out, const QString &itemName, const SetTable &table);
    // "INFINITY" becomes the infinity sign, then blanks go, then the unit follows.
    static bool toDisplayText(
        QString &out, const QString &in, bool spaceErase, const QString &unit, bool addUnit);
    // The editor's text: upper or lower case as the row asks, then the
    // infinity sign becomes "INFINITY".
    static bool fromDisplayText(
        QString &out, const QString &in, bool capitalLetter, bool smallLetter);
    static bool flagsToVisibility(short &enable, short &visible, const QVariantMap &prm);
    static bool exbitToLock(short &lock, const QVariantMap &prm);
    static bool splitItemId(QStringList &out, const QString &text);
    // A map's "mem" and "cpt" as numbers and as their key; false unless both
    // are numbers from 0.
    static bool readMemCpt(QString &key, int &mem, int &cpt, const QVariantMap &memCpt);

    // Graph items: the related functions run after a parameter change, the
    // composite items read by their abstraction type, and the graphs of a
    // registered component.
    bool execRelateFunc(
        QStringList &values, QList<QVariantMap> &items, float value, QVariantMap &record);
    bool getCompositeItem(QStringList &ids, QList<attributeMap> &values, const QVariantMap &record);
    bool createGraphs(int mem, int cpt);
    bool removeGraphs(int mem, int cpt);
    bool runGraphFamilies(int mem, int cpt, bool remove);
    bool runRelatedFunction(int function, QStringList &values, QList<QVariantMap> &items,
        float value, const QVariantMap &record);

    struct peqLayout;
    static const peqLayout peqBands;
    static const peqLayout spkProcBands;
    using PeqGraphMap = std::map<QString, std::unique_ptr<PeqGraph>>;
    using PeqPhaseGraphMap = std::map<QString, std::unique_ptr<PeqPhaseGraph>>;
    // The first element of the record's component named one of `names`, its
    // number put into the record; false without one.
    bool findGraphElement(QVariantMap &element, QVariantMap &record, const QStringList &names);
    // The reply to a graph read of the record at (yPos, prmNo); false without "val".
    bool readGraphPrm(QVariantMap &reply, QVariantMap record, int yPos, int prmNo, quint32 mask);
    bool readEqualiserBands(
        QList<QVariantMap> &bands, int &enable, const QVariantMap &record, const peqLayout &layout);
    bool readHpfBand(QList<QVariantMap> &bands, int &visible, const QVariantMap &record);
    static bool updateEqualiserBand(bool &changed, PeqGraph &graph, const QVariantMap &record,
        float value, const peqLayout &layout);
    static bool updateHpfBand(
        bool &changed, PeqGraph &graph, const QVariantMap &record, float value);
    bool renderEqualiserItems(QStringList &values, QList<QVariantMap> &items,
        const QVariantMap &record, PeqGraph &graph, const QString &lineBase,
        const QString &pointBase, bool all, bool refresh);
    static bool appendLineItem(QStringList &values, QList<QVariantMap> &items,
        const QVariantMap &record, BaseGraph &graph, const QString &lineBase);
    // The line of the record's way, its curve summed first.
    static bool appendWayLineItem(QStringList &values, QList<QVariantMap> &items,
        const QVariantMap &record, WayGraph &graph, const QString &lineBase);
    // The first element named `name` of the record's component with its x
    // count; false without one.
    bool findFamilyElement(int &count, QVariantMap &record, const QString &name);
    // The input's reply, its "val" cut to an integer.
    bool readWholeInput(
        int &value, QVariantMap &reply, const QVariantMap &record, int prmNo, quint32 mask);

    // A meter point of a registered component, resolved once: the part of
    // its reply item that does not change from reading to reading.
    struct meterPoint
    {
        QString id;
        int scale = -1;
        qint16 reverse = 0;
    };
    struct meterPointKey
    {
        quint32 mem = 0;
        quint32 cpt = 0;
        quint32 meterIndex = 0;
        bool operator==(const meterPointKey &other) const
        {
            return mem == other.mem && cpt == other.cpt && meterIndex == other.meterIndex;
        }
        friend size_t qHash(const meterPointKey &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.mem, key.cpt, key.meterIndex);
        }
    };
    // The record's meter point, from the points already resolved when its
    // address is plain numbers; false where meterChanged is false.
    bool meterPointOf(meterPoint &out, const QVariantMap &meter);
    bool resolveMeterPoint(meterPoint &out, const QVariantMap &meter) const;
    // The scale and its direction of a meter item ("cpt", "abstType",
    // "reverse"); false for a scale no table holds.
    bool meterScaleOf(int &scale, qint16 &reverse, const QVariantMap &meterItem) const;
    // Entry i of `scale` at or below which the code stands; see meterScalePosition.
    static int meterScaleIndex(const int *scale, int count, quint16 code, qint16 reverse);
    // The positions of a resolved point's codes as positionText writes them.
    static void meterPositionTexts(QString &valueText, QString &peakText, const meterPoint &point,
        quint16 value, quint16 peak);

    GetTable m_getTable;
    SetTable m_setTable;
    MeterTable m_meterTable;
    // Emptied whenever what a point depends on changes: the tables, the
    // component names, the registrations. An address that gives no item is
    // kept as a point without an id; past maxMeterPoints it starts afresh.
    QHash<meterPointKey, meterPoint> m_meterPoints;
    static constexpr qsizetype maxMeterPoints = 4096;
    ComponentNameTable m_componentNames;
    // "mem/cpt" -> registrations by the editor; a missing key counts as 0.
    QMap<QString, int> m_registCounts;
    // The device status last reported.
    deviceStatus m_devStatus = deviceStatus::none;
    QString m_devModel;

    PeqGraphMap m_peqGraphs;
    PeqGraphMap m_spkProcPeqLevelGraphs;
    PeqPhaseGraphMap m_spkProcPeqPhaseGraphs;
    std::map<QString, std::unique_ptr<CompressorGraph>> m_compressorGraphs;
    std::map<QString, std::unique_ptr<GateGraph>> m_gateGraphs;
    std::map<QString, std::unique_ptr<CrossOverGraph>> m_crossOverGraphs;
    std::map<QString, std::unique_ptr<CrossOverPhaseGraph>> m_crossOverPhaseGraphs;
    std::map<QString, std::unique_ptr<DelayPhaseGraph>> m_delayPhaseGraphs;
};
