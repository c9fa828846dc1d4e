/*
 * Serves the scheduler list of the data model to the pages and replaces it from them. A read turns
 * each stored event map into a JSON object, and events that cannot be shown are skipped. A write
 * parses each XML event of the page, checks it with the validity functions, converts it, and makes
 * sure it converts back to the same type and kinds. Only when every event passes and the list
 * differs from the stored one is the whole list written through iData->setList. Events are paired
 * with stored ones by their "no", and exceptions are compared in page text. Every reply goes out
 * at once with devUID as its guid.
 */
#include "ntvcmd_scheduler.h"

#include "interfaces.h"
#include "jsonText.h"
#include "mapGetters.h"
#include "pageValues.h"
#include "stringHelpers.h"

#include <QDomNodeList>

#include <algorithm>

namespace {

// The same list name is used to read for the pages, to read for comparison, and to write, so a
// write replaces exactly the list that get_scheduler shows.
const QString cmdEvents = QStringLiteral("cmd_Scd");
const QString keyExcepts = QStringLiteral("scdExcepts");
// This key exists only in the copies that markIfChanged compares; it is never stored.
const QString keyExceptsText = QStringLiteral("useExcepts");

// The %3 placeholder is filled raw, because the actions are already JSON objects joined by
// jsonArrayItems.
const QString getReply = QStringLiteral(
    R"({"cmd":"get_scheduler_reply", "guid":"%1", "result":"%2", "actions":[%3]})");
const QString setReply = QStringLiteral(
    R"({"cmd":"set_scheduler_reply", "guid":"%1", "result":"%2", "actions":[%3]})");
const QString eventObject = QStringLiteral(
    R"({"no":"%1","label":"%2","color":"%3","action":"%4","val":"%5","type":"%6","time":"%7","excepts":[%8]})");
const QString exceptionObject = QStringLiteral(R"({"type":"%1","val":"%2"})");

const QString presetRecall = QStringLiteral("Preset Recall");
const QString gpiOut = QStringLiteral("GPI Out");
const QString sdPlay = QStringLiteral("SD Play");
// These codes are the "scdAssign" values of the model, and each pairs with one page action name
// above; actionToPage and pageActionToModel must agree on the pairs.
enum action : quint32 { recallsPreset = 1, switchesGpi = 2, playsSong = 3 };

QString attribute(const QDomElement &element, const char *name)
{
    return element.attribute(QLatin1String(name));
}

} // namespace

// An unknown command sends no reply and still returns true.
bool ntvcmd_scheduler::exec(
    const QString &cmd, const QDomDocument &request, const QString &htmlType)
{
    if (cmd == QLatin1String("get_scheduler"))
        return getScheduler(htmlType);
    if (cmd == QLatin1String("set_scheduler"))
        return setScheduler(request, htmlType);
    return true;
}

bool ntvcmd_scheduler::getScheduler(const QString &htmlType)
{
    QVariantMap keys;
    QList<QVariantMap> events;
    QString actions;
    // With no iData, or a failed read, the reply is a failure with empty actions. When only some
    // events cannot be shown, the reply carries the rest but is still marked as a failure.
    const bool success
        = iData && iData->getList(cmdEvents, keys, events) && eventsToJson(events, actions);
    emit signalNotify(reply(getReply, success, actions), htmlType);
    return success;
}

// Nothing reaches the model unless every page event converted and reads
// back as what the page asked for. The page's list replaces every stored
// event, also those no page can show. The reply shows the page's events,
// not a fresh read.
bool ntvcmd_scheduler::setScheduler(const QDomDocument &request, const QString &htmlType)
{
    QList<QVariantMap> events;
    bool changed = false;
    bool success = readPageEvents(request, events, changed);
    // An unchanged list writes nothing and keeps success true. readPageEvents returns true only
    // with a non-null iData, so the call below is reached only with a model.
    if (success && changed) {
        QVariantMap keys;
        success = iData->setList(cmdEvents, keys, events);
    }
    QString actions;
    // The reply is built from the parsed page events, each of which already passed eventToJson
    // inside pageEventToModel.
    success = success && eventsToJson(events, actions);
    emit signalNotify(reply(setReply, success, actions), htmlType);
    return success;
}

QString ntvcmd_scheduler::reply(
    const QString &templateText, bool success, const QString &actions) const
{
    return jsonReply(templateText).text(devUID).text(resultText(success)).raw(actions).toString();
}

// An event a page cannot show does not hide the ones behind it.
bool ntvcmd_scheduler::eventsToJson(const QList<QVariantMap> &events, QString &text)
{
    QStringList objects;
    bool whole = true;
    // Unlike exceptsToJson, one bad event does not fail the others: it is left out and only the
    // return value records it.
    for (const QVariantMap &event : events) {
        QString object;
        if (eventToJson(event, object))
            objects.append(object);
        else
            whole = false;
    }
    text = jsonArrayItems(objects);
    return whole;
}

bool ntvcmd_scheduler::eventToJson(const QVariantMap &event, QString &text)
{
    QString color;
    QString action;
    QString val;
    QString type;
    QString time;
    QString excepts;
    // Colour, action, moment and exceptions are all required. A missing "no" or "name" becomes
    // empty text rather than a failure.
    if (!getMapString(color, event, "scdColor") || !actionToPage(event, action, val)
        || !eventTimeToPage(event, type, time) || !exceptsToJson(event, excepts))
        return false;
    text = jsonReply(eventObject)
               .text(event.value(QStringLiteral("no")).toString())
               .label(event.value(QStringLiteral("name")).toString())
               .text(color)
               .text(action)
               .text(val)
               .text(type)
               .text(time)
               .raw(excepts)
               .toString();
    return true;
}

bool ntvcmd_scheduler::actionToPage(const QVariantMap &event, QString &action, QString &val)
{
    quint32 code = 0;
    // A missing or non-numeric "scdAssign", like any code outside the three cases, hides the event
    // from the page.
    if (!getMapUInt(code, event, "scdAssign"))
        return false;
    switch (code) {
    case recallsPreset: {
        quint32 number = 0;
        if (!getMapUInt(number, event, "scnNo"))
            return false;
        action = presetRecall;
        val = QString::number(number);
        return true;
    }
    case switchesGpi: {
        QString codes;
        QString page;
        // Empty GPI codes are refused before conversion, so a GPI event always shows a value.
        if (!getMapString(codes, event, "gpiOutChs") || codes.isEmpty()
            || !pageValues::gpiOutsToUi(codes, page))
            return false;
        action = gpiOut;
        val = page;
        return true;
    }
    case playsSong: {
        QString song;
        // The result of the song lookup is not checked, so a song event is shown even when its
        // text is empty.
        pageValues::mp3KeysToText(event, song);
        action = sdPlay;
        val = song;
        return true;
    }
    default:
        return false;
    }
}

bool ntvcmd_scheduler::exceptsToJson(const QVariantMap &event, QString &text)
{
    // No exception key leaves the text untouched, which is empty for every caller here, and counts
    // as success.
    if (!event.contains(keyExcepts))
        return true;
    QStringList objects;
    for (const QVariant &exception : event.value(keyExcepts).toList()) {
        QString kind;
        QString val;
        // One exception that cannot be shown fails the whole event.
        if (!exceptionToPage(exception.toMap(), kind, val))
            return false;
        objects.append(jsonReply(exceptionObject).text(kind).text(val).toString());
    }
    text = jsonArrayItems(objects);
    return true;
}

bool ntvcmd_scheduler::readPageEvents(
    const QDomDocument &request, QList<QVariantMap> &events, bool &changed)
{
    if (!iData)
        return false;
    // A stored schedule that cannot be read is replaced by the page's: with
    // nothing to compare against, the list counts as changed.
    QVariantMap keys;
    QList<QVariantMap> stored;
    // A failed read empties the comparison list. That forces differs to true below, so the page's
    // list is then written whole.
    if (!iData->getList(cmdEvents, keys, stored))
        stored.clear();
    // Each child of the request's first node is one event. A child that is not an element converts
    // to a null element with empty attributes, and that fails.
    const QDomNodeList nodes = request.firstChild().childNodes();
    // A count that differs, or an empty store, marks the list changed before any event is read.
    // For example, three stored events against four on the page set differs to true.
    bool differs = stored.isEmpty() || nodes.size() != stored.size();
    QList<QVariantMap> parsed;
    for (int i = 0; i < nodes.size(); ++i) {
        QVariantMap event;
        // One failing event fails the whole request, and events and changed are left as they were.
        if (!pageEventToModel(nodes.at(i).toElement(), stored, differs, event))
            return false;
        parsed.append(event);
    }
    events = parsed;
    changed = differs;
    return true;
}

bool ntvcmd_scheduler::pageEventToModel(
    const QDomElement &element, const QList<QVariantMap> &stored, bool &changed, QVariantMap &event)
{
    QVariantMap built{{QStringLiteral("no"), attribute(element, "no")},
        {QStringLiteral("name"), pageValues::unescapeQuot(attribute(element, "label"))}};
    QString ignored;
    QString type;
    QString time;
    // What goes to the model must come back as the type the page asked for,
    // or the stored list could no longer be shown.
    if (!pageColorToModel(element, built) || !pageActionToModel(element, built)
        || !pageTimeIsValid(attribute(element, "type"), attribute(element, "time"))
        || !pageTimeToEvent(element, built) || !pageExceptsToModel(element, built)
        || !eventToJson(built, ignored) || !eventTimeToPage(built, type, time)
        || type != canonicalDecimal(attribute(element, "type")))
        return false;
    // Run only for a fully built event, so a failing event never marks the list changed.
    markIfChanged(built, stored, changed);
    event = built;
    return true;
}

bool ntvcmd_scheduler::pageColorToModel(const QDomElement &element, QVariantMap &event)
{
    const QString color = attribute(element, "color");
    // Only emptiness is checked; any other colour text is stored as given.
    if (color.isEmpty())
        return false;
    event.insert(QStringLiteral("scdColor"), color);
    return true;
}

bool ntvcmd_scheduler::pageActionToModel(const QDomElement &element, QVariantMap &event)
{
    const QString action = attribute(element, "action");
    const QString val = attribute(element, "val");
    QVariantMap keys;
    quint32 code = 0;
    if (action == presetRecall) {
        quint32 number = 0;
        if (!readDecimalNumber(val, number))
            return false;
        keys.insert(QStringLiteral("scnNo"), number);
        code = recallsPreset;
    } else if (action == gpiOut) {
        QString codes;
        if (!pageValues::gpiOutsToModel(val, codes))
            return false;
        keys.insert(QStringLiteral("gpiOutChs"), codes);
        code = switchesGpi;
    } else if (action == sdPlay) {
        if (!pageValues::setSdPlayPrm({{QStringLiteral("prm"), val}}, keys))
            return false;
        code = playsSong;
    } else {
        return false;
    }
    keys.insert(QStringLiteral("scdAssign"), code);
    // Adds the action keys, with "scdAssign" last, to the map that already holds "no" and "name".
    event.insert(keys);
    return true;
}

bool ntvcmd_scheduler::pageExceptsToModel(const QDomElement &element, QVariantMap &event)
{
    QVariantList exceptions;
    const QDomNodeList nodes = element.childNodes();
    for (int i = 0; i < nodes.size(); ++i) {
        const QDomElement child = nodes.at(i).toElement();
        const QString kind = attribute(child, "type");
        QVariantMap exception;
        QString readBack;
        // Each child is one exception. The kind read back from the built fields must equal the
        // page's kind, just as the event type must in pageEventToModel.
        if (!pageExceptionIsValid(kind, attribute(child, "val"))
            || !pageToException(child, exception) || !exceptionKind(exception, readBack)
            || readBack != canonicalDecimal(kind))
            return false;
        exceptions.append(exception);
    }
    // The key is inserted even when there are no exceptions, so every event written from a page
    // carries an exception list, possibly empty.
    event.insert(keyExcepts, exceptions);
    return true;
}

// A page event whose number no stored event has is new, so the list changed.
void ntvcmd_scheduler::markIfChanged(
    const QVariantMap &event, const QList<QVariantMap> &stored, bool &changed)
{
    // Once the list is known to differ, no further lookup is made.
    if (changed)
        return;
    const QString no = event.value(QStringLiteral("no")).toString();
    // Pairs the event with the first stored event of the same "no"; later duplicates of that
    // number are never compared.
    const auto partner = std::find_if(stored.cbegin(), stored.cend(),
        [&no](const QVariantMap &old) { return old.value(QStringLiteral("no")).toString() == no; });
    if (partner == stored.cend()) {
        changed = true;
        return;
    }
    // Copies are changed, so the stored list and the event that will be written keep their
    // exception lists as maps.
    QVariantMap newCopy = event;
    QVariantMap storedCopy = *partner;
    exceptsAsText(newCopy, storedCopy);
    changed = pageValues::differs(newCopy, storedCopy);
}

// Exceptions are compared as the pages see them.
void ntvcmd_scheduler::exceptsAsText(QVariantMap &event, QVariantMap &stored)
{
    QString text;
    // When the new event's exceptions cannot be shown, both maps stay as they are and the lists
    // are compared in model form.
    if (!exceptsToJson(event, text))
        return;
    QString storedText;
    // Stored exceptions that cannot be shown leave storedText empty, since exceptsToJson assigns
    // text only on success.
    exceptsToJson(stored, storedText);
    event.remove(keyExcepts);
    event.insert(keyExceptsText, text);
    stored.remove(keyExcepts);
    stored.insert(keyExceptsText, storedText);
}
