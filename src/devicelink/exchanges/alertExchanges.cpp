#include "exchanges/alertExchanges.h"

#include "alertTexts.h"
#include "exchanges/requestBlock.h"
#include "protocol/protocol.h"
#include "session/rcvMessageContainer.h"

#include <QDateTime>

namespace {

constexpr int kReplyParams = 1;

// Offsets of the big-endian alert record the alert message carries: a
// 44-byte head with the device's own text, then the fields of the alert
// list's record.
constexpr int kText = 4;
constexpr int kTextSize = 36;
constexpr int kLogId = 44;
constexpr int kSeverity = 48;
constexpr int kCode = 52;
constexpr int kStatus = 56;
constexpr int kCount = 58;
constexpr int kYear = 60;
constexpr int kMonth = 62;
constexpr int kDay = 63;
constexpr int kHour = 65;
constexpr int kMinute = 66;
constexpr int kSecond = 67;
constexpr int kParameterKind = 68;
constexpr int kFirstParameter = 70;
constexpr int kSecondParameter = 72;

constexpr quint16 kLowestSeverity = 1;
constexpr quint16 kHighestSeverity = 4;

// The readers give 0 past the record's end, so a short record reads as zeros.
QString recordText(const ProByteArray &record)
{
    QByteArray text;
    for (int i = 0; i < kTextSize; ++i) {
        const quint8 c = record.readU8(kText + i);
        if (c == 0)
            break;
        text.append(char(c));
    }
    return QString::fromLatin1(text);
}

// Made from the record's fields in one step: a round trip through a short
// date text would lose the century of a two-digit year.
QString dateTimeText(const ProByteArray &record, const QLocale &locale)
{
    const QDate date(record.readU16(kYear), record.readU8(kMonth), record.readU8(kDay));
    const QTime time(record.readU8(kHour), record.readU8(kMinute), record.readU8(kSecond));
    if (!date.isValid() || !time.isValid())
        return QString();
    return locale.toString(QDateTime(date, time), QLocale::LongFormat);
}

// False for a severity the pages have no alert type for.
bool alertType(quint16 severity, quint16 &type)
{
    if (severity < kLowestSeverity || severity > kHighestSeverity)
        return false;
    type = quint16(kHighestSeverity - severity);
    return true;
}

bool alertMap(const ProByteArray &record, const QLocale &locale, QVariantMap &map)
{
    quint16 type = 0;
    if (!alertType(record.readU16(kSeverity), type))
        return false;
    const quint32 code = record.readU32(kCode);
    const QString text = alertMessageText(code, record.readU16(kParameterKind),
        record.readU16(kFirstParameter), record.readU16(kSecondParameter), recordText(record));
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    map = {{QStringLiteral("alertUniqueId"), QVariant::fromValue(record.readU32(kLogId))},
        {QStringLiteral("no"), QVariant::fromValue(code)},
        {QStringLiteral("alertMsg"), slash < 0 ? text : text.left(slash)},
        {QStringLiteral("alertMeasures"), slash < 0 ? text : text.mid(slash + 1)},
        {QStringLiteral("alertType"), QVariant::fromValue(type)},
        {QStringLiteral("alertDateTime"), dateTimeText(record, locale)},
        {QStringLiteral("alertCount"), QVariant::fromValue(record.readU16(kCount))},
        {QStringLiteral("enabled"), record.readU16(kStatus) != 0}};
    return true;
}

} // namespace

seq_delAlertLog::seq_delAlertLog(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : singleStepSequencer(notify, device, name, receivedId::delAlertLog, kReplyParams)
{ }

bool seq_delAlertLog::buildBlock(requestBlock &) const
{
    return true;
}

notify_alert::notify_alert(
    IModuleNotify *notify, deviceInterface *device, const QString &name, const QLocale &locale)
    : cmndSequencer(notify, device, name)
    , m_locale(locale)
{ }

bool notify_alert::onReceive(int, receivedId, rcvMessageContainer *message)
{
    if (!message)
        return false;
    for (const ParameterData *parameter : message->parameters) {
        if (!parameter || parameter->type() != protocol::TypeBytes)
            continue;
        ProByteArray record;
        parameter->toBytes(record);
        QVariantMap map;
        if (alertMap(record, m_locale, map))
            reportList(QStringLiteral("ntf_Alert"), map);
    }
    return false;
}
