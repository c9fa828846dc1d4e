#pragma once

#include "componentLayout.h"

#include <QVariant>

// One stored parameter value with its extension bits. Numbers of every type
// fit a double exactly (32-bit integers, single and double floats).
struct prmSlot
{
    double num = 0;
    QString text; // type 11 only
    quint16 exbit = 0;
};

// A requested value in the stored form. Numbers (also as text) are rounded to
// the type and clamped into [min, max]; anything that is no number, and NaN,
// is refused. Text must be text without a zero character; it is shortened by
// whole characters until it fits maxLength with its terminator.
bool storedNumber(const prmLayout &prm, const QVariant &value, double &out);
bool storedText(const prmLayout &prm, const QVariant &value, QString &out);

// Rounds and clamps a finite number into the parameter's range.
double fitNumber(const prmLayout &prm, double value);
QString fitText(const prmLayout &prm, const QString &text);

// A number as the QVariant type that the parameter's type reads back as.
QVariant typedValue(quint8 type, double number);

QVariant valueOf(const prmLayout &prm, const prmSlot &slot);
QString displayText(const prmLayout &prm, const prmSlot &slot);

// The "flags" masks that readers send and the keys each fills in. Bit 31 of
// the mask marks an acknowledged write and selects nothing. A missing mask
// reads the value and its type. False for a mask that is not one of them.
bool fillPrmKeys(QVariantMap &map, const prmLayout &prm, const prmSlot &slot, const QVariant &flags);

// The whole record of mask 511.
void fillFullRecord(QVariantMap &map, const prmLayout &prm, const prmSlot &slot);
