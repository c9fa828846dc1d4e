#pragma once

#include "ntvcmd.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The scheduler's events for the pages: "get_scheduler" reads them,
// "set_scheduler" replaces them, both answered at once.
//
// The model keeps an event's moment as eight "/"-separated fields (year,
// month, day, week of the month, weekday bits, hour, minute, second), any of
// which may be empty; a page sees a type code 0..7 and a ","-separated time
// whose unused positions hold "*", and names for months, weeks and weekdays.
// An exception is a kind code 0..5 and one value. The conversions between
// the two forms are public and stateless, so they are tried as plain
// functions.
//
// The model keeps these texts as wall-clock texts: nothing here reads a
// clock or a time zone, so an hour that daylight saving skips or repeats is
// stored and shown as given.
class ntvcmd_scheduler : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;

    // One row of a name table: the page's name and the model's number.
    struct scheduleName
    {
        QString name;
        QString value;
    };
    using scheduleNames = QList<scheduleName>;
    static const scheduleNames scheduleMonthTable;
    static const scheduleNames scheduleOrdinalTable; // "Last" is 254
    static const scheduleNames scheduleWeekdayTable;
    static const scheduleNames scheduleShortWeekdayTable;

    // The type or kind code of a map's "scdDateTime"; false, output
    // untouched, when it has not eight fields or matches no pattern.
    static bool scheduleType(const QVariantMap &event, QString &type);
    static bool exceptionKind(const QVariantMap &exception, QString &kind);
    // The page form of an event's moment and of an exception.
    static bool eventTimeToPage(const QVariantMap &event, QString &type, QString &time);
    static bool exceptionToPage(const QVariantMap &exception, QString &kind, QString &val);
    // "type" and "time" (or "val") of a page element into "scdDateTime".
    // Unknown names are no failure here: they leave a field empty or add
    // nothing to a weekday sum.
    static bool pageTimeToEvent(const QDomElement &element, QVariantMap &event);
    static bool pageToException(const QDomElement &element, QVariantMap &exception);

    // Table lookups; a text no row holds gives the empty text.
    static QString monthNumberToName(const QString &number);
    static QString monthNameToNumber(const QString &name);
    static QString ordinalNumberToName(const QString &number);
    static QString ordinalNameToNumber(const QString &name);
    // "/"-separated names <-> the decimal sum of their weekday bits; the
    // names come latest day first.
    static QString weekdayNamesToMask(const QString &names);
    static QString shortWeekdayNamesToMask(const QString &names);
    static QString weekdayMaskToNames(const QString &mask);
    static QString weekdayMaskToShortNames(const QString &mask);

private:
    bool getScheduler(const QString &htmlType);
    bool setScheduler(const QDomDocument &request, const QString &htmlType);

    // The "actions" of every event a page can show; false when one was left
    // out, so the page knows its list is not whole.
    static bool eventsToJson(const QList<QVariantMap> &events, QString &text);
    static bool eventToJson(const QVariantMap &event, QString &text);
    static bool actionToPage(const QVariantMap &event, QString &action, QString &val);
    static bool exceptsToJson(const QVariantMap &event, QString &text);

    // The page's events in model form; `changed` says whether they differ
    // from the stored ones.
    bool readPageEvents(const QDomDocument &request, QList<QVariantMap> &events, bool &changed);
    static bool pageEventToModel(const QDomElement &element, const QList<QVariantMap> &stored,
        bool &changed, QVariantMap &event);
    static bool pageColorToModel(const QDomElement &element, QVariantMap &event);
    static bool pageActionToModel(const QDomElement &element, QVariantMap &event);
    static bool pageExceptsToModel(const QDomElement &element, QVariantMap &event);
    static void markIfChanged(
        const QVariantMap &event, const QList<QVariantMap> &stored, bool &changed);
    static void exceptsAsText(QVariantMap &event, QVariantMap &stored);

    // What the forms take as they come: a date that exists, hours, minutes
    // and seconds in range, every name in its table.
    static bool pageTimeIsValid(const QString &type, const QString &time);
    static bool pageExceptionIsValid(const QString &kind, const QString &val);

    QString reply(const QString &templateText, bool success, const QString &actions) const;
};
