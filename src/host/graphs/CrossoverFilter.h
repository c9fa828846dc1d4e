#pragma once

#include <cstdint>

// One crossover filter: up to four cascaded first- and second-order sections
// of an alignment (Butterworth, Bessel, Linkwitz-Riley or a variable Q) at
// one crossover frequency, evaluated at one frequency.
struct CrossoverFilter
{
    std::uint8_t pass = 0; // 0 low-pass, 1 high-pass
    std::uint8_t family = 0; // 0 the Q table, 1 the Bessel table
    std::uint8_t order = 0; // 0 none, then 6, 12, 18, 24, 36, 48 dB per octave
    std::uint8_t column = 0; // column of the Q table, 0 .. 12
    float f0 = 0; // crossover frequency, tenths of a hertz
    float freq = 0; // frequency of evaluation, same unit
    float level = 0; // result, dB
    float phase = 0; // result, radians
};

// The highest type code, and the shapes that select a column of the Q table.
constexpr int lastCrossoverType = 19;
constexpr int lowestCrossoverShape = -6;
constexpr int highestCrossoverShape = 6;

// Whether a type code's column comes from the shape rather than the table.
bool isVariableCrossoverType(int type);

// Fills pass, family, order, column and f0 from the type code; a variable
// code's column is shape + 6 in 8 bits. False for a code above 19.
bool makeCrossoverFilter(
    std::uint8_t pass, std::uint8_t type, std::uint8_t shape, float f0, CrossoverFilter &out);

// Level and phase of the whole filter at filter.freq, the sections' phases
// summed without wrapping. False, record unchanged, for a pass, family,
// order or column out of range, or a section that cannot be evaluated.
bool calcCrossoverFilter(CrossoverFilter &filter);
