#include "libraryList.h"

#include "descItem.h"
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "logging.h"
#include "mapGetters.h"
#include "stringHelpers.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QSet>

#include <memory>

namespace {

const QString idKey = QStringLiteral("libID");
const QString nameKey = QStringLiteral("name");
const QString cmdSaveProject = QStringLiteral("cmd_SaveProject");
const QString cmdLoadProject = QStringLiteral("cmd_LoadProject");
const QString ntfModify = QStringLiteral("ntf_ProjectModify");

QList<QDomElement> entriesBelow(const QDomElement &element, const QString &tag)
{
    QList<QDomElement> entries;
    const QDomNodeList nodes = element.elementsByTagName(tag);
    for (int i = 0; i < nodes.size(); ++i)
        entries.append(nodes.at(i).toElement());
    return entries;
}

} // namespace

libraryEntry::libraryEntry(
    const QString &id, const QString &name, const libraryListNames &names, basedItem *owner)
    : basedItem(owner)
    , m_names(names)
    , m_id(id)
    , m_name(name)
{ }

bool libraryEntry::get(const QString &cmd, QVariantMap &map)
{
    if (cmd != m_names.library)
        return false;
    map.insert(idKey, m_id);
    map.insert(nameKey, m_name);
    return true;
}

bool libraryEntry::set(const QString &cmd, QVariantMap &map)
{
    if (cmd != m_names.library)
        return false;
    if (!map.contains(nameKey))
        return true;
    const QString name = map.value(nameKey).toString();
    if (name != m_name) {
        QList<QVariantMap> none;
        owner()->notifyUp(ntfModify, none, this);
    }
    m_name = name;
    return true;
}

bool libraryEntry::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd != cmdSaveProject)
        return true;
    QDomElement element = parent.ownerDocument().createElement(m_names.entryTag);
    element.setAttribute(idKey, m_id);
    element.setAttribute(nameKey, m_name);
    parent.appendChild(element);
    return true;
}

libraryList::libraryList(
    const libraryListNames &names, basedItem *branch, const QString &folder, basedItem *owner)
    : basedItem(owner)
    , basedMap(owner, idKey)
    , m_names(names)
    , m_branch(branch)
    , m_folder(folder)
{
    if (!m_branch)
        qCDebug(lcMemory).noquote() << m_names.className + "::" + m_names.className + "() "
                + m_names.branchName + " memory error";
}

void libraryList::addDefault(const QString &id)
{
    if (!m_branch || entryExists(m_folder + QLatin1Char('/') + id + QStringLiteral(".xml")))
        return;
    QVariantMap map{{idKey, id}, {nameKey, QStringLiteral("Untitled")}};
    addLibrary(map);
}

bool libraryList::declaresPanels(const deviceDescriptor *descriptor, panelInfo info)
{
    descItem item;
    return descriptor && (descriptor->*info)(item)
        && item.value(QStringLiteral("num")).toUInt() > 0;
}

bool libraryList::add(const QString &cmd, QVariantMap &map)
{
    if (cmd == m_names.library)
        return addLibrary(map);
    return childAdd(cmd, map);
}

bool libraryList::remove(const QString &cmd, QVariantMap &map)
{
    if (cmd == m_names.library)
        return removeLibrary(map);
    return childRemove(cmd, map);
}

bool libraryList::get(const QString &cmd, QVariantMap &map)
{
    if (cmd == m_names.listData)
        return listData(map);
    return childGet(cmd, map);
}

bool libraryList::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == m_names.store || cmd == m_names.recall)
        return throughLookup(cmd, map);
    if (cmd == m_names.copy)
        return copyLibrary(map);
    if (cmd == m_names.paste)
        return pasteLibrary(map);
    if (cmd == m_names.listData)
        return setListData(map);
    return childSet(cmd, map);
}

bool libraryList::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == m_names.library)
        return getAll(cmd, list);
    return childGetList(cmd, keys, list);
}

bool libraryList::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return childSetList(cmd, keys, list);
}

bool libraryList::notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin)
{
    return notifyFromChild(name, list, origin);
}

bool libraryList::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd != cmdSaveProject)
        return saveAll(cmd, parent);
    QDomElement list = parent.ownerDocument().createElement(m_names.listTag);
    parent.appendChild(list);
    return saveAll(cmd, list);
}

// Only the files of the libraries the project no longer lists go: a library
// id stands for its slot in every project, and the project brings the list
// only, so offline nothing would bring a deleted file back. The answer tells
// whether every entry was taken; the others load all the same.
bool libraryList::loadProject(const QString &cmd, const QDomElement &element)
{
    if (cmd != cmdLoadProject)
        return loadAll(cmd, element);
    listTaken taken;
    const QList<listedLibrary> libraries = listedLibraries(element, true, taken);
    if (m_branch) {
        QSet<QString> kept;
        for (const listedLibrary &library : libraries)
            kept.insert(library.id);
        for (const QString &id : children().keys()) {
            QVariantMap map{{idKey, id}};
            if (!kept.contains(id))
                m_branch->remove(m_names.data, map);
        }
    }
    takeLibraries(libraries);
    return taken.every;
}

// A project names its libraries by their slots' ids only; an entry naming no
// slot could never be reached from a page again, not even to delete it,
// while its missing file failed every list document for the device.
QList<libraryList::listedLibrary> libraryList::listedLibraries(
    const QDomElement &element, bool fromProject, listTaken &taken) const
{
    QList<listedLibrary> libraries;
    QSet<QString> ids;
    int position = 0;
    for (const QDomElement &entry : entriesBelow(element, m_names.entryTag)) {
        ++position;
        const QString id = entry.attribute(idKey);
        const bool usable
            = isSafeFileName(id) && (!fromProject || m_names.isSlotId(id)) && !ids.contains(id);
        taken.last = usable;
        taken.every = taken.every && usable;
        if (!usable) {
            qCDebug(lcMemory).noquote()
                << QStringLiteral("%1::listedLibraries() library entry %2 skipped")
                       .arg(m_names.className)
                       .arg(position);
            continue;
        }
        ids.insert(id);
        libraries.append({id, cutText(entry.attribute(nameKey), kLabelBytes)});
    }
    return libraries;
}

// An existing library of the same id goes first, as a delete would; a new
// one whose file cannot be written is taken out again. An id that names no
// file is refused before the working copy is touched.
bool libraryList::addLibrary(QVariantMap &map)
{
    const QString id = map.value(idKey).toString();
    if (!m_branch || !isSafeFileName(id))
        return false;
    if (children().contains(id)) {
        QVariantMap old{{idKey, id}};
        removeLibrary(old);
    }
    auto *entry = new libraryEntry(id, map.value(nameKey).toString(), m_names, this);
    if (!addChild(map, entry)) {
        delete entry;
        return false;
    }
    if (!m_branch->set(m_names.init, map) || !m_branch->set(m_names.store, map)) {
        removeChild(map);
        return false;
    }
    notify(m_names.added, map);
    notify(ntfModify, {});
    return true;
}

// The file may be gone already; the library goes all the same.
bool libraryList::removeLibrary(QVariantMap &map)
{
    if (map.value(idKey).toString().isEmpty())
        return false;
    QVariantMap completed = map;
    if (!lookUp(completed))
        return false;
    m_branch->set(m_names.clear, completed);
    removeChild(completed);
    notify(m_names.deleted, completed);
    notify(ntfModify, {});
    return true;
}

bool libraryList::throughLookup(const QString &cmd, const QVariantMap &map)
{
    QVariantMap request = map;
    return lookUp(request) && m_branch->set(cmd, request);
}

// Only a library that was copied whole is remembered, so a paste never
// builds on a failed copy.
bool libraryList::copyLibrary(const QVariantMap &map)
{
    m_copied.clear();
    QVariantMap request = map;
    if (!lookUp(request) || !m_branch->set(m_names.copy, request))
        return false;
    m_copied = request;
    return true;
}

// The answer is the paste's own, and a paste that fails takes its new
// library out again (as a delete, so the editor sees it go): a failed paste
// leaves neither a library nor a file behind.
bool libraryList::pasteLibrary(const QVariantMap &map)
{
    const QString id = map.value(idKey).toString();
    if (m_copied.isEmpty() || !isSafeFileName(id))
        return false;
    QVariantMap added{{idKey, id}};
    if (!addLibrary(added))
        return false;
    QVariantMap source{{idKey, m_copied.value(idKey)}};
    if (lookUp(source)) {
        source.insert(idKey, id);
        if (m_branch->set(m_names.paste, source))
            return true;
    }
    removeLibrary(added);
    return false;
}

bool libraryList::listData(QVariantMap &map)
{
    if (!m_branch)
        return false;
    QDomDocument document;
    QDomElement root = appendRootElement(document, m_names.listTag);
    if (!saveAll(cmdSaveProject, root))
        return false;
    for (QDomElement entry : entriesBelow(root, m_names.entryTag)) {
        QVariantMap request{{idKey, entry.attribute(idKey)}};
        if (!m_branch->get(m_names.digest, request))
            return false;
        entry.setAttribute(QStringLiteral("md5"), request.value(QStringLiteral("md5")).toString());
    }
    map.insert(QStringLiteral("data"), stableXmlBytes(document));
    return true;
}

// Bytes that do not parse leave the list as it is: the device would take an
// empty list for its own.
bool libraryList::setListData(const QVariantMap &map)
{
    QByteArray data;
    if (!getMapByteArray(data, map, "data") || data.size() > maxListData)
        return false;
    const QDomDocument document = domFromReceived(data);
    if (!data.isEmpty() && document.documentElement().isNull()) {
        qCDebug(lcMemory).noquote()
            << m_names.className + "::set() " + m_names.listData + " parse error";
        return false;
    }
    // The device's document answers as its last entry does.
    listTaken taken;
    takeLibraries(listedLibraries(document.documentElement(), false, taken));
    return taken.last;
}

// No file is written and nothing is notified: the list only names libraries
// whose files come from elsewhere. Names are held to what a page can show.
void libraryList::takeLibraries(const QList<listedLibrary> &libraries)
{
    clearChildren();
    for (const listedLibrary &library : libraries) {
        auto entry = std::make_unique<libraryEntry>(library.id, library.name, m_names, this);
        if (addChild(QVariantMap{{idKey, library.id}}, entry.get()))
            entry.release();
    }
}

bool libraryList::lookUp(QVariantMap &map)
{
    return m_branch && childGet(m_names.library, map);
}

void libraryList::notify(const QString &name, const QVariantMap &map)
{
    QList<QVariantMap> list;
    if (!map.isEmpty())
        list.append(map);
    if (owner())
        owner()->notifyUp(name, list, this);
}
