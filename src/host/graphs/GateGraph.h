#pragma once

#include "BaseGraph.h"

#include <array>

// The static transfer curve of a gate (mode 0) or a ducker (mode 1) over
// -80 .. +18 dB: range dB added below (gate) or above (ducker) the
// threshold, with a vertical step at the threshold.
class GateGraph : public BaseGraph
{
public:
    enum Mode { gateMode = 0, duckerMode = 1 };
    static constexpr int maxPoints = 4;

    GateGraph() = default;

    // False, the previous curve kept, for a mode other than gate or ducker.
    bool calculate() override;
    bool getPoints(QString &text) override;
    bool getEnable(int &enable, int &visible) override;
    bool getLock(int &lock) override;
    void setXMax() override;
    void setYMax() override;

    bool setMode(int mode);
    bool setThreshold(bool &changed, int value, int exbit); // dB
    bool setRange(bool &changed, int value, int exbit); // dB

    // Output level in dB at input level x in dB; false for an unknown mode.
    bool gateLevel(int x, int &y) const;

    int mode() const { return m_mode; }
    int pointCount() const { return m_count; }

private:
    int m_threshold = 0;
    int m_range = 0;
    int m_thresholdExbit = 0;
    int m_rangeExbit = 0;
    int m_mode = gateMode;
    std::array<int, maxPoints> m_x{};
    std::array<int, maxPoints> m_y{};
    int m_count = 0;
};
