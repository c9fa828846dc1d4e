/*
 * Converts between the device's clock and daylight-saving rule blocks and the key maps the
 * exchanges use. now() copies a replaceable time source under a mutex and falls back to the system
 * clock when none is installed. clockBlock turns a moment into a standard-time block. buildDstRule
 * and readDstRule translate the "dst_" keys to and from two 12-byte rule blocks, whose fields not
 * used by the rule's kind hold 0xFFFF.
 */
#include "exchanges/deviceClock.h"

#include "mapGetters.h"

#include <QDateTime>
#include <QMutex>
#include <QtEndian>
#include <QTimeZone>

namespace deviceClock {

namespace {

constexpr quint16 kUnused = 0xFFFF;
constexpr quint16 kLastWeekOnWire = 255;
constexpr quint16 kLastWeek = 5;
constexpr quint16 kSunday = 7;

// The u16 fields of a rule block.
enum ruleField { month = 0, day = 1, week = 2, weekDay = 3, hour = 4, minute = 5 };

pcTime systemTime()
{
    const QDateTime local = QDateTime::currentDateTime();
    // Qt gives the daylight offset in seconds, positive for a forward shift; it is divided by 60
    // and negated, so 3600 becomes a bias of -60.
    pcTime time{local.date(), local.time(), local.isDaylightTime(), 0};
    if (time.daylight)
        time.daylightBiasMinutes = -QTimeZone::systemTimeZone().daylightTimeOffset(local) / 60;
    return time;
}

QMutex &sourceMutex()
{
    // Function-local statics are built on first use, so the mutex and the source exist before any
    // caller touches them.
    static QMutex mutex;
    return mutex;
}

pcTimeSource &installedSource()
{
    static pcTimeSource source;
    return source;
}

QByteArray key(const char *side, const char *name)
{
    // key("start", "hour") gives "dst_start_hour".
    return QByteArray("dst_") + side + '_' + name;
}

QString keyText(const char *side, const char *name)
{
    return QString::fromLatin1(key(side, name));
}

bool readU16(const QVariantMap &request, const char *side, const char *name, quint16 &value)
{
    return getMapUShort(value, request, key(side, name).constData());
}

// Week of the month as the device counts it: 1 to 5, 255 for the last.
bool weekOnWire(quint16 week, quint16 &wire)
{
    if (week > kLastWeek)
        return false;
    // Week 0 goes out as 1, week 4 as 5, and week 5 (the last) as 255; anything above 5 is
    // refused.
    wire = week == kLastWeek ? kLastWeekOnWire : quint16(week + 1);
    return true;
}

// Day of the week as the device counts it: Sunday 0, Monday 1 ... Saturday 6.
bool weekDayOnWire(quint16 day, quint16 &wire)
{
    if (day < 1 || day > kSunday)
        return false;
    // The request counts Monday 1 to Sunday 7: Sunday becomes 0, 1 to 6 pass unchanged, and 0 or
    // anything above 7 is refused.
    wire = day == kSunday ? 0 : day;
    return true;
}

// The rule block of one side ("start" or "end"): every field not carried
// by the rule's kind stays 0xFFFF.
bool buildRuleBlock(const QVariantMap &request, bool dayRule, const char *side, QByteArray &block)
{
    // A day rule leaves week and weekday at 0xFFFF, and a week rule leaves day at 0xFFFF;
    // readDstRule tells the kind from the start block's day field.
    quint16 fields[6] = {kUnused, kUnused, kUnused, kUnused, kUnused, kUnused};
    if (dayRule) {
        if (!readU16(request, side, "day_month", fields[month])
            || !readU16(request, side, "day_day", fields[day]))
            return false;
    } else {
        quint16 weekValue = 0, dayValue = 0;
        if (!readU16(request, side, "week_month", fields[month])
            || !readU16(request, side, "week_week", weekValue)
            || !readU16(request, side, "week_day", dayValue) || !weekOnWire(weekValue, fields[week])
            || !weekDayOnWire(dayValue, fields[weekDay]))
            return false;
    }
    // Hour and minute are written without a range check.
    if (!readU16(request, side, "hour", fields[hour])
        || !readU16(request, side, "min", fields[minute]))
        return false;
    block = QByteArray(kRuleBlockSize, '\0');
    for (int i = 0; i < 6; ++i)
        qToBigEndian(fields[i], block.data() + 2 * i);
    return true;
}

quint16 fieldOf(const QByteArray &block, ruleField field)
{
    // Does no size check; readDstRule checks both blocks before it reads them.
    return qFromBigEndian<quint16>(block.constData() + 2 * field);
}

void readRuleBlock(const QByteArray &block, bool dayRule, const char *side, QVariantMap &keys)
{
    keys.insert(keyText(side, "hour"), int(fieldOf(block, hour)));
    keys.insert(keyText(side, "min"), int(fieldOf(block, minute)));
    if (dayRule) {
        keys.insert(keyText(side, "day_month"), int(fieldOf(block, month)));
        keys.insert(keyText(side, "day_day"), int(fieldOf(block, day)));
        return;
    }
    const quint16 weekValue = fieldOf(block, week);
    keys.insert(keyText(side, "week_month"), int(fieldOf(block, month)));
    keys.insert(keyText(side, "week_week"),
        weekValue == kLastWeekOnWire ? int(kLastWeek) : int(weekValue) - 1);
    keys.insert(keyText(side, "week_day"), int(fieldOf(block, weekDay)));
}

} // namespace

pcTime now()
{
    // The source is copied under the lock and called outside it, so a slow source does not hold
    // the mutex and a concurrent setSource cannot destroy the function while it runs.
    pcTimeSource source;
    {
        QMutexLocker lock(&sourceMutex());
        source = installedSource();
    }
    return source ? source() : systemTime();
}

pcTimeSource setSource(pcTimeSource source)
{
    QMutexLocker lock(&sourceMutex());
    // After the swap the parameter holds the old source, and that is what is returned.
    std::swap(installedSource(), source);
    return source;
}

QByteArray clockBlock(const pcTime &time)
{
    // Fields read in a zone without daylight saving, so the bias shifts
    // them across midnight, month and year as a plain sum.
    QDateTime standard(time.date, time.time, Qt::UTC);
    // The bias is a plain second offset: 00:30 on 1 January with a bias of -60 becomes 23:30 on 31
    // December of the year before.
    if (time.daylight)
        standard = standard.addSecs(qint64(time.daylightBiasMinutes) * 60);
    const QDate date = standard.date();
    const QTime clock = standard.time();
    QByteArray block(kClockBlockSize, '\0');
    qToBigEndian(quint16(date.year()), block.data());
    block[2] = char(date.month());
    block[3] = char(date.day());
    // Qt counts Monday 1 to Sunday 7; % 7 turns Sunday into 0 and leaves the rest.
    block[4] = char(date.dayOfWeek() % 7);
    block[5] = char(clock.hour());
    block[6] = char(clock.minute());
    block[7] = char(clock.second());
    return block;
}

bool readClockBlock(const QByteArray &block, QVariantMap &keys)
{
    if (block.size() < kClockBlockSize)
        return false;
    const auto byteAt = [&block](int offset) { return int(quint8(block[offset])); };
    keys.insert(QStringLiteral("year"), int(qFromBigEndian<quint16>(block.constData())));
    keys.insert(QStringLiteral("month"), byteAt(2));
    keys.insert(QStringLiteral("day"), byteAt(3));
    // Byte 4, the weekday, is not reported.
    keys.insert(QStringLiteral("hour"), byteAt(5));
    keys.insert(QStringLiteral("minute"), byteAt(6));
    keys.insert(QStringLiteral("sec"), byteAt(7));
    return true;
}

bool buildDstRule(const QVariantMap &request, dstRule &rule)
{
    bool dayRule = false;
    quint16 offsetHour = 0, offsetMinute = 0;
    if (!getMapBool(rule.enable, request, "dst_enable")
        || !getMapBool(dayRule, request, "dst_day_flag")
        || !buildRuleBlock(request, dayRule, "start", rule.start)
        || !buildRuleBlock(request, dayRule, "end", rule.end)
        || !getMapUShort(offsetHour, request, "dst_offset_hour")
        || !getMapUShort(offsetMinute, request, "dst_offset_min"))
        return false;
    // One hour and 30 minutes gives 90.
    rule.offsetMinutes = qint16(offsetHour * 60 + offsetMinute);
    return true;
}

bool readDstRule(quint8 enable, const QByteArray &start, const QByteArray &end, quint16 offset,
    QVariantMap &keys)
{
    if (start.size() < kRuleBlockSize || end.size() < kRuleBlockSize)
        return false;
    // The start rule alone tells the kind of both.
    const bool dayRule = fieldOf(start, day) != kUnused;
    // Only an enable byte of exactly 1 reads as enabled; 2 reads as false.
    keys.insert(QStringLiteral("dst_enable"), enable == 1);
    keys.insert(QStringLiteral("dst_day_flag"), dayRule);
    readRuleBlock(start, dayRule, "start", keys);
    readRuleBlock(end, dayRule, "end", keys);
    // An offset of 90 reads back as hour 1 and minute 30.
    keys.insert(QStringLiteral("dst_offset_hour"), int(offset / 60));
    keys.insert(QStringLiteral("dst_offset_min"), int(offset % 60));
    return true;
}

} // namespace deviceClock
