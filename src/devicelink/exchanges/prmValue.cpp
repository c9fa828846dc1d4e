/*
 * Converts parameter values between a map's "type" and "val" keys and big-endian wire bytes, and
 * writes or reads the parameter address around them in request and received messages. A type
 * number indexes one code table: the low byte of the code gives the width, and kindOf picks the
 * encoding. appendPrmBlock checks every address key and encodes the value before it touches the
 * block. It then writes the address, the type code and, when asked, the value. sameAddress and
 * readPrmMessage read the same fields in the same order from a received parameter list, with the
 * type code at first+7 and the value blob at first+8.
 */
#include "exchanges/prmValue.h"

#include "exchanges/requestBlock.h"
#include "mapGetters.h"
#include "parameterCodes.h"
#include "protocol/parameterData.h"
#include "stringHelpers.h"

#include <array>
#include <climits>
#include <cstring>

namespace prmValue {

namespace {

constexpr quint32 kFirstType = 1;
constexpr quint32 kLastType = 12;

// Indexed by type number; the double's code follows the others' rule (class
// 4 floating point, width 8).
constexpr std::array<quint16, kLastType + 1> kTypeCodes = {0x0000, 0x0001, 0x0002, 0x0004, 0x0101,
    0x0102, 0x0104, 0x0201, 0x0202, 0x0204, 0x0404, 0x0301, 0x0408};

enum class Kind { Signed, Unsigned, Float, Double, Text };

// Any type not matched as unsigned, float, double or text falls to Signed, so callers check the
// range before relying on the kind.
Kind kindOf(quint32 type)
{
    switch (prmType(type)) {
    case prmType::uint8:
    case prmType::uint16:
    case prmType::uint32:
        return Kind::Unsigned;
    case prmType::float32:
        return Kind::Float;
    case prmType::text:
        return Kind::Text;
    case prmType::float64:
        return Kind::Double;
    default:
        return Kind::Signed;
    }
}

int widthOf(quint32 type)
{
    // The width in bytes is the low byte of the type's code; std::array::at throws for a type past
    // 12, so callers check the range first.
    return kTypeCodes.at(type) & 0xFF;
}

QByteArray bigEndian(quint64 bits, int width)
{
    QByteArray bytes(width, '\0');
    // Fills from the last byte backward, taking the lowest 8 bits each time, so only the low
    // `width` bytes survive: 0x10203 with width 2 gives 02 03, and -1 as a 64-bit pattern with
    // width 2 gives FF FF.
    for (int i = width - 1; i >= 0; --i, bits >>= 8)
        bytes[i] = char(bits & 0xFF);
    return bytes;
}

quint64 readBigEndian(const QByteArray &bytes, int width)
{
    quint64 bits = 0;
    // Reads the first `width` bytes, most significant first; the caller makes sure there are that
    // many, and any further bytes are ignored, so bytes 01 02 give 0x0102.
    for (int i = 0; i < width; ++i)
        bits = (bits << 8) | quint8(bytes.at(i));
    return bits;
}

QByteArray encodeText(const QVariantMap &map, const QVariant &value, bool textLimit)
{
    quint32 maxLength = 0;
    // Without the text limit, or without a convertible "maxLength", the limit passed on is 0; it
    // is clamped to INT_MAX because the helper takes an int.
    if (!textLimit || !getMapUInt(maxLength, map, "maxLength"))
        maxLength = 0;
    QByteArray bytes = utf8Truncate(value.toString(), int(qMin<quint32>(maxLength, INT_MAX)));
    // The terminator is appended after the cut, so the result is never empty.
    bytes.append('\0');
    return bytes;
}

QVariant decodeNumber(quint32 type, quint64 bits)
{
    switch (kindOf(type)) {
    case Kind::Unsigned:
        // Unsigned kinds keep the low 32 bits with no sign extension.
        return QVariant::fromValue(quint32(bits));
    case Kind::Float: {
        // A float's bit pattern sits in the low 32 bits; memcpy reinterprets it without converting
        // the number.
        const quint32 raw = quint32(bits);
        float value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return QVariant::fromValue(value);
    }
    case Kind::Double: {
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return QVariant::fromValue(value);
    }
    default:
        break;
    }
    // Signed values are sign-extended from their width: one byte FF reads as -1 and two bytes FF
    // FE as -2, while wider values take the low 32 bits.
    switch (widthOf(type)) {
    case 1:
        return QVariant::fromValue(qint32(qint8(bits)));
    case 2:
        return QVariant::fromValue(qint32(qint16(bits)));
    default:
        return QVariant::fromValue(qint32(bits));
    }
}

} // namespace

quint16 prmTypeCode(quint32 type)
{
    // Type 0 and anything above 12 give 0, the "no type" code every caller tests for.
    return type >= kFirstType && type <= kLastType ? kTypeCodes.at(type) : 0;
}

int prmTypeFromCode(quint16 code)
{
    // Code 0 is no type without a search; the search starts at type 1 and the first match wins.
    if (code == 0)
        return 0;
    for (quint32 type = kFirstType; type <= kLastType; ++type) {
        if (kTypeCodes.at(type) == code)
            return int(type);
    }
    return 0;
}

bool encodePrmValue(const QVariantMap &map, bool textLimit, QByteArray &bytes)
{
    quint32 type = 0;
    const auto value = map.constFind(QStringLiteral("val"));
    // "type" and "val" must both be present and the type in range; "val" may be any variant and is
    // converted below by kind.
    if (!getMapUInt(type, map, "type") || value == map.constEnd() || prmTypeCode(type) == 0)
        return false;
    switch (kindOf(type)) {
    case Kind::Text:
        bytes = encodeText(map, *value, textLimit);
        break;
    case Kind::Float: {
        const float number = value->toFloat();
        quint32 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        bytes = bigEndian(bits, 4);
        break;
    }
    case Kind::Double: {
        const double number = value->toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        bytes = bigEndian(bits, 8);
        break;
    }
    case Kind::Unsigned:
        // Numbers go through 64 bits and are cut to the type's width, so an out-of-range value is
        // sent as its low bytes rather than refused.
        bytes = bigEndian(value->toULongLong(), widthOf(type));
        break;
    case Kind::Signed:
        bytes = bigEndian(quint64(value->toLongLong()), widthOf(type));
        break;
    }
    // Text always carries its terminator; a number's bytes are empty only if its width is zero.
    return !bytes.isEmpty();
}

bool decodePrmValue(QVariantMap &map, int type, const QByteArray &bytes)
{
    // A non-positive type, which prmTypeFromCode gives for an unknown code, is refused before any
    // table lookup.
    const quint16 code = type > 0 ? prmTypeCode(quint32(type)) : 0;
    if (code == 0)
        return false;
    // Text takes the received bytes as they are; no width applies.
    if (prmType(type) == prmType::text) {
        map.insert(QStringLiteral("val"), fromUtf8Bytes(bytes));
        return true;
    }
    const int width = widthOf(quint32(type));
    // A blob shorter than the width decodes as 0 rather than failing.
    const quint64 bits = bytes.size() >= width ? readBigEndian(bytes, width) : 0;
    map.insert(QStringLiteral("val"), decodeNumber(quint32(type), bits));
    return true;
}

bool appendPrmBlock(requestBlock &block, const QVariantMap &map, bool withValue, bool textLimit)
{
    quint32 mem = 0, cpt = 0, index = 0, type = 0;
    quint16 elm = 0, xPos = 0, yPos = 0, prmNo = 0;
    // Every key is checked before the block is touched, so a missing key leaves the block as it
    // was.
    if (!getMapUInt(mem, map, "mem") || !getMapUInt(cpt, map, "cpt")
        || !getMapUInt(index, map, "index") || !getMapUShort(elm, map, "elm")
        || !getMapUShort(xPos, map, "xPos") || !getMapUShort(yPos, map, "yPos")
        || !getMapUShort(prmNo, map, "prmNo") || !getMapUInt(type, map, "type")
        || prmTypeCode(type) == 0)
        return false;
    QByteArray value;
    // The value is encoded before anything is written, for the same reason.
    if (withValue && !encodePrmValue(map, textLimit, value))
        return false;
    // The memory goes out as 16 bits and the component and index as 32; sameAddress and
    // readPrmMessage read this same order from first to first+7.
    block.u16(quint16(mem))
        .u32(cpt)
        .u16(elm)
        .u16(xPos)
        .u16(yPos)
        .u16(prmNo)
        .u32(index)
        .u16(prmTypeCode(type));
    if (withValue)
        block.bytes(value);
    // isValid also reflects any parameter of the block that failed earlier, not only these.
    return block.isValid();
}

bool sameAddress(const ParameterDatas &params, int first, const QVariantMap &map)
{
    quint32 mem = 0, cpt = 0, index = 0;
    quint16 elm = 0, xPos = 0, yPos = 0, prmNo = 0;
    if (!getMapUInt(mem, map, "mem") || !getMapUInt(cpt, map, "cpt")
        || !getMapUInt(index, map, "index") || !getMapUShort(elm, map, "elm")
        || !getMapUShort(xPos, map, "xPos") || !getMapUShort(yPos, map, "yPos")
        || !getMapUShort(prmNo, map, "prmNo"))
        return false;
    // Compares the fields in wire order, and the first difference ends the comparison.
    return params.at(first)->toU16() == mem && params.at(first + 1)->toU32() == cpt
        && params.at(first + 2)->toU16() == elm && params.at(first + 3)->toU16() == xPos
        && params.at(first + 4)->toU16() == yPos && params.at(first + 5)->toU16() == prmNo
        && params.at(first + 6)->toU32() == index;
}

bool readPrmMessage(const ParameterDatas &params, int first, QVariantMap &map)
{
    // An unknown code gives type 0, which makes decodePrmValue fail before the map is changed.
    const int type = prmTypeFromCode(params.at(first + 7)->toU16());
    ProByteArray blob;
    params.at(first + 8)->toBytes(blob);
    // The value is decoded first, so a failure leaves the map without a partial address.
    if (!decodePrmValue(map, type, blob.toByteArray()))
        return false;
    map.insert(QStringLiteral("mem"), QVariant::fromValue(quint32(params.at(first)->toU16())));
    map.insert(QStringLiteral("cpt"), QVariant::fromValue(params.at(first + 1)->toU32()));
    map.insert(QStringLiteral("elm"), QVariant::fromValue(params.at(first + 2)->toU16()));
    map.insert(QStringLiteral("xPos"), QVariant::fromValue(params.at(first + 3)->toU16()));
    map.insert(QStringLiteral("yPos"), QVariant::fromValue(params.at(first + 4)->toU16()));
    map.insert(QStringLiteral("prmNo"), QVariant::fromValue(params.at(first + 5)->toU16()));
    map.insert(QStringLiteral("index"), QVariant::fromValue(params.at(first + 6)->toU32()));
    map.insert(QStringLiteral("type"), QVariant::fromValue(quint32(type)));
    return true;
}

} // namespace prmValue
