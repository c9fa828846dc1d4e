#pragma once

#include "BaseGraph.h"
#include "FrequencyGrid.h"
#include "GraphAxis.h"

// A graph that keeps one curve per way of a speaker processor (1 to 6 ways)
// on the frequency grid and renders each way as its own graph text. A graph
// built with another number of ways, or on a refused grid, has no ways:
// every way operation fails.
class WayGraph : public BaseGraph
{
public:
    static constexpr int maxWays = 6;

    // sumCurves of every way in order; false at the first that fails.
    bool calculate() override;
    void setXMax() override;
    void setYMax() override;

    // One point per grid index, y the way's curve above the axis bottom.
    bool getWayPoints(QString &text, int way);
    bool getWayGraphText(QString &text, int &enable, int &visible, int &lock, int way);

    int ways() const { return m_ways; }

protected:
    WayGraph(int ways, int points, const GraphAxis &axis);

    bool hasWay(int way) const { return way >= 0 && way < m_ways; }
    // The way's curve at grid index i, in the axis's unit.
    virtual int wayValue(int way, int index) const = 0;
    virtual int wayEnable(int way) const;

    FrequencyGrid m_grid;
    GraphAxis m_axis;

private:
    int m_ways = 0;
};
