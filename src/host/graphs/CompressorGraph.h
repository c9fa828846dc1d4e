#pragma once

#include "BaseGraph.h"

#include <array>

// The static transfer curve of a compressor over -80 .. +18 dB in and out,
// drawn as the points where its slope changes. A ratio below 1:1 (0
// included) is drawn as 1:1 and a negative knee as a hard one.
class CompressorGraph : public BaseGraph
{
public:
    static constexpr int infiniteRatio = 2147483647;
    static constexpr int maxPoints = 99;

    CompressorGraph() = default;

    bool calculate() override;
    bool getPoints(QString &text) override;
    bool getEnable(int &enable, int &visible) override;
    bool getLock(int &lock) override;
    void setXMax() override;
    void setYMax() override;

    bool setThreshold(bool &changed, int value, int exbit); // dB
    // Tenths (40 is 4:1); value = max is an infinite ratio. False, nothing
    // stored, when max is not above min.
    bool setRatio(bool &changed, int value, int max, int min, int exbit);
    bool setKnee(bool &changed, int value, int exbit); // the knee spans 4 x knee dB
    bool setGain(bool &changed, int value, int exbit); // hundredths of a dB

    // Output level in dB at input level x in dB, from the stored settings.
    float compressorLevel(float x) const;

    int ratio() const { return m_ratio; }
    int pointCount() const { return m_count; }

private:
    int m_threshold = 0;
    int m_ratio = 0;
    int m_knee = 0;
    int m_gain = 0;
    int m_thresholdExbit = 0;
    int m_ratioExbit = 0;
    int m_kneeExbit = 0;
    int m_gainExbit = 0;
    std::array<float, maxPoints> m_x{};
    std::array<float, maxPoints> m_y{};
    int m_count = 0;
};
