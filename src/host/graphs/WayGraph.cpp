/*
 * Fills and renders one curve per way: calculate() has sumCurves fill each way in order, and
 * getWayGraphText writes the header and then one point per grid index, each y measured from the
 * axis bottom.
 */
#include "WayGraph.h"

WayGraph::WayGraph(int ways, int points, const GraphAxis &axis)
    : m_grid(points)
    , m_axis(axis)
    , m_ways(ways >= 1 && ways <= maxWays && m_grid.isValid() ? ways : 0)
{ }

bool WayGraph::calculate()
{
    for (int way = 0; way < m_ways; ++way) {
        if (!sumCurves(way))
            return false;
    }
    return true;
}

void WayGraph::setXMax()
{
    m_xMax = m_grid.size() - 1;
}

void WayGraph::setYMax()
{
    m_yMax = m_axis.range;
}

int WayGraph::wayEnable(int /*way*/) const
{
    return 1;
}

bool WayGraph::getWayPoints(QString &text, int way)
{
    if (!hasWay(way))
        return false;
    QString point;
    text.reserve(text.size() + m_grid.size() * 10);
    for (int i = 0; i < m_grid.size(); ++i) {
        pointText(point, i, wayValue(way, i) - m_axis.bottom);
        text += point;
    }
    return true;
}

bool WayGraph::getWayGraphText(QString &text, int &enable, int &visible, int &lock, int way)
{
    if (!hasWay(way))
        return false;
    writeHeader(text);
    getWayPoints(text, way);
    enable = wayEnable(way);
    visible = 1;
    return getLock(lock);
}
