/*
 * Draws the phase of a pure delay for each way. The setters hold each way's on switch and time.
 * sumCurves evaluates a delay section at every grid frequency and rounds the result into the way's
 * curve, and getLock folds both extension bits of all ways. The time is quantized to whole samples
 * at the rate selected when it is set.
 */
#include "DelayPhaseGraph.h"

#include "FilterSection.h"

#include <cmath>

namespace {

constexpr std::uint8_t delayKind = 15;

} // namespace

DelayPhaseGraph::DelayPhaseGraph(int ways, int points, int topDegrees, int bottomDegrees)
    : WayGraph(ways, points, GraphAxis::phase(topDegrees, bottomDegrees))
{ }

bool DelayPhaseGraph::getLock(int &lock)
{
    lock = 0;
    for (int way = 0; way < ways() && lock != 2; ++way) {
        const Settings &settings = m_settings[std::size_t(way)];
        lock = lockOf({settings.timeExbit, settings.onExbit}, lock);
    }
    return true;
}

int DelayPhaseGraph::samplesPerMillisecond() const
{
    // Whole samples per millisecond, truncated: code 0 gives 44, 2 gives 88, 3 gives 96 and any
    // other code 48.
    switch (m_rateCode) {
    case 0:
        return 44100 / 1000;
    case 2:
        return 88200 / 1000;
    case 3:
        return 96000 / 1000;
    default:
        return 48000 / 1000;
    }
}

bool DelayPhaseGraph::setDelayOn(bool &changed, int value, int exbit, int way)
{
    if (!hasWay(way))
        return false;
    Settings &settings = m_settings[std::size_t(way)];
    storeSetting(changed, settings.on, settings.onExbit, value, exbit);
    return true;
}

bool DelayPhaseGraph::setDelayTime(bool &changed, float value, int exbit, int way)
{
    if (!hasWay(way))
        return false;
    // In microseconds: a non-finite, zero or negative value becomes 0, and a larger one is capped
    // at longestDelayUs.
    const float us = std::isfinite(value) && value > 0.0f ? std::fmin(value, longestDelayUs) : 0.0f;
    const int k = samplesPerMillisecond();
    // Rounded to whole samples and stored in milliseconds: 1010 us at 44 per ms is 44.94, so 44
    // samples and 1.0 ms.
    const int samples = int(std::trunc(us / 1000.0f * float(k) + 0.5f));
    const float time = float(samples) / float(k);
    Settings &settings = m_settings[std::size_t(way)];
    storeSetting(changed, settings.time, settings.timeExbit, time, exbit);
    return true;
}

float DelayPhaseGraph::delayTime(int way) const
{
    return hasWay(way) ? m_settings[std::size_t(way)].time : 0.0f;
}

bool DelayPhaseGraph::calcDelayPhase(float milliseconds)
{
    FilterSection section;
    section.kind = delayKind;
    section.f0 = milliseconds;
    for (int i = 0; i < m_grid.size(); ++i) {
        // Grid values are tenths of a hertz; integer division by ten gives whole hertz for the
        // delay section.
        section.freq = float(m_grid.at(i) / 10);
        if (!calcFilterSection(section))
            return false;
        m_work[std::size_t(i)] = section.phase * 10.0f;
    }
    return true;
}

bool DelayPhaseGraph::sumCurves(int way)
{
    if (!hasWay(way) || !calcDelayPhase(m_settings[std::size_t(way)].time))
        return false;
    auto &curve = m_wayCurves[std::size_t(way)];
    // Tenths of a radian times ten, rounded, gives hundredths, as in the crossover phase curves.
    for (std::size_t i = 0; i < std::size_t(m_grid.size()); ++i)
        curve[i] = roundHalfAway(10.0f * m_work[i]);
    return true;
}

int DelayPhaseGraph::wayValue(int way, int index) const
{
    return m_wayCurves[std::size_t(way)][std::size_t(index)];
}

int DelayPhaseGraph::wayEnable(int way) const
{
    // Any nonzero switch value enables the way as 1.
    return m_settings[std::size_t(way)].on != 0 ? 1 : 0;
}
