#pragma once

#include "CrossoverFilter.h"
#include "WayGraph.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>

// The level of each way of a speaker processor in tenths of a dB: the way's
// high-pass and low-pass filters (the top way of several has no low-pass)
// plus its gain. The working curves are shared by the ways, so a way's curve
// is complete after its own sumCurves.
class CrossOverGraph : public WayGraph
{
public:
    CrossOverGraph(int ways, int points, int topDb, int bottomDb);

    bool getLock(int &lock) override;
    // False, the way's curve kept, for a way that does not exist or a filter
    // that cannot be built (type code above 19, shape outside -6 .. +6).
    bool sumCurves(int way) override;
    // One filter into the working curves; flag 1 saves a high-pass and sums
    // a low-pass onto the saved one, flag 0 makes the filter the sum.
    virtual bool calcCurve(
        std::uint8_t pass, std::uint8_t type, std::uint8_t shape, int freq, std::uint8_t flag);

    // Per way; false, nothing stored, for a way that does not exist.
    bool setHpfType(bool &changed, int value, int exbit, int way);
    bool setHpfFreq(bool &changed, int value, int exbit, int way); // hertz
    bool setHpfShape(bool &changed, int value, int exbit, int way);
    bool setLpfType(bool &changed, int value, int exbit, int way);
    bool setLpfFreq(bool &changed, int value, int exbit, int way); // hertz
    bool setLpfShape(bool &changed, int value, int exbit, int way);
    bool setPolarity(bool &changed, int value, int exbit, int way);
    bool setWayGain(bool &changed, int value, int exbit, int way); // hundredths of a dB

protected:
    CrossOverGraph(int ways, int points, const GraphAxis &axis);

    enum Slot {
        hpfType,
        hpfFreq,
        hpfShape,
        lpfType,
        lpfFreq,
        lpfShape,
        polarity,
        wayGain,
        slotCount
    };
    enum Pass : std::uint8_t { lowPass = 0, highPass = 1 };

    int setting(int way, Slot slot) const { return m_settings[std::size_t(way)].values[slot]; }

    // Evaluates the filter at every grid frequency and hands each result to
    // store(point index, filter); false before any store when it cannot be built.
    template <class Store>
    bool evaluateFilter(
        std::uint8_t pass, std::uint8_t type, std::uint8_t shape, int freq, Store store);
    template <class Curve>
    void combine(const Curve &current, Curve &savedHighPass, Curve &sum, std::uint8_t pass,
        std::uint8_t flag) const;
    // The way's curve from the working sum.
    virtual void drawWay(int way);
    int wayValue(int way, int index) const override;

    using IntCurve = std::array<qint16, FrequencyGrid::maxPoints>;
    std::array<IntCurve, maxWays> m_wayCurves{};

private:
    struct Settings
    {
        std::array<int, slotCount> values{};
        std::array<int, slotCount> exbits{};
    };

    bool setSlot(bool &changed, Slot slot, int value, int exbit, int way);
    bool buildable(int way, Slot type, Slot shape) const;

    std::array<Settings, maxWays> m_settings{};
    IntCurve m_current{};
    IntCurve m_savedHighPass{};
    IntCurve m_sum{};
};

template <class Store>
bool CrossOverGraph::evaluateFilter(
    std::uint8_t pass, std::uint8_t type, std::uint8_t shape, int freq, Store store)
{
    if (!m_grid.isValid())
        return false;
    CrossoverFilter filter;
    const int f0 = qBound(m_grid.at(0), freq, m_grid.at(m_grid.size() - 1));
    if (!makeCrossoverFilter(pass, type, shape, float(f0), filter))
        return false;
    for (int i = 0; i < m_grid.size(); ++i) {
        filter.freq = float(m_grid.at(i));
        if (!calcCrossoverFilter(filter))
            return false;
        store(std::size_t(i), filter);
    }
    return true;
}

template <class Curve>
void CrossOverGraph::combine(const Curve &current, Curve &savedHighPass, Curve &sum,
    std::uint8_t pass, std::uint8_t flag) const
{
    const std::size_t n = std::size_t(m_grid.size());
    if (flag == 1 && pass == highPass) {
        std::copy_n(current.begin(), n, savedHighPass.begin());
        return;
    }
    using Value = typename Curve::value_type;
    for (std::size_t i = 0; i < n; ++i)
        sum[i] = flag == 1 ? Value(savedHighPass[i] + current[i]) : current[i];
}
