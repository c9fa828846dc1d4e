#pragma once

#include "WayGraph.h"

#include <QtGlobal>

#include <array>

// The phase shift of each way's delay in hundredths of a radian, unwrapped:
// -2 pi f t at the grid frequencies in whole hertz. Delay times are held in
// milliseconds as a whole number of samples at the block's sample rate.
class DelayPhaseGraph : public WayGraph
{
public:
    // The longest delay drawn, in microseconds: its phase still fits the curves.
    static constexpr float longestDelayUs = 10000000.0f;

    DelayPhaseGraph(int ways, int points, int topDegrees, int bottomDegrees);

    bool getLock(int &lock) override;
    bool sumCurves(int way) override;

    // Per way; false, nothing stored, for a way that does not exist.
    bool setDelayOn(bool &changed, int value, int exbit, int way);
    // Microseconds; a negative or non-finite time is 0, a longer one than
    // longestDelayUs is that. changed compares the time in whole samples.
    bool setDelayTime(bool &changed, float value, int exbit, int way);

    // The stored time of a way in milliseconds (0 for a way that does not exist).
    float delayTime(int way) const;

protected:
    int wayValue(int way, int index) const override;
    int wayEnable(int way) const override;

private:
    struct Settings
    {
        float time = 0; // milliseconds
        int on = 0;
        int timeExbit = 0;
        int onExbit = 0;
    };

    // The phase of one delay at every grid point into the work curve.
    bool calcDelayPhase(float milliseconds);
    int samplesPerMillisecond() const;

    int m_rateCode = 1; // 48 kHz; nothing changes it
    std::array<Settings, maxWays> m_settings{};
    std::array<float, FrequencyGrid::maxPoints> m_work{};
    std::array<std::array<qint32, FrequencyGrid::maxPoints>, maxWays> m_wayCurves{};
};
