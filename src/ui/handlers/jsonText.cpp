/*
 * Escapes text for JSON strings, fills reply templates by placeholder number, and checks a reply's
 * byte size against the page frame.
 */
#include "jsonText.h"

#include "logging.h"

QString jsonEscape(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString jsonLabel(const QString &label)
{
    QString quoted = label;
    // Quotes are replaced before escaping, so jsonEscape never sees a quote in a label.
    quoted.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return jsonEscape(quoted);
}

bool fitsAPageFrame(const QString &reply, qint64 cap)
{
    // Counted in UTF-8 bytes, not characters; the 2 is the frame's start and end bytes.
    return reply.toUtf8().size() + 2 <= cap;
}

QString jsonArrayItems(const QStringList &elements)
{
    return elements.join(QLatin1Char(','));
}

jsonReply::jsonReply(const QString &templateText)
    : templateText(templateText)
{ }

jsonReply &jsonReply::text(const QString &value)
{
    values.append(jsonEscape(value));
    return *this;
}

jsonReply &jsonReply::label(const QString &value)
{
    values.append(jsonLabel(value));
    return *this;
}

jsonReply &jsonReply::raw(const QString &fragment)
{
    values.append(fragment);
    return *this;
}

QString jsonReply::toString() const
{
    QString out;
    out.reserve(templateText.size() + 64);
    int highest = 0;
    const int size = int(templateText.size());
    for (int i = 0; i < size; ++i) {
        const QChar c = templateText.at(i);
        // A placeholder is "%" and one or two digits, as the templates number them.
        int digits = 0;
        int number = 0;
        // At most two digits are read, so "%123" means value 12 followed by a literal 3.
        while (c == QLatin1Char('%') && digits < 2 && i + 1 + digits < size
            && templateText.at(i + 1 + digits).isDigit()) {
            number = number * 10 + templateText.at(i + 1 + digits).digitValue();
            ++digits;
        }
        // "%0" or a number past the values is copied one character at a time: the percent sign
        // here, its digits in later rounds.
        if (digits == 0 || number < 1 || number > values.size()) {
            if (digits > 0)
                qCDebug(lcUi).noquote()
                    << QStringLiteral("jsonReply::toString() no value for %%1").arg(number);
            out += c;
            continue;
        }
        out += values.at(number - 1);
        highest = qMax(highest, number);
        // Skips the digits; the loop's own increment skips the percent sign.
        i += digits;
    }
    // Only the highest number used is compared, so with three values and placeholders %1 and %3
    // the second value goes unreported.
    if (highest < values.size())
        qCDebug(lcUi).noquote() << "jsonReply::toString() more values than placeholders";
    return out;
}
