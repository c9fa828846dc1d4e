#include "delayUnits.h"

#include <QString>

#include <cmath>
#include <cstring>

namespace {

struct delayUnitRow
{
    double factor;
    float constant;
    int decimals; // of the display text: the factor's power of ten
};

const delayUnitRow delayUnitTable[delayUnitCount] = {
    {100, 1.0f, 2}, // "msec"
    {1, delaySampleRate, 0}, // "SAMPLE": samples per second
    {10, 343.59f, 1}, // "METER": speed of sound, metres per second
    {10, 1127.26f, 1}, // "FEET": speed of sound, feet per second
    {100, 30.0f, 2}, // "FRAME": frames per second
    {1000, 120.0f, 3}, // "BEAT": beats per minute
};

enum unitIndex : unsigned { msec = 0, beat = 5 };

// A time in microseconds in the unit, and back. The divisions stay separate
// rather than folded into one constant: a value that lands on a half rounds
// by the last bit.
double unitValue(unsigned unit, double time, double constant)
{
    if (unit == msec)
        return time * constant / 1000;
    if (unit == beat)
        return time * constant / 1000 / 60 / 1000;
    return time * constant / 1000 / 1000;
}

double microseconds(unsigned unit, double value, double constant)
{
    if (unit == msec)
        return value / constant * 1000;
    if (unit == beat)
        return value / constant * 1000 * 60 * 1000;
    return value / constant * 1000 * 1000;
}

// Rounded half up and truncated toward zero as a 64-bit integer, of which the
// low 32 bits are kept; a result beyond 64 bits is refused.
bool roundedLow32(int &out, double x)
{
    const double rounded = x + 0.5;
    if (!(std::fabs(rounded) < 9.2e18))
        return false;
    out = int(quint32(quint64(qint64(rounded))));
    return true;
}

} // namespace

quint32 delayUnitFactor(double &factor, unsigned unit)
{
    if (unit >= delayUnitCount)
        return delayUnitInvalid;
    factor = delayUnitTable[unit].factor;
    return 0;
}

quint32 delayUnitConstant(float &constant, unsigned unit)
{
    if (unit >= delayUnitCount)
        return delayUnitInvalid;
    constant = delayUnitTable[unit].constant;
    return 0;
}

quint32 microsecondsToUnits(unsigned unit, quint32 time, float constant, int &display)
{
    if (unit >= delayUnitCount)
        return delayUnitInvalid;
    const double value = unitValue(unit, double(time), double(constant));
    return roundedLow32(display, delayUnitTable[unit].factor * value) ? 0 : delayUnitInvalid;
}

quint32 unitsToMicroseconds(unsigned unit, quint32 display, float constant, int &time)
{
    if (unit >= delayUnitCount)
        return delayUnitInvalid;
    const double value = double(display) / delayUnitTable[unit].factor;
    return roundedLow32(time, microseconds(unit, value, double(constant))) ? 0 : delayUnitInvalid;
}

// Formatted in the C locale whatever the process's locale, so the point
// never turns into a comma.
quint32 delayUnitText(unsigned unit, quint32 display, char *text, int size)
{
    if (unit >= delayUnitCount || size < 1)
        return delayUnitInvalid;
    const delayUnitRow &row = delayUnitTable[unit];
    const QByteArray formatted
        = QString::number(double(display) / row.factor, 'f', row.decimals).toLatin1();
    const int length = qMin(int(formatted.size()), size - 1);
    std::memcpy(text, formatted.constData(), size_t(length));
    text[length] = '\0';
    return 0;
}
