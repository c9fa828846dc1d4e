/*
 * Draws the summed level response of up to eight equaliser bands. setBands keeps the records and
 * the band count, loadBands derives each Band from a record, and each band setter edits one record
 * and reruns loadBands. calculate evaluates every band at each grid point through evaluateBand,
 * storing levels in 1/512 dB. sumCurves then adds the unbypassed bands with 16-bit saturation for
 * getPoints.
 */
#include "PeqGraph.h"

#include "mapGetters.h"
#include "valueCurves.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int lastBandType = 9;
constexpr float passFilterQ = 0.7f;
// At 512 per dB the clamp to -64 .. 63 dB maps to -32768 .. 32256, inside qint16.
constexpr int levelScale = 512; // curve units per dB
constexpr float lowestLevel = -64.0f;
constexpr float highestLevel = 63.0f;
constexpr double lowestHz = 20.0;
constexpr double highestHz = 20000.0;
constexpr int gainLimit = 180; // tenths of a dB either way

enum BandType { highPass = 5, lowPass = 6, allPass1 = 7, allPass2 = 8 };

// Section kinds of band types 0 .. 9: peaking, low shelves of first and
// second order, high shelves, high-pass, low-pass, all-passes of first and
// second order, and the high shelf with f0 at the bottom of its slope.
constexpr std::array<std::uint8_t, lastBandType + 1> bandKinds{1, 8, 9, 10, 11, 3, 5, 12, 13, 14};

// loadBands forces the gain of these types to 0, and convertControlPoint leaves the gain output
// alone for them.
bool drawnWithoutGain(int type)
{
    return type == highPass || type == lowPass || type == allPass1 || type == allPass2;
}

int readInt(const QVariantMap &record, const char *key)
{
    qint32 value = 0;
    getMapInt(value, record, key);
    return value;
}

// A number of the record that must fit 32 bits; a missing key or a text that
// is no number reads as 0. False when it is not finite or does not fit.
bool readWhole(double &value, const QVariantMap &record, const char *key)
{
    value = record.value(QLatin1String(key)).toDouble();
    return std::isfinite(value) && std::fabs(value) <= double(std::numeric_limits<qint32>::max());
}

// A part of a control-point position: a finite number in single precision.
bool readFraction(float &value, const QString &text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    // The negated comparison also refuses NaN, which compares false with anything.
    if (!ok || !(std::fabs(number) <= double(std::numeric_limits<float>::max())))
        return false;
    value = float(number);
    return true;
}

bool sameInt(const QVariant &stored, const QVariant &value)
{
    return stored.toInt() == value.toInt();
}

bool sameReal(const QVariant &stored, const QVariant &value)
{
    return stored.toFloat() == value.toFloat();
}

// The stored frequency is read as a whole number of hertz.
bool sameWholeHz(const QVariant &stored, const QVariant &value)
{
    return float(stored.toInt()) == value.toFloat();
}

} // namespace

std::uint8_t sectionKindOfBandType(int type)
{
    return type >= 0 && type <= lastBandType ? bandKinds[std::size_t(type)] : bandKinds[0];
}

PeqGraph::PeqGraph(int points, int topDb, int bottomDb)
    : PeqGraph(points, GraphAxis::level(topDb, bottomDb))
{ }

PeqGraph::PeqGraph(int points, const GraphAxis &axis)
    : m_grid(points)
    , m_axis(axis)
{ }

bool PeqGraph::calculate()
{
    if (!isValid())
        return false;
    // Every band is evaluated, bypassed or not; the bypass only counts in sumCurves.
    for (int b = 0; b < m_bandCount; ++b) {
        const Band &band = m_bands[std::size_t(b)];
        calcCurve(band.q, band.freq, band.gain, band.type, b);
    }
    sumCurves(0);
    return true;
}

bool PeqGraph::calcCurve(float q, int freq, int gain, int type, int band)
{
    // The index is clamped only to pick an array; evaluateBand refuses an out-of-range band before
    // storing anything.
    auto &curve = m_curves[std::size_t(std::clamp(band, 0, maxBands - 1))];
    return evaluateBand(q, freq, gain, type, band, [&curve](int i, const FilterSection &section) {
        const float level = std::clamp(section.level, lowestLevel, highestLevel);
        // Truncation toward zero: 0.5 dB gives 256, and 0.001 dB, 0.512 units, gives 0.
        curve[std::size_t(i)] = qint16(std::trunc(level * float(levelScale)));
    });
}

bool PeqGraph::sumCurves(int /*index*/)
{
    if (!isValid())
        return false;
    for (int i = 0; i < m_grid.size(); ++i) {
        int sum = 0;
        for (int b = 0; b < m_bandCount; ++b) {
            // Saturates after each addition: two bands at +40 dB, 20480 each, give 32767 rather
            // than wrapping.
            if (isShown(b))
                sum = std::clamp(sum + m_curves[std::size_t(b)][std::size_t(i)],
                    int(std::numeric_limits<qint16>::min()),
                    int(std::numeric_limits<qint16>::max()));
        }
        m_sum[std::size_t(i)] = qint16(sum);
    }
    return true;
}

bool PeqGraph::getPoints(QString &text)
{
    if (!isValid())
        return false;
    // The axis is in tenths of a dB and the curve in 1/512 dB: a bottom of -240 (-24 dB) becomes
    // -12288, so 0 dB plots at 12288.
    const int bottom = m_axis.bottom * levelScale / 10;
    QString point;
    for (int i = 0; i < m_grid.size(); ++i) {
        pointText(point, i, m_sum[std::size_t(i)] - bottom);
        text += point;
    }
    return true;
}

bool PeqGraph::getEnable(int &enable, int &visible)
{
    if (!isValid())
        return false;
    enable = m_enable;
    visible = m_visible;
    return true;
}

bool PeqGraph::getLock(int &lock)
{
    if (!isValid())
        return false;
    lock = 0;
    // Each band's exbits are folded into the lock so far, and once the lock is 2 no further band
    // is read.
    for (int b = 0; b < m_bandCount && lock != 2; ++b) {
        const Band &band = m_bands[std::size_t(b)];
        lock = lockOf(
            {band.typeExbit, band.qualExbit, band.freqExbit, band.gainExbit, band.bypassExbit},
            lock);
    }
    return true;
}

void PeqGraph::setXMax()
{
    m_xMax = m_grid.size() - 1;
}

void PeqGraph::setYMax()
{
    // A range of 360 tenths (36 dB) gives 18432, in the same units as getPoints.
    m_yMax = m_axis.range * levelScale / 10;
}

bool PeqGraph::setBands(const QList<QVariantMap> &records, int enable, int visible)
{
    if (!isValid())
        return false;
    m_records = records;
    m_enable = enable;
    m_visible = visible;
    // records, enable and visible are stored even when the count is refused, and m_bandCount then
    // keeps its earlier value. No band values are derived here; they come from loadBands.
    if (records.isEmpty() || records.size() > maxBands)
        return false;
    m_bandCount = int(records.size());
    return true;
}

bool PeqGraph::loadBands(const QList<QVariantMap> &records)
{
    if (!isValid())
        return false;
    // Only the first m_bandCount records are read, so setBands must have set the count first.
    const int count = std::min(m_bandCount, int(records.size()));
    for (int b = 0; b < count; ++b) {
        const QVariantMap &record = records.at(b);
        Band &band = m_bands[std::size_t(b)];
        band.type = readInt(record, "type");
        band.bypass = readInt(record, "bypass");
        double q = 0;
        double hz = 0;
        double gain = 0;
        // A band that cannot be drawn is bypassed rather than read past the
        // Q table or cast from a number no integer holds.
        const bool drawable = qTableEntry(q, readInt(record, "qual"))
            && readWhole(hz, record, "freq") && readWhole(gain, record, "gain") && band.type >= 0
            && band.type <= lastBandType;
        if (!drawable)
            band.bypass = 1;
        band.q = float(q);
        // Clamped to 20 .. 20000 Hz, then truncated to tenths: 1000.37 Hz gives 10003.
        band.freq = int(std::trunc(std::clamp(hz, lowestHz, highestHz) * 10.0));
        // Integer division truncates toward zero: a record gain of -125 gives -12.
        band.gain = int(std::trunc(gain)) / 10;
        if (band.type == highPass || band.type == lowPass)
            band.q = passFilterQ;
        if (drawnWithoutGain(band.type))
            band.gain = 0;
        band.typeExbit = readInt(record, "typeExbit");
        band.qualExbit = readInt(record, "qualExbit");
        band.freqExbit = readInt(record, "freqExbit");
        band.gainExbit = readInt(record, "gainExbit");
        band.bypassExbit = readInt(record, "bypassExbit");
    }
    return true;
}

bool PeqGraph::setBandValue(
    bool &changed, const QString &key, const QVariant &value, SameValue same, int exbit, int band)
{
    if (!isValid() || band < 0 || band >= m_bandCount || band >= m_records.size())
        return false;
    // The record is edited as a copy and written back whole. loadBands then rederives every band
    // from the list, not just this one.
    QVariantMap record = m_records.at(band);
    const QString exbitKey = key + QStringLiteral("Exbit");
    // Unchanged only when both the value, by the given comparator, and its exbit match.
    if (same(record.value(key), value) && record.value(exbitKey).toInt() == exbit) {
        changed = false;
        return true;
    }
    record.insert(key, value);
    record.insert(exbitKey, exbit);
    m_records[band] = record;
    loadBands(m_records);
    changed = true;
    return true;
}

bool PeqGraph::setBandType(bool &changed, int value, int exbit, int band)
{
    return setBandValue(changed, QStringLiteral("type"), value, sameInt, exbit, band);
}

bool PeqGraph::setBandQual(bool &changed, float value, int exbit, int band)
{
    return setBandValue(changed, QStringLiteral("qual"), value, sameReal, exbit, band);
}

bool PeqGraph::setBandFreq(bool &changed, float value, int exbit, int band)
{
    return setBandValue(changed, QStringLiteral("freq"), value, sameWholeHz, exbit, band);
}

bool PeqGraph::setBandGain(bool &changed, int value, int exbit, int band)
{
    return setBandValue(changed, QStringLiteral("gain"), value, sameInt, exbit, band);
}

bool PeqGraph::setBandBypass(bool &changed, int value, int exbit, int band)
{
    return setBandValue(changed, QStringLiteral("bypass"), value, sameInt, exbit, band);
}

bool PeqGraph::setItemValue(bool &changed, int &stored, int value)
{
    if (!isValid())
        return false;
    changed = stored != value;
    stored = value;
    return true;
}

bool PeqGraph::setEnable(bool &changed, int value)
{
    return setItemValue(changed, m_enable, value);
}

bool PeqGraph::setVisible(bool &changed, int value)
{
    return setItemValue(changed, m_visible, value);
}

bool PeqGraph::getControlPointText(QString &text, bool &enable, int &lock, int band)
{
    if (!isValid() || band < 0 || band >= m_bandCount)
        return false;
    const Band &b = m_bands[std::size_t(band)];
    enable = b.bypass == 0;
    getLock(lock);
    QString point;
    // The control point's frame is in tenths of a dB, with yMAX the axis range, unlike the curve's
    // 1/512 dB: gain 60 with bottom -240 sits at y 300 of 360.
    pointText(point, b.controlPoint, b.gain - m_axis.bottom);
    text = QStringLiteral("xMAX:%1/yMAX:%2").arg(m_grid.size() - 1).arg(m_axis.range) + point;
    return true;
}

bool PeqGraph::convertControlPoint(float &freq, qint16 &gain, const QString &text, int band)
{
    if (!isValid() || band < 0 || band >= m_bandCount)
        return false;
    static const QRegularExpression separator(QStringLiteral(":"));
    const QStringList parts = text.split(separator);
    float x = 0;
    float y = 0;
    if (parts.size() != 2 || !readFraction(x, parts.at(0)) || !readFraction(y, parts.at(1)))
        return false;
    const int last = m_grid.size() - 1;
    // x is a fraction of the frame: with 100 points and x 0.5 the index is trunc(49.5), which is
    // 49, and any x outside 0 .. 1 lands on an end.
    const int i = int(std::clamp(std::trunc(double(last) * double(x)), 0.0, double(last)));
    int point = 0;
    // The grid frequency, converted to hertz, goes through frequencyToCurvePoint and back through
    // curvePointToFrequency. A result other than ok refuses the position with both outputs
    // untouched.
    if (frequencyToCurvePoint(point, float(m_grid.at(i)) / 10.0f) != resultCode::ok)
        return false;
    curvePointToFrequency(freq, point);
    if (!drawnWithoutGain(m_bands[std::size_t(band)].type)) {
        // y is a fraction of the axis: range 360, bottom -240 and y 0.5 give -60 tenths. That is
        // clamped to ±18 dB and sent as -600 hundredths.
        const double g = std::trunc(double(m_axis.range) * double(y) + double(m_axis.bottom));
        gain = qint16(int(std::clamp(g, double(-gainLimit), double(gainLimit))) * 10);
    }
    return true;
}
