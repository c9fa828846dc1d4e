/*
 * Builds, parses and reads typed parameters. Each factory writes the type byte and a big-endian
 * value into the raw form. A byte string is split into its 5-byte head (type and u32 length) and
 * its payload, both on construction and in parse. The readers fetch big-endian bytes across both
 * parts, and describe renders a parameter for the traffic log.
 */
#include "codec/param.h"

#include "codec/wire.h"

#include <cstring>

namespace devsim {

namespace {

// Writes the type byte, then the low width bytes of value with the most significant first, so u16
// 5 gives 02 00 05.
QByteArray typed(quint8 type, quint64 value, int width)
{
    QByteArray raw;
    raw.append(char(type));
    for (int i = width - 1; i >= 0; --i)
        raw.append(char((value >> (8 * i)) & 0xFF));
    return raw;
}

constexpr int kDescribedBytes = 48;
constexpr int kBytesHeadSize = 5; // type byte and u32 length

} // namespace

Param::Param(const QByteArray &raw)
{
    // A byte string's raw form is split at the head whatever its length field says; any shorter or
    // other form stays whole in m_raw.
    if (raw.size() >= kBytesHeadSize && quint8(raw[0]) == TypeBytes) {
        m_raw = raw.left(kBytesHeadSize);
        m_payload = raw.mid(kBytesHeadSize);
    } else {
        m_raw = raw;
    }
}

Param Param::none()
{
    return Param(QByteArray(1, char(TypeNone)));
}
Param Param::u8(quint8 value)
{
    return Param(typed(TypeU8, value, 1));
}
Param Param::u16(quint16 value)
{
    return Param(typed(TypeU16, value, 2));
}
Param Param::u32(quint32 value)
{
    return Param(typed(TypeU32, value, 4));
}
Param Param::s8(qint8 value)
{
    // The cast keeps the two's complement bits, so s8(-1) is 81 FF.
    return Param(typed(TypeS8, quint8(value), 1));
}
Param Param::s16(qint16 value)
{
    return Param(typed(TypeS16, quint16(value), 2));
}
Param Param::s32(qint32 value)
{
    return Param(typed(TypeS32, quint32(value), 4));
}

Param Param::f32(float value)
{
    quint32 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Param(typed(TypeFloat, bits, 4));
}

Param Param::f64(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Param(typed(TypeDouble, bits, 8));
}

Param Param::bytes(const QByteArray &value)
{
    QByteArray head(1, char(TypeBytes));
    appendU32(head, quint32(value.size()));
    return Param(head, value);
}

Param Param::text(const QString &value)
{
    return bytes(value.toUtf8());
}
Param Param::fromRaw(const QByteArray &raw)
{
    return Param(raw);
}

int Param::valueSize(quint8 type)
{
    switch (type) {
    case TypeU8:
    case TypeS8:
        return 1;
    case TypeU16:
    case TypeS16:
        return 2;
    case TypeU32:
    case TypeS32:
    case TypeFloat:
        return 4;
    case TypeDouble:
        return 8;
    case TypeBytes:
        return -1;
    default:
        return 0;
    }
}

bool Param::parse(const QByteArray &bytes, int &pos, int end, Param &out)
{
    if (pos >= end)
        return false;
    const quint8 type = quint8(bytes[pos]);
    // An unknown type gives size 0, so that parameter is only its type byte. A byte string's size
    // is read below from its length field.
    qint64 size = valueSize(type);
    if (size < 0) {
        // The type byte and the 4-byte length must fit before the length is read.
        if (qint64(pos) + 5 > end)
            return false;
        // Sizes are 64-bit, so a length near 4 GiB cannot overflow the bound check. Example:
        // length 3 makes size 7, and the parameter takes 8 bytes.
        size = 4 + qint64(readU32(bytes, pos + 1));
    }
    if (qint64(pos) + 1 + size > end)
        return false;
    out = type == TypeBytes
        ? Param(bytes.mid(pos, kBytesHeadSize), bytes.mid(pos + kBytesHeadSize, int(size - 4)))
        : Param(bytes.mid(pos, int(1 + size)));
    pos += int(1 + size);
    return true;
}

quint64 Param::readBigEndian(int width) const
{
    // Reads width bytes after the type byte, across m_raw and then m_payload. For a byte string,
    // toU32 therefore yields its length field.
    if (m_raw.size() + m_payload.size() < 1 + width)
        return 0;
    quint64 value = 0;
    for (int i = 1; i <= width; ++i) {
        const char byte = i < m_raw.size() ? m_raw[i] : m_payload[i - m_raw.size()];
        value = (value << 8) | quint8(byte);
    }
    return value;
}

quint8 Param::toU8() const
{
    return quint8(readBigEndian(1));
}
quint16 Param::toU16() const
{
    return quint16(readBigEndian(2));
}
quint32 Param::toU32() const
{
    return quint32(readBigEndian(4));
}

float Param::toFloat() const
{
    const quint32 bits = quint32(readBigEndian(4));
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double Param::toDouble() const
{
    const quint64 bits = readBigEndian(8);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QByteArray Param::payload() const
{
    if (type() == TypeBytes)
        return m_payload;
    // A non-string form has a payload only when fromRaw gave it more than 5 bytes; the payload is
    // then everything after the fifth byte.
    return m_raw.size() < kBytesHeadSize ? QByteArray() : m_raw.mid(kBytesHeadSize);
}

QString Param::toText() const
{
    QByteArray bytes = payload();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromUtf8(bytes);
}

qint64 Param::number() const
{
    switch (type()) {
    case TypeU8:
        return toU8();
    case TypeU16:
        return toU16();
    case TypeU32:
        return toU32();
    case TypeS8:
        return toS8();
    case TypeS16:
        return toS16();
    case TypeS32:
        return toS32();
    default:
        // Float, double, byte string, none and unknown types all give 0.
        return 0;
    }
}

QString Param::describe() const
{
    switch (type()) {
    case TypeNone:
        return QStringLiteral("none");
    case TypeU8:
        return QStringLiteral("u8:%1").arg(toU8());
    case TypeU16:
        return QStringLiteral("u16:%1").arg(toU16());
    case TypeU32:
        return QStringLiteral("u32:%1").arg(toU32());
    case TypeS8:
        return QStringLiteral("s8:%1").arg(toS8());
    case TypeS16:
        return QStringLiteral("s16:%1").arg(toS16());
    case TypeS32:
        return QStringLiteral("s32:%1").arg(toS32());
    case TypeFloat:
        return QStringLiteral("f32:%1").arg(double(toFloat()));
    case TypeDouble:
        return QStringLiteral("f64:%1").arg(toDouble());
    // hexText gets one byte past the limit, so a payload over 48 bytes shows 48 and ends in "...",
    // while a 48-byte payload shows whole.
    case TypeBytes:
        // Only the described head is copied: a payload may be a whole image.
        return QStringLiteral("bytes[%1]:%2")
            .arg(m_payload.size())
            .arg(QString::fromLatin1(
                hexText(m_payload.left(kDescribedBytes + 1), kDescribedBytes)));
    default:
        // An unknown type shows its type byte as two hex digits, e.g. 0x05 as type05.
        return QStringLiteral("type%1").arg(type(), 2, 16, QLatin1Char('0'));
    }
}

} // namespace devsim
