/*
 * Reuses PeqGraph's bands, grid and control points but draws their phase in hundredths of a
 * radian. calcCurve and sumCurves fill their own phase arrays instead of the level curves, and
 * setYMax uses the axis range unscaled.
 */
#include "PeqPhaseGraph.h"

#include <algorithm>

PeqPhaseGraph::PeqPhaseGraph(int points, int topDegrees, int bottomDegrees)
    : PeqGraph(points, GraphAxis::phase(topDegrees, bottomDegrees))
{ }

bool PeqPhaseGraph::calcCurve(float q, int freq, int gain, int type, int band)
{
    auto &curve = m_phases[std::size_t(std::clamp(band, 0, maxBands - 1))];
    return evaluateBand(q, freq, gain, type, band, [&curve](int i, const FilterSection &section) {
        curve[std::size_t(i)] = section.phase * 100.0f;
    });
}

bool PeqPhaseGraph::sumCurves(int /*index*/)
{
    if (!isValid())
        return false;
    for (int i = 0; i < m_grid.size(); ++i) {
        float sum = 0;
        for (int b = 0; b < bandCount(); ++b) {
            if (isShown(b))
                sum += m_phases[std::size_t(b)][std::size_t(i)];
        }
        // The sum is not clamped and is rounded only in getPoints: -157.08 rounds to -157 and,
        // with a bottom of -314, plots at 157.
        m_phaseSum[std::size_t(i)] = sum;
    }
    return true;
}

bool PeqPhaseGraph::getPoints(QString &text)
{
    if (!isValid())
        return false;
    QString point;
    for (int i = 0; i < m_grid.size(); ++i) {
        pointText(point, i, roundHalfAway(m_phaseSum[std::size_t(i)]) - m_axis.bottom);
        text += point;
    }
    return true;
}

void PeqPhaseGraph::setYMax()
{
    m_yMax = m_axis.range;
}
