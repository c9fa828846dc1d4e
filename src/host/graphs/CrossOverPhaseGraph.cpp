/*
 * Reuses the crossover way walk but overrides calcCurve and drawWay. Phase is kept in float
 * working curves that hide the base's integer ones of the same names, and an inverted way gets
 * half a circle added before rounding.
 */
#include "CrossOverPhaseGraph.h"

namespace {

constexpr float halfCircle = 31.415926f; // tenths of a radian

} // namespace

CrossOverPhaseGraph::CrossOverPhaseGraph(int ways, int points, int topDegrees, int bottomDegrees)
    : CrossOverGraph(ways, points, GraphAxis::phase(topDegrees, bottomDegrees))
{ }

bool CrossOverPhaseGraph::calcCurve(
    std::uint8_t pass, std::uint8_t type, std::uint8_t shape, int freq, std::uint8_t flag)
{
    const bool built = evaluateFilter(
        pass, type, shape, freq, [this](std::size_t i, const CrossoverFilter &filter) {
            m_current[i] = filter.phase * 10.0f;
        });
    if (built)
        combine(m_current, m_savedHighPass, m_sum, pass, flag);
    return built;
}

void CrossOverPhaseGraph::drawWay(int way)
{
    const bool inverted = setting(way, polarity) != 0;
    auto &curve = m_wayCurves[std::size_t(way)];
    for (std::size_t i = 0; i < std::size_t(m_grid.size()); ++i) {
        // An inverted sum of 5.0 becomes 36.4159, drawn as 364; the phase is not wrapped.
        const float sum = inverted ? m_sum[i] + halfCircle : m_sum[i];
        curve[i] = qint16(roundHalfAway(10.0f * sum));
    }
}
