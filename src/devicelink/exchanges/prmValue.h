#pragma once

#include <QByteArray>
#include <QVariantMap>

class ParameterDatas;
class requestBlock;

// Parameter values and addresses as the parameter messages carry them. The
// "type" number (1 to 12) picks the value type code on the wire (class in the
// high byte, width in bytes in the low byte) and the encoding of the value
// bytes, all big-endian; 11 is UTF-8 text with a terminating zero.
namespace prmValue {

// 0 for a type number outside 1 to 12.
quint16 prmTypeCode(quint32 type);
// 0 for a code outside the table.
int prmTypeFromCode(quint16 code);

// The value bytes of "val" by "type"; false when either is missing, the type
// is outside 1 to 12, or nothing results. With the text limit a text is cut by
// whole characters so that it and its terminator fit in "maxLength" bytes.
bool encodePrmValue(const QVariantMap &map, bool textLimit, QByteArray &bytes);
// Stores "val" read from the value bytes; a value shorter than its type's
// width reads as 0. False, and nothing stored, for a type outside 1 to 12.
bool decodePrmValue(QVariantMap &map, int type, const QByteArray &bytes);

// Appends the address and value type code of the map's parameter, and the
// value blob when asked; false, and nothing usable, when a key is missing or
// does not convert.
bool appendPrmBlock(requestBlock &block, const QVariantMap &map, bool withValue, bool textLimit);

// The address at params[first..first+6] compared with the map's, the memory,
// component and index as 32-bit numbers, the rest as 16-bit ones.
bool sameAddress(const ParameterDatas &params, int first, const QVariantMap &map);
// Writes the address, "type" and "val" of a received parameter message (the
// address at params[first], then the value type code, then the value blob)
// into the map; false when its value type code is outside the table.
bool readPrmMessage(const ParameterDatas &params, int first, QVariantMap &map);

} // namespace prmValue
