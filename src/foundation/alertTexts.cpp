/*
 * Turns the raw fields of one alert into display text: hex for codes and unit IDs, fixed words for
 * severity and status, model names for device types, and QLocale formatting for date and time.
 * alertMessageText finds the translated message for a code and fills its first two runs of '*'
 * through alertParameterText. No function keeps state.
 */
#include "alertTexts.h"

#include <QCoreApplication>
#include <QDate>
#include <QTime>

#include <iterator>

QString alertCodeText(quint32 code)
{
    // Lowercase hex without padding, e.g. 0x1A2B gives "1a2b", unlike the padded upper-case key
    // that alertMessageText builds.
    return QString::number(code, 16);
}

QString alertSeverityText(quint16 severity)
{
    static const char *const texts[] = {"Unknown", "Fault", "Error", "Warning", "Information"};
    // A severity past the table's last index gives an empty string instead of reading beyond the
    // table.
    if (severity >= std::size(texts))
        return QString();
    return QLatin1String(texts[severity]);
}

QString alertStatusText(quint16 status)
{
    return status == 0 ? QStringLiteral("Resolved") : QStringLiteral("Occurred");
}

QString alertParameterText(int index, quint16 kind, quint16 parameter1, quint16 parameter2)
{
    const quint16 value = index == 0 ? parameter1 : parameter2;
    switch (kind) {
    case 2:
        // Kind 2 shows the value as a letter: 0 gives "A", 25 gives "Z", and 26 or more gives an
        // empty string.
        return value < 26 ? QString(QChar(u'A' + value)) : QString();
    case 3:
    case 4:
    case 7:
    case 8:
        return QString::number(value);
    case 5: {
        static const char *const bands[] = {"", "LOW", "MID", "HIGH", "VHIGH"};
        return value < std::size(bands) ? QString::fromLatin1(bands[value]) : QString();
    }
    case 6: {
        static const char *const levels[] = {"0dB", "-1dB", "-2dB", "Mute"};
        return value < std::size(levels) ? QString::fromLatin1(levels[value]) : QString();
    }
    default:
        // Other kinds count from 1: a stored 0 shows as "1", and 65535 shows as "65536".
        return QString::number(int(value) + 1);
    }
}

QString alertMessageText(quint32 code, quint16 kind, quint16 parameter1, quint16 parameter2,
                         const QString &defaultText)
{
    // The method chain pads and upper-cases only the digits before "0x" is prefixed: code 0x1A2B
    // gives "1a2b", then "00001a2b", then the key "0x00001A2B".
    const QByteArray key =
        "0x" + QByteArray::number(code, 16).rightJustified(8, '0').toUpper();
    QString text = QCoreApplication::translate("QObject", key.constData());
    // translate returns the key itself when no translation exists, which is how a missing message
    // is detected.
    if (text == QLatin1String(key))
        return defaultText;
    // Run 1 takes parameter1 and run 2 takes parameter2, e.g. "Ch ** at *" with kind 3 and
    // parameters 4 and 7 becomes "Ch 4 at 7". A third run stays as written.
    for (int index = 0; index < 2; ++index) {
        const qsizetype start = text.indexOf(QLatin1Char('*'));
        if (start < 0)
            break;
        qsizetype end = start;
        while (end < text.size() && text.at(end) == QLatin1Char('*'))
            ++end;
        text.replace(start, end - start, alertParameterText(index, kind, parameter1, parameter2));
    }
    return text;
}

QString unitIdText(quint16 unitId)
{
    // Padded to at least two digits and never truncated: 0xA gives "0A", and 0x1FF gives "1FF".
    return QString::number(unitId, 16).rightJustified(2, QLatin1Char('0')).toUpper();
}

QString deviceModelName(quint16 deviceType)
{
    switch (deviceType) {
    case 0x10: return QStringLiteral("ZOR2");
    case 0x20: return QStringLiteral("ZOR4-D");
    case 0x41: return QStringLiteral("RV3P");
    case 0x42: return QStringLiteral("RV3Q");
    case 0x81: return QStringLiteral("TW3P");
    case 0x82: return QStringLiteral("TW3Q");
    case 0x101: return QStringLiteral("QAD2390");
    case 0x102: return QStringLiteral("QAD2470");
    case 0x103: return QStringLiteral("QAD2390-D");
    case 0x104: return QStringLiteral("QAD2470-D");
    case 0x201: return QStringLiteral("QAD6390");
    case 0x202: return QStringLiteral("QAD6470");
    case 0x203: return QStringLiteral("QAD6390-D");
    case 0x204: return QStringLiteral("QAD6470-D");
    default: return QStringLiteral("unknown device");
    }
}

QString alertDateText(const alertDateTime &group, const QLocale &locale)
{
    const QDate date(group.year, group.month, group.day);
    // QDate rejects month 0, day 0 and year 0, so a zero-filled group gives an empty string rather
    // than a date.
    return date.isValid() ? locale.toString(date, QLocale::ShortFormat) : QString();
}

QString alertTimeText(const alertDateTime &group, const QLocale &locale)
{
    const QTime time(group.hour, group.minute, group.second);
    return time.isValid() ? locale.toString(time, QLocale::ShortFormat) : QString();
}
