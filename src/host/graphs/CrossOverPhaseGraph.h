#pragma once

#include "CrossOverGraph.h"

// The phase of each way in hundredths of a radian on a phase axis given in
// degrees; the working curves are reals in tenths of a radian. A way with
// its polarity inverted is turned by half a circle.
class CrossOverPhaseGraph : public CrossOverGraph
{
public:
    CrossOverPhaseGraph(int ways, int points, int topDegrees, int bottomDegrees);

    bool calcCurve(std::uint8_t pass, std::uint8_t type, std::uint8_t shape, int freq,
        std::uint8_t flag) override;

protected:
    void drawWay(int way) override;

private:
    using RealCurve = std::array<float, FrequencyGrid::maxPoints>;
    RealCurve m_current{};
    RealCurve m_savedHighPass{};
    RealCurve m_sum{};
};
