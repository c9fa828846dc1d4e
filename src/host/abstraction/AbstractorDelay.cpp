// Delay items: the time of a delay element, which the memory holds in
// microseconds, typed, stepped and shown in the unit the element keeps next
// to it.

#include "Abstractor.h"

#include "delayUnits.h"
#include "mapGetters.h"
#include "parameterCodes.h"
#include "valueCurves.h"

#include <limits>

namespace {

constexpr int delayTimePrmNo = 1;
constexpr int delayUnitPrmNo = 2;
constexpr int delayTextSize = 100;

QVariantMap withPrmNo(const QVariantMap &item, int prmNo)
{
    QVariantMap copy = item;
    copy.insert(QStringLiteral("prmNo"), prmNo);
    return copy;
}

// The delay time's range as the unsigned numbers the memory stores.
struct delayRange
{
    quint32 min;
    quint32 max;
};

bool makeRange(delayRange &range, int min, int max)
{
    range = {quint32(min), quint32(max)};
    return range.min <= range.max;
}

// The microseconds of a display integer kept within the time's range. The
// display integer is first held to the one of the maximum, so the conversion
// cannot run past 32 bits; that one may itself convert to a little above the
// maximum, hence the second limit.
bool limitedMicroseconds(
    quint32 &time, unsigned unit, qint64 display, float constant, const delayRange &range)
{
    int top = 0;
    if (microsecondsToUnits(unit, range.max, constant, top) != 0)
        return false;
    const qint64 held = qBound(qint64(0), display, qint64(quint32(top)));
    int converted = 0;
    if (unitsToMicroseconds(unit, quint32(held), constant, converted) != 0)
        return false;
    time = qBound(range.min, quint32(converted), range.max);
    return true;
}

// What every delay operation reads first: the element's unit with its
// constant, and the time with its limits.
struct delayState
{
    qint16 unit = 0;
    float constant = 0;
    int time = 0;
    int max = 0;
    int min = 0;
};

bool readDelayState(delayState &state, Abstractor &abstractor, const QVariantMap &item,
    bool forceUnit)
{
    return abstractor.readDelayUnit(state.unit, item, forceUnit)
        && delayUnitConstant(state.constant, unsigned(state.unit)) == 0
        && abstractor.readDelayTime(state.time, state.max, state.min, item);
}

} // namespace

bool Abstractor::readDelayUnit(qint16 &unit, const QVariantMap &item, bool force)
{
    if (!force
        && item.value(QStringLiteral("itemName"))
               .toString()
               .contains(QStringLiteral("Delay_DelayTime"))) {
        unit = 0;
        return true;
    }
    return getMapShort(
        unit, readPrm(withPrmNo(item, delayUnitPrmNo), prmRead::valueAndType), "val");
}

bool Abstractor::readDelayTime(int &time, int &max, int &min, const QVariantMap &item)
{
    const QVariantMap reply = readPrm(withPrmNo(item, delayTimePrmNo), prmRead::valueAndLimits);
    int t = 0;
    int hi = 0;
    int lo = 0;
    if (!getMapInt(t, reply, "val") || !getMapInt(hi, reply, "max") || !getMapInt(lo, reply, "min"))
        return false;
    time = t;
    max = hi;
    min = lo;
    return true;
}

bool Abstractor::delayTextToMicroseconds(float &time, const QVariantMap &item, QString text)
{
    delayState state;
    double factor = 0;
    delayRange range{};
    double number = 0;
    if (!readDelayState(state, *this, item, false)
        || delayUnitFactor(factor, unsigned(state.unit)) != 0
        || !makeRange(range, state.min, state.max) || !leadingNumber(number, text, false))
        return false;
    // A number beyond what 32 bits of display steps hold is refused rather
    // than wrapped round to some small delay.
    const double display = factor * number + 0.5;
    if (!(display < double(std::numeric_limits<quint32>::max()) + 1.0))
        return false;
    quint32 us = 0;
    if (!limitedMicroseconds(us, unsigned(state.unit), qint64(display), state.constant, range))
        return false;
    time = float(us);
    return true;
}

bool Abstractor::stepDelay(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    delayState state;
    delayRange range{};
    int current = 0;
    if (!readDelayState(state, *this, item, false) || !makeRange(range, state.min, state.max)
        || microsecondsToUnits(unsigned(state.unit), quint32(state.time), state.constant, current)
            != 0)
        return false;
    // Steps count in the unit regardless of the item's reverse flag; a text
    // that is no integer moves nothing.
    const qint64 steps = text.toInt();
    quint32 us = 0;
    if (!limitedMicroseconds(
            us, unsigned(state.unit), qint64(current) + steps, state.constant, range))
        return false;
    values.clear();
    addresses.clear();
    values.append({{QStringLiteral("value"), us}});
    addresses.append(item);
    return true;
}

bool Abstractor::delaySubPrmItem(
    QStringList &valueTexts, QList<QVariantMap> &items, const QVariantMap &item)
{
    delayState state;
    if (!readDelayState(state, *this, item, true))
        return false;
    QVariantMap p = item;
    p.insert(QStringLiteral("max"), state.max);
    p.insert(QStringLiteral("min"), state.min);
    QStringList positionTexts;
    QList<QVariantMap> positionItems;
    if (!toEditorValue(positionTexts, positionItems, float(quint32(state.time)), p))
        return false;
    short enable = 0;
    short visible = 0;
    short lock = 0;
    flagsToVisibility(enable, visible, p);
    exbitToLock(lock, p);
    int display = 0;
    char text[delayTextSize];
    if (microsecondsToUnits(unsigned(state.unit), quint32(state.time), state.constant, display)
            != 0
        || delayUnitText(unsigned(state.unit), quint32(display), text, delayTextSize) != 0)
        return false;

    p.insert(QStringLiteral("itemName"),
        QStringLiteral("%1_Delay_SubDelayTime_%2_%3")
            .arg(item.value(QStringLiteral("cptName")).toString(),
                QString::number(item.value(QStringLiteral("xPos")).toInt()),
                QString::number(item.value(QStringLiteral("yPos")).toInt())));
    p.insert(QStringLiteral("str"), QString::fromLatin1(text));
    p.insert(QStringLiteral("enable"), int(enable));
    p.insert(QStringLiteral("visible"), int(visible));
    p.insert(QStringLiteral("lock"), int(lock));
    valueTexts.append(positionTexts.first());
    items.append(p);
    return true;
}
