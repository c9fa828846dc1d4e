#include "stringHelpers.h"

#include <charconv>

QString joinText(const QStringList &items, const QString &separator)
{
    return items.join(separator);
}

QStringList splitText(const QString &text, const QString &separator)
{
    return text.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
}

QString joinPair(const QString &first, const QString &second, const QString &separator)
{
    return first + separator + second;
}

QString sixDigitText(double value)
{
    // Rounded from the exact binary value, a tie to even, as %g rounds it
    // (58.90625 is 58.9062), and independent of the locale. A negative zero
    // is written as 0.
    if (value == 0.0)
        value = 0.0;
    char buffer[32];
    const auto result
        = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    return QString::fromLatin1(buffer, int(result.ptr - buffer));
}

QStringList splitInTwo(const QString &text, int n, const QString &separator)
{
    // Section arithmetic: a negative n counts from the end, and n = -1 makes
    // both halves the whole string, which callers rely on.
    return {text.section(separator, 0, n), text.section(separator, n + 1)};
}

// Encoded once and cut at a character's first byte, so a long text costs
// no more than its encoding.
QByteArray utf8Truncate(const QString &text, int limit)
{
    const QByteArray encoded = text.toUtf8();
    if (limit <= 0 || encoded.size() < limit)
        return encoded;
    qsizetype end = limit - 1;
    while (end > 0 && (uchar(encoded.at(end)) & 0xC0) == 0x80)
        --end;
    return encoded.left(end);
}

QString fromUtf8Bytes(const QByteArray &bytes)
{
    return fromUtf8Limited(bytes, 0);
}

QString cutText(const QString &text, int limit)
{
    return fromUtf8Bytes(utf8Truncate(text, limit));
}

QString fromUtf8Limited(const QByteArray &field, int limit)
{
    const qsizetype window = limit > 0 ? qMin<qsizetype>(limit, field.size()) : field.size();
    const qsizetype zero = field.left(window).indexOf('\0');
    return QString::fromUtf8(field.constData(), zero >= 0 ? zero : window);
}

bool readDecimalNumber(const QString &text, quint32 &value)
{
    if (text.isEmpty())
        return false;
    quint64 number = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        number = number * 10 + quint64(c.unicode() - '0');
        if (number > 0xFFFFFFFFull)
            return false;
    }
    value = quint32(number);
    return true;
}

bool isDecimalNumber(const QString &text)
{
    quint32 ignored = 0;
    return readDecimalNumber(text, ignored);
}

QString canonicalDecimal(const QString &text)
{
    quint32 value = 0;
    return readDecimalNumber(text, value) ? QString::number(value) : text;
}
