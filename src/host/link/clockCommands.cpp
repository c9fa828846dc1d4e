// The editor's clock and daylight-saving sub-commands and the reports that
// answer them.

#include "hostWrapper.h"

#include "keyValueText.h"
#include "logging.h"
#include "requestCodes.h"
#include "stringHelpers.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

const QString commandKey = QStringLiteral("command");

// The editor writes "datetime" as the user's regional settings show a short
// date and time; it is read and written back with the same format, so the
// editor gets its own text again.
QString dateTimeFormat()
{
    const QLocale locale = QLocale::system();
    return locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.timeFormat(QLocale::ShortFormat);
}

const char *const clockFields[] = {"year", "month", "day", "hour", "minute", "sec"};

// How a daylight-saving key of the editor reaches the hub.
enum class dstKind { text, flag, time };

struct dstKey
{
    const char *editor;
    const char *hub; // a time's hour key; its minute key is `minute`
    dstKind kind;
    const char *minute;
};

const dstKey dstKeys[] = {
    {"enable", "dst_enable", dstKind::text, nullptr},
    {"type", "dst_day_flag", dstKind::flag, nullptr},
    {"offset_time", "dst_offset_hour", dstKind::time, "dst_offset_min"},
    {"start_time", "dst_start_hour", dstKind::time, "dst_start_min"},
    {"end_time", "dst_end_hour", dstKind::time, "dst_end_min"},
    {"dweek_start_month", "dst_start_week_month", dstKind::text, nullptr},
    {"dweek_start_week", "dst_start_week_week", dstKind::text, nullptr},
    {"dweek_start_dweek", "dst_start_week_day", dstKind::text, nullptr},
    {"dweek_end_month", "dst_end_week_month", dstKind::text, nullptr},
    {"dweek_end_week", "dst_end_week_week", dstKind::text, nullptr},
    {"dweek_end_dweek", "dst_end_week_day", dstKind::text, nullptr},
    {"day_start_month", "dst_start_day_month", dstKind::text, nullptr},
    {"day_start_day", "dst_start_day_day", dstKind::text, nullptr},
    {"day_end_month", "dst_end_day_month", dstKind::text, nullptr},
    {"day_end_day", "dst_end_day_day", dstKind::text, nullptr},
};

// HH:MM:SS as a valid time of day; the seconds are checked, not sent. An
// empty text is midnight, as the editor leaves an unused time empty.
bool readTimeText(const QString &text, QTime &time)
{
    if (text.isEmpty()) {
        time = QTime(0, 0);
        return true;
    }
    static const QRegularExpression form(QStringLiteral("^[0-9]{2}:[0-9]{2}:[0-9]{2}$"));
    if (!form.match(text).hasMatch())
        return false;
    time = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    return time.isValid();
}

// A report's number as an integer; false when absent or no number.
bool reportInt(const QVariantMap &report, const char *key, int &value)
{
    bool ok = false;
    value = report.value(QLatin1String(key)).toInt(&ok);
    return ok;
}

} // namespace

bool hostWrapper::setClock(hostMessage, nativeValue value)
{
    const auto text = value.constFind(QStringLiteral("datetime"));
    if (text == value.cend())
        return false;
    QVariantMap request;
    const QDateTime when = QLocale::system().toDateTime(text.value(), dateTimeFormat());
    if (when.isValid()) {
        const int fields[] = {when.date().year(), when.date().month(), when.date().day(),
            when.time().hour(), when.time().minute(), when.time().second()};
        for (int i = 0; i < 6; ++i)
            request.insert(QLatin1String(clockFields[i]), fields[i]);
    }
    return toHubOrRefuse(
        &hostWrapper::set, QStringLiteral("cmd_ClockCycle"), request, &hostWrapper::replySetClock);
}

bool hostWrapper::replySetClock(QVariantMap report)
{
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    int fields[6] = {};
    for (int i = 0; i < 6; ++i)
        reportInt(report, clockFields[i], fields[i]);
    const QDate date(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    const QString text = date.isValid() && time.isValid()
        ? QLocale::system().toString(QDateTime(date, time), dateTimeFormat())
        : QString();
    return sendNativeReply(stringMapToKeyValueText({{commandKey, QStringLiteral("set_clock_reply")},
                               {QStringLiteral("datetime"), text}}),
        ok);
}

// A time that is no time of day would set the device's rule to midnight, so
// the rule is answered as failed instead, its unreadable times empty; a
// "type" that is no number only chooses the week-day form. Whether the
// device can take the rule now is the hub's to judge.
bool hostWrapper::setDst(hostMessage, nativeValue value)
{
    for (const dstKey &key : dstKeys) {
        if (!value.contains(QLatin1String(key.editor)))
            return false;
    }
    QVariantMap request;
    bool timesRead = true;
    for (const dstKey &key : dstKeys) {
        const QString text = value.value(QLatin1String(key.editor));
        switch (key.kind) {
        case dstKind::text:
            request.insert(QLatin1String(key.hub), text);
            break;
        case dstKind::flag: {
            quint32 number = 0; // no number counts 0
            readDecimalNumber(text, number);
            request.insert(QLatin1String(key.hub), number != 0);
            break;
        }
        case dstKind::time: {
            QTime time;
            if (!readTimeText(text, time)) {
                qCDebug(lcHost).noquote() << "hostWrapper::setDst()" << key.editor << "is no time";
                timesRead = false;
                break;
            }
            request.insert(QLatin1String(key.hub), time.hour());
            request.insert(QLatin1String(key.minute), time.minute());
            break;
        }
        }
    }
    if (!timesRead)
        return answerRefused(&hostWrapper::replySetDst, request);
    return toHubOrRefuse(
        &hostWrapper::set, QStringLiteral("cmd_DstInfo"), request, &hostWrapper::replySetDst);
}

bool hostWrapper::replySetDst(QVariantMap report)
{
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    nativeValue reply{{commandKey, QStringLiteral("set_dst_reply")}};
    for (const dstKey &key : dstKeys) {
        const QString editor = QLatin1String(key.editor);
        switch (key.kind) {
        case dstKind::text:
            reply.insert(editor, reportText(report, QLatin1String(key.hub)));
            break;
        case dstKind::flag:
            reply.insert(editor,
                report.value(QLatin1String(key.hub)).toBool() ? QStringLiteral("1")
                                                              : QStringLiteral("0"));
            break;
        case dstKind::time: {
            int hour = 0;
            int minute = 0;
            const bool numbers
                = reportInt(report, key.hub, hour) && reportInt(report, key.minute, minute);
            const QTime time(numbers ? hour : -1, minute, 0);
            reply.insert(
                editor, time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString());
            break;
        }
        }
    }
    return sendNativeReply(stringMapToKeyValueText(reply), ok);
}
