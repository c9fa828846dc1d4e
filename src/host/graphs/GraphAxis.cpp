/*
 * Converts axis ends given in whole dB or degrees into the integer units the graphs draw in. Each
 * end is converted on its own and the range is taken as their difference.
 */
#include "GraphAxis.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// Degrees to hundredths of a radian, the radians held in single precision.
int hundredthsOfRadian(int degrees)
{
    // 180 degrees gives pi, held as 3.1415927, which rounds to 314 hundredths.
    const float radians = float(double(degrees) * pi / 180.0);
    return roundHalfAway(radians * 100.0f);
}

} // namespace

int roundHalfAway(float value)
{
    return int(std::round(value));
}

GraphAxis GraphAxis::level(int topDb, int bottomDb)
{
    return {topDb * 10, bottomDb * 10, (topDb - bottomDb) * 10};
}

GraphAxis GraphAxis::phase(int topDegrees, int bottomDegrees)
{
    const int top = hundredthsOfRadian(topDegrees);
    const int bottom = hundredthsOfRadian(bottomDegrees);
    return {top, bottom, top - bottom};
}
