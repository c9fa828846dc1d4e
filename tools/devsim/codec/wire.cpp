/*
 * Low-level encoding shared by the codec: the modulo-256 byte sum that every protocol sum uses,
 * big-endian and one little-endian integer writer, bounds-unchecked readers, SLIP framing of
 * packet bodies, and hex text for logs.
 */
#include "codec/wire.h"

namespace devsim {

quint8 byteSum(const QByteArray &bytes, int from, int to)
{
    // A to outside the array means its end, and a negative from means 0, so byteSum(bytes) sums
    // everything.
    if (to < 0 || to > bytes.size())
        to = bytes.size();
    // A wide accumulator over the raw bytes, built with vectorisation (see
    // CMakeLists.txt): a firmware image is summed twice per message. Only the
    // low byte counts.
    const auto *data = reinterpret_cast<const quint8 *>(bytes.constData());
    quint32 sum = 0;
    for (int i = qMax(from, 0); i < to; ++i)
        sum += data[i];
    // Example: FF and 02 sum to 0x101, giving 01.
    return quint8(sum);
}

void appendU16(QByteArray &out, quint16 value)
{
    out.append(char(value >> 8));
    out.append(char(value & 0xFF));
}

void appendU32(QByteArray &out, quint32 value)
{
    appendU16(out, quint16(value >> 16));
    appendU16(out, quint16(value & 0xFFFF));
}

void appendU32Le(QByteArray &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

quint16 readU16(const QByteArray &bytes, int pos)
{
    return quint16((quint8(bytes[pos]) << 8) | quint8(bytes[pos + 1]));
}

quint32 readU32(const QByteArray &bytes, int pos)
{
    return (quint32(readU16(bytes, pos)) << 16) | readU16(bytes, pos + 2);
}

QByteArray slipFrame(const QByteArray &body)
{
    QByteArray frame;
    frame.reserve(body.size() + 8);
    frame.append(kFrameEnd);
    for (char c : body) {
        // Example: the body DB C0 becomes C0 DB DD DB DC C0.
        if (c == kFrameEnd) {
            frame.append(kFrameEscape);
            frame.append(kEscapedEnd);
        } else if (c == kFrameEscape) {
            frame.append(kFrameEscape);
            frame.append(kEscapedEscape);
        } else {
            frame.append(c);
        }
    }
    frame.append(kFrameEnd);
    return frame;
}

bool slipUnescape(const QByteArray &escaped, QByteArray &body)
{
    // Unescaping never lengthens the data. The output is therefore written in place into a buffer
    // of the input's size and cut to length at the end.
    body.resize(escaped.size());
    char *out = body.data();
    for (int i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        if (c != kFrameEscape) {
            *out++ = c;
            continue;
        }
        // A trailing escape or an unknown escape code clears body and fails.
        if (i + 1 >= escaped.size()) {
            body.clear();
            return false;
        }
        const char next = escaped[++i];
        if (next == kEscapedEnd) {
            *out++ = kFrameEnd;
        } else if (next == kEscapedEscape) {
            *out++ = kFrameEscape;
        } else {
            body.clear();
            return false;
        }
    }
    body.truncate(out - body.constData());
    return true;
}

QByteArray hexText(const QByteArray &bytes, int limit)
{
    // A negative limit shows all bytes; a longer input is cut and ends with "...".
    if (limit >= 0 && bytes.size() > limit)
        return bytes.left(limit).toHex().toUpper() + "...";
    return bytes.toHex().toUpper();
}

} // namespace devsim
