#pragma once

#include "PeqGraph.h"

// The phase response of the same bands, in hundredths of a radian on a phase
// axis given in degrees.
class PeqPhaseGraph : public PeqGraph
{
public:
    PeqPhaseGraph(int points, int topDegrees, int bottomDegrees);

    bool getPoints(QString &text) override;
    void setYMax() override;
    bool sumCurves(int index) override;
    bool calcCurve(float q, int freq, int gain, int type, int band) override;

private:
    std::array<std::array<float, FrequencyGrid::maxPoints>, maxBands> m_phases{};
    std::array<float, FrequencyGrid::maxPoints> m_phaseSum{};
};
