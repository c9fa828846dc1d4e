/*
 * Converts parameter values between text and wire bytes by type number. Each number maps through
 * the kTypes table to a wire code, a width and a sign. The float, double and text types have their
 * own branches. Every other type is a big-endian integer of the row's width.
 */
#include "codec/valueCodec.h"

#include <cstring>

namespace devsim {

namespace {

struct TypeRow
{
    int number;
    quint16 code;
    int width;
    bool isSigned;
};

// Type 12 travels with the code of class 4 (floating point), width 8.
constexpr TypeRow kTypes[] = {
    {1, 0x0001, 1, true},
    {2, 0x0002, 2, true},
    {3, 0x0004, 4, true},
    {4, 0x0101, 1, false},
    {5, 0x0102, 2, false},
    {6, 0x0104, 4, false},
    {7, 0x0201, 1, true},
    {8, 0x0202, 2, true},
    {9, 0x0204, 4, true},
    {10, 0x0404, 4, true},
    {11, 0x0301, 0, false},
    {12, 0x0408, 8, true},
};

const TypeRow *rowOf(int number)
{
    for (const TypeRow &row : kTypes)
        if (row.number == number)
            return &row;
    return nullptr;
}

QByteArray bigEndian(quint64 value, int width)
{
    QByteArray bytes;
    for (int i = width - 1; i >= 0; --i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

quint64 readBigEndian(const QByteArray &bytes, int width)
{
    quint64 value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

} // namespace

quint16 valueTypeCode(int typeNumber)
{
    const TypeRow *row = rowOf(typeNumber);
    return row ? row->code : 0;
}

int valueTypeNumber(quint16 code)
{
    for (const TypeRow &row : kTypes)
        if (row.code == code)
            return row.number;
    return 0;
}

bool encodeValueText(int typeNumber, const QString &text, QByteArray &bytes)
{
    const TypeRow *row = rowOf(typeNumber);
    if (!row)
        return false;
    bool ok = false;
    // Text travels as UTF-8 with one terminating zero, so "ab" becomes 61 62 00.
    if (typeNumber == kTextType) {
        bytes = text.toUtf8();
        bytes.append('\0');
        return true;
    }
    if (typeNumber == 10) {
        const float value = text.toFloat(&ok);
        quint32 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        bytes = bigEndian(bits, 4);
        return ok;
    }
    if (typeNumber == 12) {
        const double value = text.toDouble(&ok);
        quint64 bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        bytes = bigEndian(bits, 8);
        return ok;
    }
    // Base 0 also accepts a 0x prefix. Only the low width bytes are written: for type 1, -1 gives
    // FF, and 300 gives 2C with ok still true.
    const quint64 value
        = row->isSigned ? quint64(text.toLongLong(&ok, 0)) : text.toULongLong(&ok, 0);
    bytes = bigEndian(value, row->width);
    return ok;
}

QString decodeValueText(int typeNumber, const QByteArray &bytes)
{
    const TypeRow *row = rowOf(typeNumber);
    if (!row)
        return {};
    if (typeNumber == kTextType) {
        // Without a zero, the whole value is taken as text.
        const int zero = bytes.indexOf('\0');
        return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
    }
    // Bytes beyond the row's width are ignored.
    const quint64 raw = bytes.size() < row->width ? 0 : readBigEndian(bytes, row->width);
    if (typeNumber == 10) {
        const quint32 bits = quint32(raw);
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return QString::number(double(value));
    }
    if (typeNumber == 12) {
        double value = 0;
        std::memcpy(&value, &raw, sizeof value);
        // 17 significant digits, so the text converts back to the same double.
        return QString::number(value, 'g', 17);
    }
    if (!row->isSigned)
        return QString::number(raw);
    // Sign-extends from the row's width: for width 2 the shift is 48, and FFFE becomes -2.
    const int shift = 64 - 8 * row->width;
    return QString::number(qint64(raw << shift) >> shift);
}

} // namespace devsim
