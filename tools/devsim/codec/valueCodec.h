#pragma once

#include <QByteArray>
#include <QString>

// Parameter values inside the value blob of a parameter message: the type
// number (1 to 12) selects the value type code on the wire and the encoding.
namespace devsim {

constexpr int kTextType = 11;

// 0 when the type number is outside 1 to 12.
quint16 valueTypeCode(int typeNumber);
// 0 when the code is none of the table's.
int valueTypeNumber(quint16 code);

// A value given as text (a decimal number, a float, or the text itself for
// type 11) to its value bytes; false when it does not convert.
bool encodeValueText(int typeNumber, const QString &text, QByteArray &bytes);
// Value bytes back to text; a too short value reads as 0.
QString decodeValueText(int typeNumber, const QByteArray &bytes);

} // namespace devsim
