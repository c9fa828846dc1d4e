#pragma once

#include "requestCodes.h"

#include <QString>
#include <QVariantMap>

// The fixed curves between the editor's evenly spaced positions and what the
// parameter memory stores (hertz, hundredths of a dB, Q-table indexes), and
// the text forms that belong to them. Pure computation on constant tables.
//
// The curve functions return resultCode::ok or resultCode::failed; the text
// functions return a success flag. Non-finite numbers are always refused.

// Size of both level tables; index 0 stands for off (-138.01 dB).
constexpr int levelTableSize = 1024;
// Size of the Q table and of the bandwidth table; a Q parameter's maximum is qTableSize - 1.
constexpr int qTableSize = 113;

// Entry `index` of the Q table of the parametric equaliser (0.1 .. 63). False,
// q untouched, for an index outside 0 .. qTableSize - 1.
bool qTableEntry(double &q, int index);

// Curve point of a frequency, one eightieth of a decade apart, point 0 at
// about 15.85 Hz, no upper limit. Below about 15.62 Hz, or not finite: point
// 0 and failed.
resultCode frequencyToCurvePoint(int &point, float hz);

// Frequency of a curve point limited to 0 .. 255, in single precision; always ok.
resultCode curvePointToFrequency(float &hz, int point);

// Level-table index (0 .. 1023) nearest to `level` (hundredths of a dB) in the
// table that `max` chooses (0: the table ending at 0 dB, otherwise the one
// ending at +10 dB); of two equally near entries the higher. Always ok.
resultCode levelToTableIndex(int &index, int level, int min, int max);

// Level in hundredths of a dB of a table index limited to 0 .. 1023, in the
// table that `max` chooses; index 0 gives -13801. Always ok.
resultCode tableIndexToLevel(int &level, int index, int min, int max);

// The finite number a text begins with: digits, an optional point and digits
// (no sign), and, where allowed, a trailing lower-case "k" that multiplies by
// 1000. False, `number` untouched, when the text begins with none.
bool leadingNumber(double &number, const QString &text, bool allowKilo);

// Bandwidth in octaves of the bandwidth-table entry qMax - qIndex, with three
// decimals where it has fewer ("1.010"). False, text untouched, when the entry
// lies outside the table.
bool bandwidthText(QString &text, int qIndex, int qMax);

// Q index (0 .. 112) of the bandwidth entry nearest to the number the text
// begins with; sets address "type" to 5. False, nothing written, when the text
// does not begin with a finite decimal number.
bool bandwidthTextToQIndex(float &qIndex, QVariantMap &address, const QString &text);

// Frequency of a text such as "440", "1.5k" (lower-case k only), limited to
// address "min" .. "max" and placed on the frequency curve; sets address
// "type" to 10. False, nothing written, when the text is no finite number or
// the frequency lies below the curve.
bool frequencyTextToHz(float &hz, QVariantMap &address, const QString &text);
