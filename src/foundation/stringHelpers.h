#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Joining, splitting and the fixed-width UTF-8 text fields of the device protocol.

QString joinText(const QStringList &items, const QString &separator);
QStringList splitText(const QString &text, const QString &separator);
QString joinPair(const QString &first, const QString &second, const QString &separator);

// Cuts `text` after its (n+1)-th part; a negative n counts parts from the end.
// Always returns exactly two strings.
QStringList splitInTwo(const QString &text, int n, const QString &separator);

// A real number as the %g conversion prints it: at most six significant
// digits, no trailing zeros, exponent form below 0.0001 and from 1000000 up.
QString sixDigitText(double value);

// UTF-8 of the longest leading part whose encoding is shorter than `limit`
// bytes, leaving room for a terminating zero; a limit of 0 or less means none.
QByteArray utf8Truncate(const QString &text, int limit);

// Decodes UTF-8 up to the first zero byte or the end of the array.
QString fromUtf8Bytes(const QByteArray &bytes);

// The labels of panels and panel libraries, as the pages cut them and the
// device keeps them: at most this many bytes of UTF-8 with the terminating zero.
inline constexpr int kLabelBytes = 32;

// The longest leading part of `text` whose UTF-8 is shorter than `limit`
// bytes; the whole text for a limit of 0 or less.
QString cutText(const QString &text, int limit);

// Decodes a fixed-width field: up to the first zero byte among the first
// `limit` bytes (the whole field when limit <= 0). Never reads past the array.
QString fromUtf8Limited(const QByteArray &field, int limit);

// A number as a page or the editor writes it: ASCII decimal digits only, no
// sign and no spaces, at most 32 bits; leading zeros count for nothing ("08"
// is 8). Anything else is false and leaves `value` as it was, so that a loose
// text is refused rather than taken for the number it resembles.
bool readDecimalNumber(const QString &text, quint32 &value);
bool isDecimalNumber(const QString &text);
// The number's one written form ("007" gives "7"), for a text that names
// something by its number; any other text comes back unchanged.
QString canonicalDecimal(const QString &text);
