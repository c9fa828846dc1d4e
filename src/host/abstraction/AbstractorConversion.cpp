/*
 * Converts between a parameter's stored value and the editor's 0-to-1 position text in both
 * directions, and applies signed step counts typed in the editor. Each public entry picks its
 * conversion from the item's abstraction type: levels go through table indices, frequencies
 * through curve points, and the rest linearly by min, max and the parameter's step. Results come
 * back as one-entry lists that replace whatever the caller passed: either a position text with the
 * item, or a value map with the item as its address. The reverse flag mirrors positions and
 * negates step counts, and positions outside 0 to 1 are refused both ways.
 */
#include "Abstractor.h"

#include "abstractionTypes.h"
#include "mapGetters.h"
#include "parameterCodes.h"
#include "stringHelpers.h"
#include "valueCurves.h"

#include <cmath>
#include <limits>

namespace {

abstractionType abstractionOf(const QVariantMap &item)
{
    qint32 type = 0;
    // If getMapInt leaves type untouched, the item counts as abstraction type 0.
    getMapInt(type, item, "abstType");
    return abstractionType(type);
}

bool isReversed(const QVariantMap &item)
{
    quint32 flags = 0;
    getMapUInt(flags, item, "flags");
    return flags & Abstractor::reverseFlag;
}

bool readLimits(float &min, float &max, const QVariantMap &item)
{
    // Both limits must be present and finite; their order is not checked here, and each caller
    // checks it through its step count or curve range.
    return getMapFloat(min, item, "min") && getMapFloat(max, item, "max") && std::isfinite(min)
        && std::isfinite(max);
}

bool readLevelLimits(int &min, int &max, const QVariantMap &item)
{
    return getMapInt(min, item, "min") && getMapInt(max, item, "max");
}

// A finite level in hundredths of a dB as an integer; levels beyond the
// integer range lie far beyond the tables and stay at their ends.
int truncatedLevel(float value)
{
    // The bound is taken in double because converting an out-of-range float straight to int is
    // undefined; for example 1e12 becomes the int maximum and -3.7 becomes -3, since trunc rounds
    // toward zero.
    return int(qBound(double(std::numeric_limits<int>::min()), std::trunc(double(value)),
        double(std::numeric_limits<int>::max())));
}

// A step the memory does not give, or one that is 0 or not finite, lays out no range.
bool isUsableStep(float step)
{
    return step != 0.0f && std::isfinite(step);
}

// The curve points of the item's limits, lo not above hi.
bool curveRange(int &lo, int &hi, float min, float max)
{
    return frequencyToCurvePoint(hi, max) == resultCode::ok
        && frequencyToCurvePoint(lo, min) == resultCode::ok && hi >= lo;
}

// A position from the editor: a number from 0 to 1, seen from the low end.
// A text that is no number is refused rather than read as 0, so a mistyped
// value changes nothing; the comparison is written so that nan fails too.
bool readPosition(double &v, const QString &text, const QVariantMap &item)
{
    bool ok = false;
    v = text.toDouble(&ok);
    // For example "0.25" on a reversed item becomes 0.75 measured from the low end.
    if (!ok || !(v >= 0.0 && v <= 1.0))
        return false;
    if (isReversed(item))
        v = 1.0 - v;
    return true;
}

// A signed number of steps, upwards for the parameter. Kept in 64 bits so
// that turning round and adding to a position cannot overflow.
bool readSteps(qint64 &s, const QString &text, const QVariantMap &item)
{
    bool ok = false;
    const int steps = text.toInt(&ok);
    if (!ok)
        return false;
    // For example "-3" on a reversed item becomes +3; a text that overflows int fails toInt and is
    // refused.
    s = isReversed(item) ? -qint64(steps) : qint64(steps);
    return true;
}

qint64 movedIndex(qint64 from, qint64 steps, int bottom, int top)
{
    // The sum is formed in 64 bits before the bound, e.g. from 10 with steps -25 and bottom 0 the
    // result stays at 0.
    return qBound(qint64(bottom), from + steps, qint64(top));
}

bool appendPosition(
    QStringList &valueTexts, QList<QVariantMap> &items, float p, const QVariantMap &item)
{
    // Written as a negated range test so that nan is refused too.
    if (!(p >= 0.0f && p <= 1.0f))
        return false;
    // Turns the low-end position back into the editor's orientation, the reverse of readPosition.
    if (isReversed(item))
        p = 1.0f - p;
    // Both lists are emptied first, so the caller gets exactly one text and one item whatever they
    // held before.
    valueTexts.clear();
    items.clear();
    valueTexts.append(Abstractor::positionText(p));
    items.append(item);
    return true;
}

bool appendValue(QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariant &value,
    const QVariantMap &item)
{
    values.clear();
    addresses.clear();
    values.append({{QStringLiteral("value"), value}});
    addresses.append(item);
    return true;
}

bool appendFloat(
    QList<QVariantMap> &values, QList<QVariantMap> &addresses, float value, const QVariantMap &item)
{
    // A non-finite value is refused before anything is appended, so the caller's lists keep what
    // they held.
    return std::isfinite(value) && appendValue(values, addresses, QVariant(value), item);
}

bool appendInt(
    QList<QVariantMap> &values, QList<QVariantMap> &addresses, int value, const QVariantMap &item)
{
    return appendValue(values, addresses, QVariant(qint32(value)), item);
}

} // namespace

QString Abstractor::positionText(float position)
{
    return sixDigitText(double(position));
}

bool Abstractor::readPrmStep(float &step, const QVariantMap &item)
{
    // Always returns true; a missing step leaves 0, which the callers turn away through
    // isUsableStep.
    step = 0;
    getMapFloat(step, readPrm(item, prmRead::step), "step");
    return true;
}

bool Abstractor::toEditorValue(
    QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &item)
{
    qint32 type = 0;
    // Text parameters have no range, so the editor gets position 0 with the item, whatever the
    // abstraction type.
    if (getMapInt(type, item, "type") && prmType(type) == prmType::text) {
        valueTexts = QStringList{QStringLiteral("0")};
        items = QList<QVariantMap>{item};
        return true;
    }
    switch (abstractionOf(item)) {
    case abstractionType::level:
        return levelToPosition(valueTexts, items, value, item);
    case abstractionType::frequency:
        return frequencyToPosition(valueTexts, items, value, item);
    // Delay and every other type not listed above are placed linearly.
    default:
        return linearToPosition(valueTexts, items, value, item);
    }
}

bool Abstractor::linearToPosition(
    QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &item)
{
    float min = 0;
    float max = 0;
    float step = 0;
    if (!readLimits(min, max, item) || !readPrmStep(step, item) || !isUsableStep(step))
        return false;
    // n is the count of positions: min 0, max 10, step 0.5 gives n = 21, and a value of 2.5 is k =
    // 5, so p = 5 / 20 = 0.25; n below 1 means the limits are in the wrong order for the step's
    // sign.
    const float n = (max - min) / step + 1.0f;
    if (n < 1.0f)
        return false;
    float p = 0;
    // A single position has no span to divide by and shows as 0.
    if (n != 1.0f) {
        const float k = (value - min) / step;
        p = k / (n - 1.0f);
    }
    return appendPosition(valueTexts, items, p, item);
}

bool Abstractor::levelToPosition(
    QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &item)
{
    int min = 0;
    int max = 0;
    int top = 0;
    if (!readLevelLimits(min, max, item) || !std::isfinite(value))
        return false;
    // top is the table index of the maximum; a level's index divided by it gives the position,
    // e.g. index 30 of top 120 gives 0.25.
    levelToTableIndex(top, max, min, max);
    int i = 0;
    levelToTableIndex(i, truncatedLevel(value), min, max);
    // The range starts at the table's "off" entry whatever the minimum.
    const float p = top == 0 ? 0.0f : float(i) / float(top);
    return appendPosition(valueTexts, items, p, item);
}

bool Abstractor::frequencyToPosition(
    QStringList &valueTexts, QList<QVariantMap> &items, float value, const QVariantMap &item)
{
    float min = 0;
    float max = 0;
    int lo = 0;
    int hi = 0;
    int i = 0;
    // A value whose curve point lies outside the item's own range is refused rather than held to
    // an end.
    if (!readLimits(min, max, item) || !curveRange(lo, hi, min, max)
        || frequencyToCurvePoint(i, value) != resultCode::ok || i < lo || i > hi)
        return false;
    // For example lo 10, hi 50 and a value at point 20 give (20 - 10) / 40 = 0.25.
    const float p = hi == lo ? 0.0f : float(i - lo) / float(hi - lo);
    return appendPosition(valueTexts, items, p, item);
}

bool Abstractor::fromEditorValue(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    switch (abstractionOf(item)) {
    case abstractionType::level:
        return positionToLevel(values, addresses, text, item);
    case abstractionType::frequency:
        return positionToFrequency(values, addresses, text, item);
    // Control points are not a position and go to their own conversion.
    case abstractionType::peqControlPoints:
    case abstractionType::spkProcPeqControlPoints:
        return controlPointToPrms(values, addresses, text, item);
    default:
        return positionToLinear(values, addresses, text, item);
    }
}

bool Abstractor::positionToLinear(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    double v = 0;
    float min = 0;
    float max = 0;
    float step = 0;
    if (!readPosition(v, text, item) || !readLimits(min, max, item) || !readPrmStep(step, item)
        || !isUsableStep(step))
        return false;
    const float n = (max - min) / step + 1.0f;
    if (n < 1.0f)
        return false;
    float newValue = min;
    if (n > 1.0f) {
        // The position is rounded to the nearest step: with n = 21 and v = 0.26, scaled is 5.2, k
        // is 5, and the value becomes min + 2.5 for a step of 0.5.
        const float scaled = float(double(n - 1.0f) * v);
        const float k = std::trunc(scaled + 0.5f);
        newValue = min + k * step;
    }
    return appendFloat(values, addresses, newValue, item);
}

bool Abstractor::positionToLevel(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    double v = 0;
    int min = 0;
    int max = 0;
    int top = 0;
    if (!readPosition(v, text, item) || !readLevelLimits(min, max, item))
        return false;
    levelToTableIndex(top, max, min, max);
    // With top 0 the whole range is one index and the minimum is written; otherwise v is rounded
    // to the nearest index, e.g. top 120 and v 0.25 give index 30.
    int newLevel = min;
    if (top > 0)
        tableIndexToLevel(newLevel, int(top * v + 0.5), min, max);
    return appendInt(values, addresses, newLevel, item);
}

bool Abstractor::positionToFrequency(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    double v = 0;
    float min = 0;
    float max = 0;
    int lo = 0;
    int hi = 0;
    if (!readPosition(v, text, item) || !readLimits(min, max, item)
        || !curveRange(lo, hi, min, max))
        return false;
    // With a single curve point the minimum is written; otherwise v picks the nearest point
    // counted from lo.
    float newHz = min;
    if (hi > lo)
        curvePointToFrequency(newHz, int((hi - lo) * v + 0.5) + lo);
    return appendFloat(values, addresses, newHz, item);
}

bool Abstractor::stepEditorValue(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    switch (abstractionOf(item)) {
    case abstractionType::level:
        return stepLevel(values, addresses, text, item);
    case abstractionType::frequency:
        return stepFrequency(values, addresses, text, item);
    // Delay steps count in the element's own unit and are handled apart from the linear case.
    case abstractionType::delay:
    case abstractionType::subDelayTime:
        return stepDelay(values, addresses, text, item);
    default:
        return stepLinear(values, addresses, text, item);
    }
}

bool Abstractor::stepLinear(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    qint64 s = 0;
    float min = 0;
    float max = 0;
    if (!readSteps(s, text, item) || !readLimits(min, max, item))
        return false;
    // The current value and the step are read fresh from the memory rather than taken from the
    // item.
    const QVariantMap prm = readPrm(item, prmRead::valueAndStep);
    float current = 0;
    float step = 0;
    getMapFloat(step, prm, "step");
    if (!getMapFloat(current, prm, "val") || !std::isfinite(current) || !std::isfinite(step))
        return false;
    // For example current 3, step 0.5 and s -10 give -2, which is then held to the minimum; if min
    // lies above max, the minimum wins, as it is applied last.
    float newValue = float(s) * step + current;
    if (max < newValue)
        newValue = max;
    if (min > newValue)
        newValue = min;
    return appendFloat(values, addresses, newValue, item);
}

bool Abstractor::stepLevel(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    qint64 s = 0;
    int min = 0;
    int max = 0;
    if (!readSteps(s, text, item) || !readLevelLimits(min, max, item))
        return false;
    int current = 0;
    // The current level must come back as an integer, or nothing is written.
    if (!getMapInt(current, readPrm(item, prmRead::valueAndType), "val"))
        return false;
    int i = 0;
    int top = 0;
    int bottom = 0;
    // The level moves by table index, held between the indices of min and max, then turns back
    // into a level; e.g. index 40 with s +5 and top 42 gives 42, the maximum's level.
    levelToTableIndex(i, current, min, max);
    levelToTableIndex(top, max, min, max);
    levelToTableIndex(bottom, min, min, max);
    int newLevel = 0;
    tableIndexToLevel(newLevel, int(movedIndex(i, s, bottom, top)), min, max);
    return appendInt(values, addresses, newLevel, item);
}

bool Abstractor::stepFrequency(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &text, const QVariantMap &item)
{
    qint64 s = 0;
    float min = 0;
    float max = 0;
    int lo = 0;
    int hi = 0;
    if (!readSteps(s, text, item) || !readLimits(min, max, item) || !curveRange(lo, hi, min, max))
        return false;
    float current = 0;
    if (!getMapFloat(current, readPrm(item, prmRead::valueAndType), "val")
        || !std::isfinite(current))
        return false;
    // A current value below the curve starts from point 0.
    int point = 0;
    frequencyToCurvePoint(point, current);
    float newHz = 0;
    // The moved point is held between the curve points of the limits, so even a start below lo
    // ends within the range.
    curvePointToFrequency(newHz, int(movedIndex(point, s, lo, hi)));
    return appendFloat(values, addresses, newHz, item);
}
