/*
 * Keeps eight settings and their extension bits per way and turns a way's filters into its level
 * curve. sumCurves checks the codes, then runs calcCurve for the high-pass and then the low-pass
 * through the shared working curves. drawWay copies the sum plus the way's gain into that way's
 * own curve. Frequencies are held in tenths of a hertz, and levels and gains in tenths of a dB.
 */
#include "CrossOverGraph.h"

#include <algorithm>

namespace {

constexpr int lowestHz = 20;
constexpr int highestHz = 20000;

} // namespace

CrossOverGraph::CrossOverGraph(int ways, int points, int topDb, int bottomDb)
    : CrossOverGraph(ways, points, GraphAxis::level(topDb, bottomDb))
{ }

CrossOverGraph::CrossOverGraph(int ways, int points, const GraphAxis &axis)
    : WayGraph(ways, points, axis)
{ }

bool CrossOverGraph::getLock(int &lock)
{
    lock = 0;
    // The lock from earlier ways is passed on, so one 0x1000 bit anywhere makes 1 and the first
    // 0x2000 ends the walk at 2.
    for (int way = 0; way < ways() && lock != 2; ++way) {
        const auto &exbits = m_settings[std::size_t(way)].exbits;
        lock = lockOf(exbits.data(), exbits.size(), lock);
    }
    return true;
}

bool CrossOverGraph::buildable(int way, Slot type, Slot shape) const
{
    const int code = setting(way, type);
    if (code < 0 || code > lastCrossoverType)
        return false;
    const int value = setting(way, shape);
    // Fixed types ignore the shape; variable ones need it within -6 .. +6, the range of Q table
    // columns.
    return !isVariableCrossoverType(code)
        || (value >= lowestCrossoverShape && value <= highestCrossoverShape);
}

bool CrossOverGraph::sumCurves(int way)
{
    if (!hasWay(way))
        return false;
    // The top way of several reaches up to the end of the band: no low-pass.
    const bool topWay = ways() > 1 && way == ways() - 1;
    if (!buildable(way, hpfType, hpfShape) || (!topWay && !buildable(way, lpfType, lpfShape)))
        return false;
    const auto code = [&](Slot slot) { return std::uint8_t(setting(way, slot)); };
    // The top way's high-pass alone becomes the sum (flag 0). Any other way saves its high-pass
    // and then sums its low-pass onto it, so the two calls must stay in this order. With a single
    // way there is no top way, and both filters run.
    if (!calcCurve(highPass, code(hpfType), code(hpfShape), setting(way, hpfFreq), topWay ? 0 : 1))
        return false;
    if (!topWay && !calcCurve(lowPass, code(lpfType), code(lpfShape), setting(way, lpfFreq), 1))
        return false;
    drawWay(way);
    return true;
}

bool CrossOverGraph::calcCurve(
    std::uint8_t pass, std::uint8_t type, std::uint8_t shape, int freq, std::uint8_t flag)
{
    const bool built = evaluateFilter(
        pass, type, shape, freq, [this](std::size_t i, const CrossoverFilter &filter) {
            // Tenths of a dB, truncated toward zero: -3.27 dB becomes -32.
            m_current[i] = qint16(std::trunc(filter.level * 10.0f));
        });
    if (built)
        combine(m_current, m_savedHighPass, m_sum, pass, flag);
    return built;
}

void CrossOverGraph::drawWay(int way)
{
    const int gain = setting(way, wayGain);
    auto &curve = m_wayCurves[std::size_t(way)];
    // The grid frequencies are the evaluation points, so the curve holds one value per grid point
    // from index 0.
    for (std::size_t i = 0; i < std::size_t(m_grid.size()); ++i)
        curve[i] = qint16(m_sum[i] + gain);
}

int CrossOverGraph::wayValue(int way, int index) const
{
    return m_wayCurves[std::size_t(way)][std::size_t(index)];
}

bool CrossOverGraph::setSlot(bool &changed, Slot slot, int value, int exbit, int way)
{
    if (!hasWay(way))
        return false;
    Settings &settings = m_settings[std::size_t(way)];
    storeSetting(changed, settings.values[slot], settings.exbits[slot], value, exbit);
    return true;
}

bool CrossOverGraph::setHpfType(bool &changed, int value, int exbit, int way)
{
    return setSlot(changed, hpfType, value, exbit, way);
}

bool CrossOverGraph::setHpfFreq(bool &changed, int value, int exbit, int way)
{
    // Limited to 20 .. 20000 Hz and stored in tenths, so 10 Hz is held as 200.
    return setSlot(changed, hpfFreq, std::clamp(value, lowestHz, highestHz) * 10, exbit, way);
}

bool CrossOverGraph::setHpfShape(bool &changed, int value, int exbit, int way)
{
    return setSlot(changed, hpfShape, value, exbit, way);
}

bool CrossOverGraph::setLpfType(bool &changed, int value, int exbit, int way)
{
    return setSlot(changed, lpfType, value, exbit, way);
}

bool CrossOverGraph::setLpfFreq(bool &changed, int value, int exbit, int way)
{
    return setSlot(changed, lpfFreq, std::clamp(value, lowestHz, highestHz) * 10, exbit, way);
}

bool CrossOverGraph::setLpfShape(bool &changed, int value, int exbit, int way)
{
    return setSlot(changed, lpfShape, value, exbit, way);
}

bool CrossOverGraph::setPolarity(bool &changed, int value, int exbit, int way)
{
    return setSlot(changed, polarity, value, exbit, way);
}

bool CrossOverGraph::setWayGain(bool &changed, int value, int exbit, int way)
{
    // Hundredths to tenths by integer division: 355 becomes 35.
    return setSlot(changed, wayGain, value / 10, exbit, way);
}
