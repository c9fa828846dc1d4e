// What a page may ask the scheduler to keep. The forms copy fields as they
// come, so a date that never occurs or an hour of 24 would be stored and
// never fire; these checks refuse them first. Dates are checked on the
// calendar alone: the texts are wall-clock texts of the device, and no time
// zone decides whether an hour exists.

#include "ntvcmd_scheduler.h"

#include "stringHelpers.h"

#include <QDate>
#include <QSet>

#include <algorithm>

namespace {

bool numberIn(const QString &text, quint32 low, quint32 high, quint32 &value)
{
    return readDecimalNumber(text, value) && value >= low && value <= high;
}

bool numberIn(const QString &text, quint32 low, quint32 high)
{
    quint32 value = 0;
    return numberIn(text, low, high, value);
}

bool isHour(const QString &text)
{
    return numberIn(text, 0, 23);
}

bool isMinuteOrSecond(const QString &text)
{
    return numberIn(text, 0, 59);
}

// A date of that year.
bool isDate(const QString &year, const QString &month, const QString &day)
{
    quint32 y = 0;
    quint32 m = 0;
    quint32 d = 0;
    return numberIn(year, 1, 9999, y) && numberIn(month, 1, 12, m) && numberIn(day, 1, 31, d)
        && QDate::isValid(int(y), int(m), int(d));
}

// A day of the month that some year has: 29 February passes.
bool isDayOfSomeYear(const QString &month, const QString &day)
{
    return isDate(QStringLiteral("2000"), month, day);
}

bool isName(const ntvcmd_scheduler::scheduleNames &table, const QString &name)
{
    return std::any_of(table.cbegin(), table.cend(),
        [&name](const ntvcmd_scheduler::scheduleName &row) { return row.name == name; });
}

// At least one day, each named once (a repeated day would add its bit twice
// and name another day).
bool areDayNames(const ntvcmd_scheduler::scheduleNames &table, const QString &names)
{
    const QStringList days = names.split(QLatin1Char('/'));
    return QSet<QString>(days.cbegin(), days.cend()).size() == days.size()
        && std::all_of(days.cbegin(), days.cend(),
            [&table](const QString &day) { return isName(table, day); });
}

} // namespace

bool ntvcmd_scheduler::pageTimeIsValid(const QString &type, const QString &time)
{
    quint32 code = 0;
    if (!numberIn(type, 0, 7, code))
        return false;
    const bool withWeek = code == 2 || code == 4;
    const QStringList p = time.split(QLatin1Char(','));
    if (p.size() != (withWeek ? 7 : 6))
        return false;
    const int clock = withWeek ? 4 : 3;
    if ((code != 7 && !isHour(p.at(clock))) || !isMinuteOrSecond(p.at(clock + 1))
        || !isMinuteOrSecond(p.at(clock + 2)))
        return false;
    switch (code) {
    case 0:
        return isDate(p.at(0), p.at(1), p.at(2));
    case 1:
        return isDayOfSomeYear(p.at(1), p.at(2));
    case 2:
        return numberIn(p.at(1), 1, 12) && isName(scheduleOrdinalTable, p.at(2))
            && areDayNames(scheduleWeekdayTable, p.at(3));
    case 3:
        return numberIn(p.at(2), 1, 31);
    case 4:
        return isName(scheduleOrdinalTable, p.at(2)) && areDayNames(scheduleWeekdayTable, p.at(3));
    case 5:
        return areDayNames(scheduleShortWeekdayTable, p.at(2));
    default:
        return true;
    }
}

bool ntvcmd_scheduler::pageExceptionIsValid(const QString &kind, const QString &val)
{
    quint32 code = 0;
    if (!numberIn(kind, 0, 5, code))
        return false;
    switch (code) {
    case 0:
        return numberIn(val, 1, 9999);
    case 1:
        return isName(scheduleMonthTable, val);
    case 2:
        return isName(scheduleOrdinalTable, val);
    case 3:
        return areDayNames(scheduleShortWeekdayTable, val);
    case 4: {
        const QStringList date = val.split(QLatin1Char(','));
        return date.size() == 3 && isDate(date.at(0), date.at(1), date.at(2));
    }
    default:
        return isHour(val);
    }
}
