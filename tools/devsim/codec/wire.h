#pragma once

#include <QByteArray>
#include <QtGlobal>

// Byte-level helpers of the device protocol: big-endian integers, the 8-bit
// sum and SLIP escaping.
namespace devsim {

constexpr char kFrameEnd = char(0xC0);
constexpr char kFrameEscape = char(0xDB);
constexpr char kEscapedEnd = char(0xDC);
constexpr char kEscapedEscape = char(0xDD);

quint8 byteSum(const QByteArray &bytes, int from = 0, int to = -1);

void appendU16(QByteArray &out, quint16 value);
void appendU32(QByteArray &out, quint32 value);
void appendU32Le(QByteArray &out, quint32 value);
// Readers expect the caller to have checked the bounds.
quint16 readU16(const QByteArray &bytes, int pos);
quint32 readU32(const QByteArray &bytes, int pos);

// The whole frame: C0, escaped body, C0.
QByteArray slipFrame(const QByteArray &body);
// Unescapes the bytes between the delimiters; false on a bad escape.
bool slipUnescape(const QByteArray &escaped, QByteArray &body);

QByteArray hexText(const QByteArray &bytes, int limit = -1);

} // namespace devsim
