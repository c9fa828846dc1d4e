#include "scheduler.h"

#include "deviceChildren.h"
#include "fileHelpers.h"
#include "mapGetters.h"
#include "typedKeys.h"
#include "xmlHelpers.h"

#include <QDomDocument>

namespace {

const QString cmdEvents = QStringLiteral("cmd_Scd");
const QString cmdCombined = QStringLiteral("cmd_ScdData");
const QString fileName = QStringLiteral("scheduler.xml");
const QString songOwner = QStringLiteral("scheduler");
const QString keySong = QStringLiteral("cptPstId");
const QString keyExcepts = QStringLiteral("scdExcepts");
const QString keyDateTime = QStringLiteral("scdDateTime");
const QString keyUnitUID = QStringLiteral("devUID");
const QString tagEvents = QStringLiteral("events");
const QString tagEvent = QStringLiteral("event");
const QString tagException = QStringLiteral("exception");
constexpr quint32 codeSong = 3;

const typedKeys common{{"no", keyType::text}, {"name", keyType::text}, {"scdColor", keyType::text},
    {"scdDateTime", keyType::text}, {"scdAssign", keyType::u32}};

// The keys of each action, with the types a read returns them in. A song
// (3) keeps its settings in the player library, so its "mem" and "cpt" are
// all of it that the file holds besides the item's number.
const QList<typedKeys> &keysByCode()
{
    static const QList<typedKeys> table{
        {},
        {{"scnNo", keyType::u32}},
        {{"gpiOutChs", keyType::text}},
        {{"mem", keyType::u32}, {"cpt", keyType::u32}},
        {{"mem", keyType::u32}, {"cpt", keyType::u32}, {"elm", keyType::u16},
            {"xPos", keyType::u16}, {"yPos", keyType::u16}, {"prmNo", keyType::u16},
            {"index", keyType::u32}, {"type", keyType::u32}, {"val", keyType::any}},
    };
    return table;
}

// An event's common keys and those of its action, typed.
bool takeEventKeys(QVariantMap &to, const QVariantMap &from, quint32 &code)
{
    return takeKeysOfCode(to, from, common, "scdAssign", keysByCode(), &code);
}

// Each exception keeps its date and time only.
bool takeExceptions(QStringList &dates, const QVariantList &exceptions)
{
    for (const QVariant &exception : exceptions) {
        QString date;
        if (!getMapString(date, exception.toMap(), "scdDateTime"))
            return false;
        dates.append(date);
    }
    return true;
}

// A schedule the readers could not take back whole is not written.
bool writeSchedule(const QString &path, const QDomDocument &document)
{
    const QByteArray bytes = stableXmlBytes(document);
    return bytes.size() <= maxReadFileSize && writeFile(path, bytes);
}

} // namespace

// One event as the file holds it: its attributes and its exceptions' dates;
// `song` is the caller's record while a song's item is still to be stored.
struct scheduler::storedEvent
{
    QVariantMap attributes;
    QStringList exceptions;
    QVariantMap song;
};

scheduler::scheduler(deviceDescriptor *, const QString &wkFolder, const QString &devUID,
    devicePlayerLibrary *player, basedItem *owner)
    : basedItem(owner)
    , m_wkFolder(wkFolder)
    , m_devUID(devUID)
    , m_player(player)
{ }

bool scheduler::get(const QString &cmd, QVariantMap &map)
{
    return cmd == cmdCombined && readCombined(map);
}

bool scheduler::set(const QString &cmd, QVariantMap &map)
{
    return cmd == cmdCombined && writeCombined(map);
}

bool scheduler::getList(const QString &cmd, QVariantMap &, QList<QVariantMap> &list)
{
    return cmd == cmdEvents && readEvents(list);
}

bool scheduler::setList(const QString &cmd, QVariantMap &, QList<QVariantMap> &list)
{
    return cmd == cmdEvents && replaceEvents(list);
}

QString scheduler::fileOf(const QString &uid) const
{
    return m_wkFolder + QLatin1Char('/') + uid + QLatin1Char('/') + fileName;
}

// A missing file holds no events. False when something else than a
// schedule is there: no regular file, one too large, or no XML.
bool scheduler::storedEvents(QList<storedEvent> &events) const
{
    const QString path = fileOf(m_devUID);
    if (!entryExists(path))
        return true;
    QByteArray bytes;
    if (!::readFile(bytes, path, maxReadFileSize, FileLinks::Refuse))
        return false;
    const QDomElement root = domFromBytes(bytes).documentElement();
    if (root.isNull())
        return false;
    for (QDomElement element = root.firstChildElement(tagEvent); !element.isNull();
         element = element.nextSiblingElement(tagEvent)) {
        storedEvent event;
        getElementAttributesAsVariants(element, event.attributes);
        for (QDomElement exception = element.firstChildElement(tagException); !exception.isNull();
             exception = exception.nextSiblingElement(tagException))
            event.exceptions.append(exception.attribute(keyDateTime));
        events.append(event);
    }
    return true;
}

// A file that is there but holds no schedule fails the read: an empty list
// would pass for a schedule with no events.
bool scheduler::readEvents(QList<QVariantMap> &list) const
{
    QList<storedEvent> events;
    if (!storedEvents(events))
        return false;
    for (const storedEvent &event : events) {
        QVariantMap record;
        quint32 code = 0;
        if (!takeEventKeys(record, event.attributes, code))
            return false;
        if (code == codeSong) {
            const QString number = event.attributes.value(keySong).toString();
            if (!m_player || !m_player->recallItem(record, number))
                return false;
        }
        QVariantList exceptions;
        for (const QString &date : event.exceptions)
            exceptions.append(QVariantMap{{keyDateTime, date}});
        record.insert(keyExcepts, exceptions);
        list.append(record);
    }
    return true;
}

// Every record is checked before anything changes; the new songs are
// stored and the file written before the old songs go, so a failure leaves
// the old file and the items it names as they were. Once the new file is
// written, every song item but the new ones goes: items that no file named
// (a loaded project's, or those of a schedule replaced as a document) would
// otherwise stay in the library for good.
bool scheduler::replaceEvents(const QList<QVariantMap> &list)
{
    QList<storedEvent> events;
    for (const QVariantMap &record : list) {
        storedEvent event;
        quint32 code = 0;
        QVariantList exceptions;
        if (!takeEventKeys(event.attributes, record, code)
            || !getMapList(exceptions, record, "scdExcepts")
            || !takeExceptions(event.exceptions, exceptions))
            return false;
        if (code == codeSong)
            event.song = record;
        events.append(event);
    }
    QStringList stored;
    if (!storeSongs(events, stored) || !writeEvents(events)) {
        deleteSongs(stored);
        return false;
    }
    deleteSongsBut(stored);
    QList<QVariantMap> none;
    notifyUp(QStringLiteral("ntf_ProjectModify"), none, nullptr);
    return true;
}

bool scheduler::storeSongs(QList<storedEvent> &events, QStringList &stored)
{
    for (storedEvent &event : events) {
        if (event.song.isEmpty())
            continue;
        QString number;
        if (!m_player || !m_player->storeItem(number, songOwner, event.song))
            return false;
        stored.append(number);
        event.attributes.insert(keySong, number);
    }
    return true;
}

bool scheduler::writeEvents(const QList<storedEvent> &events) const
{
    QDomDocument document;
    QDomElement root = appendRootElement(document, tagEvents);
    for (const storedEvent &event : events) {
        QDomElement element = appendChildElement(document, root, tagEvent);
        setAttributesFromSettings(element, event.attributes);
        for (const QString &date : event.exceptions)
            appendChildElement(document, element, tagException).setAttribute(keyDateTime, date);
    }
    return writeSchedule(fileOf(m_devUID), document);
}

void scheduler::deleteSongs(const QStringList &numbers)
{
    if (!m_player)
        return;
    for (const QString &number : numbers)
        m_player->deleteItem(songOwner, number);
}

void scheduler::deleteSongsBut(const QStringList &kept)
{
    if (!m_player)
        return;
    QStringList doomed = m_player->itemsOf(songOwner);
    for (const QString &number : kept)
        doomed.removeAll(number);
    deleteSongs(doomed);
}

// The own device first, then every unit attached to it.
bool scheduler::unitsOf(QStringList &units) const
{
    QVariantMap keys;
    QList<QVariantMap> attached;
    if (!owner() || !owner()->getList(QStringLiteral("cmd_IODev"), keys, attached))
        return false;
    units = QStringList{m_devUID};
    for (const QVariantMap &unit : attached)
        units.append(unit.value(QStringLiteral("ioDevDevice")).toString());
    return true;
}

bool scheduler::readCombined(QVariantMap &map) const
{
    QStringList units;
    if (!unitsOf(units))
        return false;
    QDomDocument document;
    QDomElement root = appendRootElement(document, QStringLiteral("devEvents"));
    for (const QString &uid : units) {
        QByteArray bytes;
        if (!isSafeFileName(uid)
            || !::readFile(bytes, fileOf(uid), maxReadFileSize, FileLinks::Refuse))
            continue;
        QDomElement events = domFromBytes(bytes).documentElement();
        if (events.isNull())
            continue;
        events.setAttribute(keyUnitUID, uid);
        root.appendChild(document.importNode(events, true));
    }
    map.insert(QStringLiteral("data"), stableXmlBytes(document));
    return true;
}

// Only the schedules of this device and its attached units are written; an
// element for any other folder fails, and so does the whole request, but the
// elements after it are still written.
bool scheduler::writeCombined(const QVariantMap &map) const
{
    QByteArray data;
    QStringList units;
    if (!getMapByteArray(data, map, "data") || data.size() > maxDataDocumentSize || !unitsOf(units))
        return false;
    const QDomElement root = domFromReceived(data).documentElement();
    if (root.isNull())
        return data.isEmpty();
    bool written = true;
    for (QDomElement element = root.firstChildElement(tagEvents); !element.isNull();
         element = element.nextSiblingElement(tagEvents)) {
        const QString uid = element.attribute(keyUnitUID);
        if (!isSafeFileName(uid) || !units.contains(uid)) {
            written = false;
            continue;
        }
        QDomDocument document;
        QDomElement events = document.importNode(element, true).toElement();
        events.removeAttribute(keyUnitUID);
        document.appendChild(events);
        written = writeSchedule(fileOf(uid), document) && written;
    }
    return written;
}
