#pragma once

// The value axis of a graph, top and bottom with their difference: tenths of
// a dB for a level axis, hundredths of a radian for a phase axis.
struct GraphAxis
{
    int top = 0;
    int bottom = 0;
    int range = 0;

    static GraphAxis level(int topDb, int bottomDb);
    static GraphAxis phase(int topDegrees, int bottomDegrees);
};

// Half away from zero, as the axes and the phase points are rounded.
int roundHalfAway(float value);
