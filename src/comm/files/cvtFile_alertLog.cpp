/*
 * Reads the alert log as fixed 44-byte little-endian records and turns each into one CSV line of
 * eleven fields, in the header's column order. The lines are collected into groups keyed by unit
 * and model. The venue name is read from the restore file once per call and starts every line.
 */
#include "files/cvtFile_alertLog.h"

#include "alertTexts.h"
#include "files/cvtFile_restore.h"

#include <QMap>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr qsizetype recordSize = 44;

// The messages themselves hold commas, so any field that could break the
// columns is quoted, its quotes doubled.
QString csvField(const QString &text)
{
    // Example: He said "hi", ok becomes "He said ""hi"", ok".
    static const QString special = QStringLiteral(",\"\r\n");
    const bool needsQuotes = std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return special.contains(c); });
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The venue and the message are written in the local 8-bit encoding and every other field as
// Latin-1. Each field, the last included, ends with a comma, matching the header's trailing comma.
QByteArray localField(const QString &text)
{
    return csvField(text).toLocal8Bit() + ',';
}

QByteArray latinField(const QString &text)
{
    return csvField(text).toLatin1() + ',';
}

QString venueName(const QByteArray &restoreFile)
{
    QVariantMap info;
    // An empty or unreadable restore file gives "unknown"; a readable one without a name gives an
    // empty venue.
    if (restoreFile.isEmpty() || !cvtFile_restore::venueInfo(info, restoreFile))
        return QStringLiteral("unknown");
    return info.value(QStringLiteral("name")).toString();
}

// What follows the last "/" is the measures, which the log leaves out.
QString messageOnly(const QString &text)
{
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    // Example: "A/B/C" gives "A/B"; text without a slash is kept whole.
    return slash < 0 ? text : text.left(slash);
}

struct alertLine
{
    QString key;
    QByteArray bytes;
};

alertLine lineOf(const uchar *record, const QString &venue, const QLocale &locale)
{
    // All offsets are into the one 44-byte record; the highest field read is the unit at 32.
    const auto u16 = [record](int offset) { return qFromLittleEndian<quint16>(record + offset); };
    const quint32 code = qFromLittleEndian<quint32>(record + 8);
    const alertDateTime when {u16(16), record[18], record[19], record[21], record[22], record[23]};
    const QString model = deviceModelName(u16(30));
    const QString unit = unitIdText(u16(32));
    const QString message = messageOnly(
        alertMessageText(code, u16(24), u16(26), u16(28), QStringLiteral("unknown message.")));

    QByteArray line = localField(venue);
    line += latinField(QString::number(qFromLittleEndian<quint32>(record)));
    line += latinField(alertCodeText(code));
    line += latinField(alertSeverityText(u16(4)));
    line += localField(message);
    line += latinField(alertStatusText(u16(12)));
    line += latinField(model);
    line += latinField(unit);
    line += latinField(alertDateText(when, locale));
    line += latinField(alertTimeText(when, locale));
    line += latinField(QString::number(u16(14)));
    line += "\r\n";
    return {unit + QLatin1Char('/') + model, line};
}

} // namespace

const QByteArray cvtFile_alertLog::header =
    "Venue,Log ID,Alert No,Alert Type,Alert,Status,Model,ID,Date,Time,Count,\r\n";

cvtFile_alertLog::~cvtFile_alertLog() = default;

bool cvtFile_alertLog::toCsv(QByteArray &csv, const QByteArray &restoreFile,
                             const QByteArray &alertLog, bool withHeader, const QLocale &locale)
{
    csv.clear();
    const QString venue = venueName(restoreFile);
    if (withHeader)
        csv += header;
    // QMap orders the keys by code unit, which is the order of the groups.
    QMap<QString, QByteArray> groups;
    const auto *bytes = reinterpret_cast<const uchar *>(alertLog.constData());
    // Only whole records are read: a 100-byte log gives the records at 0 and 44, and its last 12
    // bytes are dropped. An empty log leaves only the header, if one was asked for.
    for (qsizetype offset = 0; offset + recordSize <= alertLog.size(); offset += recordSize) {
        const alertLine line = lineOf(bytes + offset, venue, locale);
        // Within a group the lines keep the log's order, since each is appended.
        groups[line.key] += line.bytes;
    }
    for (const QByteArray &group : std::as_const(groups))
        csv += group;
    return true;
}
