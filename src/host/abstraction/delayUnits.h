#pragma once

#include <QtGlobal>

// The units in which a delay element shows its time, which it stores in
// microseconds: 0 milliseconds, 1 samples, 2 metres, 3 feet, 4 video frames,
// 5 beats. A unit's display integer counts its display steps (hundredths of
// a millisecond, whole samples, tenths of a metre or foot, hundredths of a
// frame, thousandths of a beat). Every computation is in double precision.
//
// The functions return 0, or delayUnitInvalid for a unit of 6 or more.

constexpr unsigned delayUnitCount = 6;
constexpr quint32 delayUnitInvalid = 0x80000001u;
// Samples per second of the "SAMPLE" unit.
constexpr float delaySampleRate = 48000.0f;

// Display steps per unit (100 for milliseconds: d = 100 x ms).
quint32 delayUnitFactor(double &factor, unsigned unit);
// The unit's constant: 1, samples per second, speed of sound in metres and in
// feet per second, frames per second, beats per minute.
quint32 delayUnitConstant(float &constant, unsigned unit);

// Display integer of `time` microseconds, rounded half up; the low 32 bits of
// the 64-bit result.
quint32 microsecondsToUnits(unsigned unit, quint32 time, float constant, int &display);
// Microseconds of a display integer, rounded half up.
quint32 unitsToMicroseconds(unsigned unit, quint32 display, float constant, int &time);
// The display integer as the unit's decimal text ("10.00", "480", "3.4"),
// always terminated within `size` characters; `size` must be at least 1.
quint32 delayUnitText(unsigned unit, quint32 display, char *text, int size);
