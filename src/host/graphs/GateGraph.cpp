/*
 * Holds the threshold, range and mode of a gate or ducker and turns them into two or four corner
 * points. calculate evaluates gateLevel at -80 dB, +18 dB and the threshold. getPoints shifts each
 * point by +80 into the 98 by 98 frame that setXMax and setYMax declare.
 */
#include "GateGraph.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>

namespace {

constexpr int frame = 98;
constexpr int lowestInput = -80;
constexpr int highestInput = 18;

// Levels of any stored threshold and range stay within 32 bits.
int levelSum(qint64 a, qint64 b)
{
    return int(std::clamp<qint64>(
        a + b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

bool GateGraph::setMode(int mode)
{
    m_mode = mode;
    return true;
}

bool GateGraph::setThreshold(bool &changed, int value, int exbit)
{
    storeSetting(changed, m_threshold, m_thresholdExbit, value, exbit);
    return true;
}

bool GateGraph::setRange(bool &changed, int value, int exbit)
{
    storeSetting(changed, m_range, m_rangeExbit, value, exbit);
    return true;
}

bool GateGraph::gateLevel(int x, int &y) const
{
    if (m_mode != gateMode && m_mode != duckerMode)
        return false;
    const bool attenuated = m_mode == gateMode ? x <= m_threshold : x > m_threshold;
    y = attenuated ? levelSum(x, m_range) : x;
    return true;
}

bool GateGraph::calculate()
{
    int first = 0;
    int last = 0;
    int atThreshold = 0;
    if (!gateLevel(lowestInput, first) || !gateLevel(highestInput, last)
        || !gateLevel(m_threshold, atThreshold))
        return false;
    int count = 0;
    const auto add = [&](int x, int y) {
        m_x[std::size_t(count)] = x;
        m_y[std::size_t(count)] = y;
        ++count;
    };
    add(lowestInput, first);
    // With range 0 the step has no height, so only the two end points are kept.
    if (m_range != 0) {
        add(m_threshold, atThreshold);
        // Example, threshold -40 and range -30: a gate gives (-80, -110), (-40, -70), (-40, -40),
        // (18, 18); a ducker gives (-80, -80), (-40, -40), (-40, -70), (18, -12).
        add(m_threshold, levelSum(atThreshold, m_mode == gateMode ? -qint64(m_range) : m_range));
    }
    add(highestInput, last);
    m_count = count;
    return true;
}

bool GateGraph::getPoints(QString &text)
{
    QString point;
    for (int i = 0; i < m_count; ++i) {
        // Adding 80 puts -80 dB at 0, so the frame of 98 spans -80 .. +18 dB.
        pointText(point, levelSum(m_x[std::size_t(i)], 80), levelSum(m_y[std::size_t(i)], 80));
        text += point;
    }
    return true;
}

bool GateGraph::getEnable(int &enable, int &visible)
{
    enable = 1;
    visible = 1;
    return true;
}

bool GateGraph::getLock(int &lock)
{
    lock = lockOf({m_thresholdExbit, m_rangeExbit});
    return true;
}

void GateGraph::setXMax()
{
    m_xMax = frame;
}

void GateGraph::setYMax()
{
    m_yMax = frame;
}
