#include "FrequencyGrid.h"

#include <algorithm>
#include <cmath>

FrequencyGrid::FrequencyGrid(int points)
{
    if (points < minPoints || points > maxPoints)
        return;
    m_tenths.reserve(std::size_t(points) + 1);
    // One multiplication per point, as the ends of the axis are drawn from
    // it: the last point lands on 200000 within rounding.
    const double step = std::pow(1000.0, 1.0 / double(points - 1));
    double f = 200.0;
    for (int i = 0; i < points; ++i) {
        m_tenths.push_back(f - std::floor(f) >= 0.5 ? int(std::ceil(f)) : int(f));
        f *= step;
    }
}

int FrequencyGrid::firstAtLeast(int tenths) const
{
    return int(std::lower_bound(m_tenths.begin(), m_tenths.end(), tenths) - m_tenths.begin());
}
