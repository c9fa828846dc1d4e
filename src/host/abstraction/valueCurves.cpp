/*
 * Maps the editor's evenly spaced positions to memory values through fixed curves: frequencies on
 * an 80-per-decade logarithmic curve, levels in one of two built-in dB tables, and Q indexes in an
 * equaliser Q table with a derived octave-bandwidth table. The level and Q tables are built at
 * compile time. The bandwidth table is built once, on first use, from the Q table. The text
 * converters parse a leading number with leadingNumber and then map it through these curves.
 */
#include "valueCurves.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr int lastCurvePoint = 255;
constexpr int offLevel = -13801; // index 0 of both level tables, minus infinity

using LevelTable = std::array<double, levelTableSize>;

// A run of evenly spaced levels, in hundredths of a dB so that every entry is
// the double nearest to its decimal value rather than a sum of steps.
struct LevelRun
{
    // A run applies from firstIndex up to the next run's firstIndex; runs must be listed in rising
    // firstIndex order.
    int firstIndex;
    int firstLevel;
    int step;
};

template <std::size_t N> constexpr LevelTable makeLevelTable(const std::array<LevelRun, N> &runs)
{
    LevelTable table{};
    table[0] = offLevel / 100.0;
    std::size_t run = 0;
    for (int i = 1; i < levelTableSize; ++i) {
        // The run advances at most one step per index, which is enough because the runs' first
        // indexes strictly rise; for example, index 84 of the 0 dB table falls in the run starting
        // at 83, giving -7800 + 20 = -7780.
        if (run + 1 < N && runs[run + 1].firstIndex <= i)
            ++run;
        table[i] = (runs[run].firstLevel + (i - runs[run].firstIndex) * runs[run].step) / 100.0;
    }
    return table;
}

constexpr LevelTable zeroDbTable = makeLevelTable(std::array<LevelRun, 6>{{
    {1, -13800, 200},
    {3, -13400, 100},
    {35, -10200, 50},
    {83, -7800, 20},
    {223, -5000, 10},
    {423, -3000, 5},
}});

constexpr LevelTable plusTenDbTable = makeLevelTable(std::array<LevelRun, 5>{{
    {1, -13800, 300},
    {15, -9600, 100},
    {33, -7800, 20},
    {223, -4000, 10},
    {423, -2000, 5},
}});

// Both tables must end at their maximum and meet at -77.8 dB; a changed run that breaks this stops
// the build.
static_assert(zeroDbTable[1023] == 0.0 && plusTenDbTable[1023] == 10.0);
static_assert(zeroDbTable[84] == -77.8 && plusTenDbTable[34] == -77.8);

// Both tables start at -138.01 dB, so only the maximum tells them apart.
const LevelTable &levelTable(int max)
{
    return max == 0 ? zeroDbTable : plusTenDbTable;
}

constexpr std::array<double, qTableSize> qTable = {0.1, 0.105, 0.11, 0.12, 0.125, 0.13, 0.14, 0.15,
    0.16, 0.17, 0.18, 0.19, 0.2, 0.21, 0.22, 0.24, 0.25, 0.27, 0.28, 0.3, 0.32, 0.33, 0.35, 0.38,
    0.4, 0.42, 0.45, 0.47, 0.5, 0.53, 0.56, 0.6, 0.63, 0.67, 0.7, 0.75, 0.8, 0.85, 0.9, 0.95, 1,
    1.05, 1.1, 1.2, 1.25, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2, 2.1, 2.2, 2.4, 2.5, 2.7, 2.8, 3,
    3.2, 3.3, 3.5, 3.8, 4, 4.2, 4.5, 4.7, 5, 5.3, 5.6, 6, 6.3, 6.7, 7, 7.5, 8, 8.4, 9, 9.5, 10,
    10.5, 11, 12, 12.5, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 27, 28, 30, 32, 34, 35, 38,
    40, 42, 45, 47, 50, 53, 56, 60, 63};

// Bandwidth in octaves of each Q, widest last: entry i belongs to Q entry
// 112 - i, rounded to three decimals.
const std::array<double, qTableSize> &bandwidthTable()
{
    // Reversed from the Q order so that bandwidths rise with the index, which the lower_bound
    // search in bandwidthTextToQIndex needs.
    static const std::array<double, qTableSize> table = [] {
        std::array<double, qTableSize> bw{};
        for (int i = 0; i < qTableSize; ++i) {
            double q = 0;
            qTableEntry(q, qTableSize - 1 - i);
            // Octave bandwidth of a Q: 2/ln 2 times asinh(1/(2q)); for q = 0.1 this is about 6.67.
            const double octaves = 2.0 / std::log(2.0) * std::asinh(1.0 / (2.0 * q));
            bw[i] = std::round(octaves * 1000.0) / 1000.0;
        }
        return bw;
    }();
    return table;
}

} // namespace

bool qTableEntry(double &q, int index)
{
    if (index < 0 || index >= qTableSize)
        return false;
    q = qTable[std::size_t(index)];
    return true;
}

bool leadingNumber(double &number, const QString &text, bool allowKilo)
{
    static const QRegularExpression plain(QStringLiteral("^[0-9]*\\.?[0-9]*"));
    static const QRegularExpression kilo(QStringLiteral("^[0-9]*\\.?[0-9]*k?"));
    QString taken = (allowKilo ? kilo : plain).match(text).captured(0);
    const bool isKilo = taken.endsWith(QLatin1Char('k'));
    if (isKilo)
        taken.chop(1);
    bool ok = false;
    const double value = taken.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    number = isKilo ? value * 1000.0 : value;
    return true;
}

// For 1000 Hz: 80 x 3 - 96 = 144, plus 0.5 truncates to point 144. A zero or negative frequency
// gives minus infinity or NaN here and fails.
resultCode frequencyToCurvePoint(int &point, float hz)
{
    // Half a point up, so that truncation rounds to the nearest point.
    const double a = 80.0 * std::log10(double(hz)) - 96.0 + 0.5;
    if (!std::isfinite(a) || a < 0) {
        point = 0;
        return resultCode::failed;
    }
    point = int(a);
    return resultCode::ok;
}

resultCode curvePointToFrequency(float &hz, int point)
{
    point = std::clamp(point, 0, lastCurvePoint);
    const float exponent = float(point + 16) / 80.0f;
    // This is the inverse of the curve, 10^((point + 96) / 80); point 144 gives 1000 Hz.
    hz = 10.0f * float(std::pow(10.0, double(exponent)));
    return resultCode::ok;
}

resultCode levelToTableIndex(int &index, int level, int /*min*/, int max)
{
    const LevelTable &table = levelTable(max);
    const double g = level / 100.0;
    // The search stays inside the table: a level above the top ends with the
    // last two entries as neighbours.
    int low = 0;
    int high = levelTableSize - 1;
    // The loop ends once low and high are adjacent. An exact hit can be tested with == because
    // both sides are an integer divided by 100.0.
    for (int mid = (low + high) / 2; mid != low && mid != high; mid = (low + high) / 2) {
        if (table[mid] == g) {
            index = mid;
            return resultCode::ok;
        }
        if (g > table[mid])
            low = mid;
        else
            high = mid;
    }
    // The strict < sends a tie to high. A level of -7785 in the 0 dB table lies between -78.0
    // (index 83) and -77.8 (index 84) and gives 84.
    index = (g - table[low] < table[high] - g) ? low : high;
    return resultCode::ok;
}

resultCode tableIndexToLevel(int &level, int index, int /*min*/, int max)
{
    const double centi = levelTable(max)[std::clamp(index, 0, levelTableSize - 1)] * 100.0;
    // Rounds half away from zero to undo the representation error of entries such as -77.8.
    level = int(centi >= 0 ? centi + 0.5 : centi - 0.5);
    return resultCode::ok;
}

bool bandwidthText(QString &text, int qIndex, int qMax)
{
    // Computed in 64 bits so that extreme arguments cannot overflow before the range test.
    const qint64 entry = qint64(qMax) - qIndex;
    if (entry < 0 || entry >= qTableSize)
        return false;
    text = QString::asprintf("%g", bandwidthTable()[entry]);
    // Entries of one or two decimals still show three.
    if (text.size() == 3)
        text += QStringLiteral("00");
    else if (text.size() == 4)
        text += QLatin1Char('0');
    return true;
}

bool bandwidthTextToQIndex(float &qIndex, QVariantMap &address, const QString &text)
{
    double number = 0;
    if (!leadingNumber(number, text, false))
        return false;
    const auto &bw = bandwidthTable();
    const auto c = int(std::lower_bound(bw.begin(), bw.end(), number) - bw.begin());
    int entry = 0;
    if (c == 0)
        entry = 0;
    else if (c == qTableSize)
        entry = qTableSize - 1;
    else
        entry = (bw[c] - number < number - bw[c - 1]) ? c : c - 1; // a tie goes to the narrower
    // Turns the bandwidth position back into the Q-table index, so entry 0, the narrowest, gives
    // 112.
    qIndex = float(qTableSize - 1 - entry);
    address.insert(QStringLiteral("type"), 5);
    return true;
}

bool frequencyTextToHz(float &hz, QVariantMap &address, const QString &text)
{
    double number = 0;
    if (!leadingNumber(number, text, true))
        return false;
    // A missing min or max reads as 0. Min is applied first, so when min exceeds max the max wins.
    const double min = address.value(QStringLiteral("min")).toDouble();
    const double max = address.value(QStringLiteral("max")).toDouble();
    if (min > number)
        number = min;
    if (max < number)
        number = max;
    // Checked before the cast to float, which would be undefined for a larger double.
    if (std::abs(number) > std::numeric_limits<float>::max())
        return false;
    int point = 0;
    if (frequencyToCurvePoint(point, float(number)) != resultCode::ok)
        return false;
    // The result is snapped to the curve: "440" lands on point 115, which is about 434 Hz.
    curvePointToFrequency(hz, point);
    address.insert(QStringLiteral("type"), 10);
    return true;
}
