#pragma once

#include <cstdint>

// One analogue filter section evaluated at one frequency. kind names the
// section (0 flat, 1 peaking, 2/3 high-pass of first/second order, 4/5
// low-pass, 6 band-pass, 7 notch, 8/9 low shelf, 10/11 high shelf, 12/13
// all-pass, 14 high shelf with f0 at the bottom of its slope, 15 pure delay).
// freq is in f0's unit, except for the delay, whose f0 is in milliseconds
// and freq in hertz. level (dB) and phase (radians) are the results.
struct FilterSection
{
    std::uint8_t kind = 0;
    float f0 = 0;
    float freq = 0;
    float gain = 0;
    float q = 0;
    float level = 0;
    float phase = 0;
};

// Writes level and phase and returns true; returns false with the record
// unchanged for a kind above 15, an input that is not finite, an f0 or q the
// kind would divide by that is not positive, or a result that is not finite.
bool calcFilterSection(FilterSection &section);
