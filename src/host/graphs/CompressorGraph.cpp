/*
 * Stores the four compressor settings with their extension bits, evaluates the transfer curve from
 * them, and reduces it to the input levels where the slope changes. getPoints reads only what
 * calculate last stored, so calculate must run after the setters. getPoints shifts both axes by 80
 * dB so the points fill the 98 by 98 frame the frame setters report.
 */
#include "CompressorGraph.h"

#include <cmath>

namespace {

constexpr int frame = 98;
constexpr int lowestInput = -80;
constexpr int highestInput = 18;
constexpr int unityRatio = 10; // tenths
constexpr float hardKneeWidth = 1e-10f;

// Slopes are compared to three decimals.
int slopeKey(float slope)
{
    // Half a thousandth is added before truncating, so 0.2496 and 0.2504 both give 250.
    const float rounded = slope + 0.0005f;
    return int(std::trunc(1000.0f * rounded));
}

} // namespace

bool CompressorGraph::setThreshold(bool &changed, int value, int exbit)
{
    storeSetting(changed, m_threshold, m_thresholdExbit, value, exbit);
    return true;
}

bool CompressorGraph::setRatio(bool &changed, int value, int max, int min, int exbit)
{
    if (max <= min)
        return false;
    // The maximum maps to the largest int, which compressorLevel turns into a slope of almost zero
    // above the knee.
    storeSetting(changed, m_ratio, m_ratioExbit, value == max ? infiniteRatio : value, exbit);
    return true;
}

bool CompressorGraph::setKnee(bool &changed, int value, int exbit)
{
    storeSetting(changed, m_knee, m_kneeExbit, value, exbit);
    return true;
}

bool CompressorGraph::setGain(bool &changed, int value, int exbit)
{
    storeSetting(changed, m_gain, m_gainExbit, value, exbit);
    return true;
}

float CompressorGraph::compressorLevel(float x) const
{
    const float g = float(m_gain) / 100.0f;
    const float t = float(m_threshold);
    const float w = m_knee > 0 ? 2.0f * float(m_knee) : hardKneeWidth;
    // Below 1:1 the curve would divide by zero (0) or expand: it is drawn as 1:1.
    const float l = m_ratio > unityRatio ? 1.0f - 1.0f / (float(m_ratio) / 10.0f) : 0.0f;
    // With threshold -20, ratio 40, no knee and no gain, l is 0.75 and w tiny. Input -19 then
    // gives h far above 1 and output -19.75, while inputs up to -20 pass unchanged.
    const float h = (x - t) / w;
    if (h < -1.0f)
        return x + g;
    if (h >= 1.0f)
        return x + g - w * l * h;
    return x + g - w * l * (h + 1.0f) * (h + 1.0f) / 4.0f;
}

bool CompressorGraph::calculate()
{
    float prev = compressorLevel(float(lowestInput));
    float lastSlope = 0;
    int count = 0;
    // One dB steps give 98 slopes, so at most 98 run starts plus the end point fit the 99 slots.
    // In the example above the points are (-80,-80), (-20,-20) and (18,-10.5).
    for (int i = lowestInput + 1; i <= highestInput; ++i) {
        const float y = compressorLevel(float(i));
        const float slope = y - prev;
        if (count == 0 || slopeKey(slope) != slopeKey(lastSlope)) {
            m_x[std::size_t(count)] = float(i - 1);
            m_y[std::size_t(count)] = prev;
            ++count;
            lastSlope = slope;
        }
        if (i == highestInput) {
            m_x[std::size_t(count)] = float(i);
            m_y[std::size_t(count)] = y;
            ++count;
        }
        prev = y;
    }
    m_count = count;
    return true;
}

bool CompressorGraph::getPoints(QString &text)
{
    QString point;
    for (int i = 0; i < m_count; ++i) {
        realPointText(point, m_x[std::size_t(i)] + 80.0f, m_y[std::size_t(i)] + 80.0f);
        text += point;
    }
    return true;
}

bool CompressorGraph::getEnable(int &enable, int &visible)
{
    enable = 1;
    visible = 1;
    return true;
}

bool CompressorGraph::getLock(int &lock)
{
    lock = lockOf({m_thresholdExbit, m_ratioExbit, m_kneeExbit, m_gainExbit});
    return true;
}

void CompressorGraph::setXMax()
{
    m_xMax = frame;
}

void CompressorGraph::setYMax()
{
    m_yMax = frame;
}
