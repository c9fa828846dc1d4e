#pragma once

#include <vector>

// N frequencies in tenths of a hertz, evenly spaced on a logarithmic axis from
// 20 Hz (200) to 20 kHz (200000). Curves are held in arrays of maxPoints
// entries, so a grid outside minPoints .. maxPoints is refused: it is empty
// and not valid, and the graph built on it does nothing.
class FrequencyGrid
{
public:
    static constexpr int minPoints = 2;
    static constexpr int maxPoints = 1000;

    explicit FrequencyGrid(int points);

    bool isValid() const { return !m_tenths.empty(); }
    int size() const { return int(m_tenths.size()); }
    int at(int index) const { return m_tenths[std::size_t(index)]; }
    // First index whose frequency is at least `tenths`; size() when none is.
    int firstAtLeast(int tenths) const;

private:
    std::vector<int> m_tenths;
};
