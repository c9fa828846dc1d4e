// The two forms of a scheduler moment: the model's eight fields and the
// page's type code with its "time" positions (or an exception's kind code
// with its value). One table of positions serves both directions, so a page
// time and the fields it stores always agree.

#include "ntvcmd_scheduler.h"

#include <QLatin1Char>

namespace {

// Events and exceptions both keep their moment under this one key, so the same field reader serves
// both.
const QString keyDateTime = QStringLiteral("scdDateTime");
const QLatin1Char fieldSeparator('/');
// Page positions are joined with ",", while several names inside one position, and the model's
// fields, use "/".
const QLatin1Char positionSeparator(',');
const QLatin1Char nameSeparator('/');
const QString anyPosition = QStringLiteral("*");
constexpr int fieldCount = 8;
// Minute and second are fields 6 and 7 and appear as plain numbers in the position table.
enum field { year = 0, month = 1, day = 2, week = 3, weekdays = 4, hour = 5 };

// Which fields are set ('x') and which empty ('-'), by type and by kind code.
const char *const typePatterns[] = {
    "xxx--xxx", "-xx--xxx", "-x-xxxxx", "--x--xxx", "---xxxxx", "----xxxx", "-----xxx", "------xx"};
// The row index is the kind code. Each kind sets one field, except kind 4, a whole date, which
// sets year, month and day.
const char *const kindPatterns[]
    = {"x-------", "-x------", "---x----", "----x---", "xxx-----", "-----x--"};

// One "time" position of a page: a field as it is, "*", or a field through a
// name table.
enum class form { text, any, weekName, dayNames, shortDayNames };
// field is an index into the eight model fields; it is -1 for "*" positions, which read and write
// no field.
struct position
{
    form how;
    int field;
};
using positions = QList<position>;

// The row index is the type code. Each row writes exactly the fields that the same row of
// typePatterns marks 'x'. Rows 2 and 4, the ones with a week, have seven positions and the rest
// six, the counts pageTimeIsValid expects.
const QList<positions> &positionsByType()
{
    static const position any{form::any, -1};
    static const QList<positions> table{
        {{form::text, year}, {form::text, month}, {form::text, day}, {form::text, 5},
            {form::text, 6}, {form::text, 7}},
        {any, {form::text, month}, {form::text, day}, {form::text, 5}, {form::text, 6},
            {form::text, 7}},
        {any, {form::text, month}, {form::weekName, week}, {form::dayNames, weekdays},
            {form::text, 5}, {form::text, 6}, {form::text, 7}},
        {any, any, {form::text, day}, {form::text, 5}, {form::text, 6}, {form::text, 7}},
        {any, any, {form::weekName, week}, {form::dayNames, weekdays}, {form::text, 5},
            {form::text, 6}, {form::text, 7}},
        {any, any, {form::shortDayNames, weekdays}, {form::text, 5}, {form::text, 6},
            {form::text, 7}},
        {any, any, any, {form::text, 5}, {form::text, 6}, {form::text, 7}},
        {any, any, any, any, {form::text, 6}, {form::text, 7}},
    };
    return table;
}

QString lookup(const ntvcmd_scheduler::scheduleNames &table, const QString &text, bool byName)
{
    for (const ntvcmd_scheduler::scheduleName &row : table) {
        // byName true maps a name to its number, false a number to its name; the first matching
        // row wins.
        if ((byName ? row.name : row.value) == text)
            return byName ? row.value : row.name;
    }
    return {};
}

QString namesToMask(const ntvcmd_scheduler::scheduleNames &table, const QString &names)
{
    int sum = 0;
    // An unknown name looks up as empty, which toInt reads as 0, so it adds nothing.
    // "Monday/Sunday" gives 2 + 1 = "3".
    for (const QString &name : names.split(nameSeparator))
        sum += lookup(table, name, true).toInt();
    return QString::number(sum);
}

QString maskToNames(const ntvcmd_scheduler::scheduleNames &table, const QString &mask)
{
    qlonglong remainder = mask.toLongLong();
    QStringList names;
    // Walks the rows from the largest value down, taking each bit that still fits. For a mask of
    // 3, Saturday to Tuesday are skipped, Monday leaves 1, Sunday leaves 0, and the result is
    // "Monday/Sunday", latest day first. A non-numeric mask reads as 0 and gives "".
    for (auto row = table.crbegin(); row != table.crend(); ++row) {
        const int value = row->value.toInt();
        if (value <= remainder) {
            names.append(row->name);
            remainder -= value;
        }
    }
    return names.join(nameSeparator);
}

// The eight fields of a map's "scdDateTime"; false unless there are eight.
bool fieldsOf(const QVariantMap &map, QStringList &fields)
{
    const auto found = map.constFind(keyDateTime);
    if (found == map.cend())
        return false;
    const QStringList parts = found->toString().split(fieldSeparator);
    // Empty fields still count, so "/5/10//..." with seven "/" is eight fields, while a text with
    // fewer separators fails.
    if (parts.size() != fieldCount)
        return false;
    fields = parts;
    return true;
}

template <size_t N>
bool codeOf(const QVariantMap &map, const char *const (&patterns)[N], QString &code)
{
    QStringList fields;
    if (!fieldsOf(map, fields))
        return false;
    for (size_t row = 0; row < N; ++row) {
        bool matches = true;
        for (int i = 0; i < fieldCount && matches; ++i)
            matches = (patterns[row][i] == 'x') != fields.at(i).isEmpty();
        if (matches) {
            code = QString::number(row);
            return true;
        }
    }
    return false;
}

// A page code read as the page sends it: not a number counts as 0.
bool pageCode(const QString &text, int last, int &code)
{
    if (text.isEmpty())
        return false;
    // Text that is not a number reads as 0 through toInt and is accepted as code 0; negative or
    // too-large codes are refused.
    code = text.toInt();
    return code >= 0 && code <= last;
}

} // namespace

const ntvcmd_scheduler::scheduleNames ntvcmd_scheduler::scheduleMonthTable{{"January", "1"},
    {"February", "2"}, {"March", "3"}, {"April", "4"}, {"May", "5"}, {"June", "6"}, {"July", "7"},
    {"August", "8"}, {"September", "9"}, {"October", "10"}, {"November", "11"}, {"December", "12"}};
const ntvcmd_scheduler::scheduleNames ntvcmd_scheduler::scheduleOrdinalTable{{"First", "1"},
    {"Second", "2"}, {"Third", "3"}, {"Fourth", "4"}, {"Fifth", "5"}, {"Last", "254"}};
// The values are single weekday bits, 1 for Sunday up to 64 for Saturday, so a set of days sums to
// a unique mask.
const ntvcmd_scheduler::scheduleNames ntvcmd_scheduler::scheduleWeekdayTable{{"Sunday", "1"},
    {"Monday", "2"}, {"Tuesday", "4"}, {"Wednesday", "8"}, {"Thursday", "16"}, {"Friday", "32"},
    {"Saturday", "64"}};
const ntvcmd_scheduler::scheduleNames ntvcmd_scheduler::scheduleShortWeekdayTable{{"Sun", "1"},
    {"Mon", "2"}, {"Tue", "4"}, {"Wed", "8"}, {"Thu", "16"}, {"Fri", "32"}, {"Sat", "64"}};

bool ntvcmd_scheduler::scheduleType(const QVariantMap &event, QString &type)
{
    return codeOf(event, typePatterns, type);
}

bool ntvcmd_scheduler::exceptionKind(const QVariantMap &exception, QString &kind)
{
    return codeOf(exception, kindPatterns, kind);
}

bool ntvcmd_scheduler::eventTimeToPage(const QVariantMap &event, QString &type, QString &time)
{
    QString code;
    QStringList fields;
    if (!scheduleType(event, code) || !fieldsOf(event, fields))
        return false;
    QStringList parts;
    // scheduleType only returns row indices of typePatterns, 0 to 7, so the index is always in the
    // table. A number missing from a name table shows as an empty position rather than a failure.
    for (const position &at : positionsByType().at(code.toInt())) {
        switch (at.how) {
        case form::text:
            parts.append(fields.at(at.field));
            break;
        case form::any:
            parts.append(anyPosition);
            break;
        case form::weekName:
            parts.append(ordinalNumberToName(fields.at(at.field)));
            break;
        case form::dayNames:
            parts.append(weekdayMaskToNames(fields.at(at.field)));
            break;
        case form::shortDayNames:
            parts.append(weekdayMaskToShortNames(fields.at(at.field)));
            break;
        }
    }
    // Outputs are assigned only after both lookups succeed.
    type = code;
    time = parts.join(positionSeparator);
    return true;
}

bool ntvcmd_scheduler::exceptionToPage(const QVariantMap &exception, QString &kind, QString &val)
{
    QString code;
    QStringList fields;
    if (!exceptionKind(exception, code) || !fieldsOf(exception, fields))
        return false;
    switch (code.toInt()) {
    case 0:
        val = fields.at(year);
        break;
    case 1:
        val = monthNumberToName(fields.at(month));
        break;
    case 2:
        val = ordinalNumberToName(fields.at(week));
        break;
    case 3:
        val = weekdayMaskToShortNames(fields.at(weekdays));
        break;
    case 4:
        // Kind 4 shows year, month and day as one ","-joined value, the form that pageToException
        // splits again.
        val = fields.mid(year, 3).join(positionSeparator);
        break;
    default:
        val = fields.at(hour);
        break;
    }
    kind = code;
    return true;
}

bool ntvcmd_scheduler::pageTimeToEvent(const QDomElement &element, QVariantMap &event)
{
    const QString time = element.attribute(QStringLiteral("time"));
    int type = 0;
    if (time.isEmpty() || !pageCode(element.attribute(QStringLiteral("type")), 7, type))
        return false;
    const positions &layout = positionsByType().at(type);
    const QStringList parts = time.split(positionSeparator);
    // The page must give exactly the position count of its type's row; for example, type 1 needs
    // six.
    if (parts.size() != layout.size())
        return false;
    // Starts from eight empty fields, so every position the type does not write stays empty as its
    // pattern requires.
    QStringList fields(fieldCount);
    for (int i = 0; i < layout.size(); ++i) {
        const position &at = layout.at(i);
        switch (at.how) {
        case form::text:
            fields[at.field] = parts.at(i);
            break;
        case form::any:
            break;
        case form::weekName:
            fields[at.field] = ordinalNameToNumber(parts.at(i));
            break;
        case form::dayNames:
            fields[at.field] = weekdayNamesToMask(parts.at(i));
            break;
        case form::shortDayNames:
            fields[at.field] = shortWeekdayNamesToMask(parts.at(i));
            break;
        }
    }
    // Type 2 with time "*,3,Last,Monday/Sunday,8,0,0" stores "/3//254/3/8/0/0". An unknown name
    // would leave a field empty, and codeOf then finds no type, which pageEventToModel refuses.
    event.insert(keyDateTime, fields.join(fieldSeparator));
    return true;
}

bool ntvcmd_scheduler::pageToException(const QDomElement &element, QVariantMap &exception)
{
    const QString val = element.attribute(QStringLiteral("val"));
    int kind = 0;
    if (val.isEmpty() || !pageCode(element.attribute(QStringLiteral("type")), 5, kind))
        return false;
    QStringList fields(fieldCount);
    switch (kind) {
    case 0:
        fields[year] = val;
        break;
    case 1:
        fields[month] = monthNameToNumber(val);
        break;
    case 2:
        fields[week] = ordinalNameToNumber(val);
        break;
    case 3:
        fields[weekdays] = shortWeekdayNamesToMask(val);
        break;
    case 4: {
        const QStringList date = val.split(positionSeparator);
        // A date must have exactly three parts; the day-level check is left to
        // pageExceptionIsValid.
        if (date.size() != 3)
            return false;
        for (int i = 0; i < 3; ++i)
            fields[year + i] = date.at(i);
        break;
    }
    default:
        // Kind 5, the only code left after pageCode's range check, keeps the hour.
        fields[hour] = val;
        break;
    }
    exception.insert(keyDateTime, fields.join(fieldSeparator));
    return true;
}

QString ntvcmd_scheduler::monthNumberToName(const QString &number)
{
    return lookup(scheduleMonthTable, number, false);
}

QString ntvcmd_scheduler::monthNameToNumber(const QString &name)
{
    return lookup(scheduleMonthTable, name, true);
}

QString ntvcmd_scheduler::ordinalNumberToName(const QString &number)
{
    return lookup(scheduleOrdinalTable, number, false);
}

QString ntvcmd_scheduler::ordinalNameToNumber(const QString &name)
{
    return lookup(scheduleOrdinalTable, name, true);
}

QString ntvcmd_scheduler::weekdayNamesToMask(const QString &names)
{
    return namesToMask(scheduleWeekdayTable, names);
}

QString ntvcmd_scheduler::shortWeekdayNamesToMask(const QString &names)
{
    return namesToMask(scheduleShortWeekdayTable, names);
}

QString ntvcmd_scheduler::weekdayMaskToNames(const QString &mask)
{
    // These names come latest day first, the same order the page sends back through
    // weekdayNamesToMask.
    return maskToNames(scheduleWeekdayTable, mask);
}

QString ntvcmd_scheduler::weekdayMaskToShortNames(const QString &mask)
{
    return maskToNames(scheduleShortWeekdayTable, mask);
}
