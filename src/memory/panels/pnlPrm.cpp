/*
 * Keeps one assignment slot's attributes and, for a song assignment, the preset that the adapter
 * holds for that song. Every change goes through replace: a set, a reset, construction and a
 * library recall. replace parses the request with pnlAssignment, has storeSong store any new song,
 * and commits the attributes only once all of that has worked. get reads the song's preset back
 * through the adapter and lays the slot's own attributes over it. A store writes the attributes as
 * one slot element. Other saves, and loads other than a recall, do nothing and succeed.
 */
#include "pnlPrm.h"

#include "libVMemAdapter.h"
#include "logging.h"
#include "pnlAssignment.h"
#include "pnlAttributes.h"
#include "pnlKeys.h"
#include "xmlHelpers.h"

using namespace pnlKeys;

namespace {

const QString cmdReset = QStringLiteral("cmd_Init");
const QString keyCode = QStringLiteral("pnlAssign");

QVariantMap unassigned(const QVariant &slot)
{
    // The unassigned form, code 0 with the slot number, is used at construction and on reset.
    return {{keyCode, 0}, {keySlot, slot}};
}

} // namespace

pnlPrm::pnlPrm(const QVariantMap &map, libVMemAdapter *adapter, basedItem *owner)
    : basedItem(owner)
    , m_adapter(adapter)
{
    // No old song exists yet, so none is dropped.
    m_valid = replace(unassigned(map.value(keySlot)), false);
    if (!m_valid)
        qCDebug(lcMemory).noquote() << "pnlPrm::pnlPrm() create pnlPrm info error";
}

bool pnlPrm::add(const QString &, QVariantMap &)
{
    return false;
}

bool pnlPrm::remove(const QString &, QVariantMap &)
{
    return false;
}

bool pnlPrm::get(const QString &cmd, QVariantMap &map)
{
    return cmd == cmdPrm && read(map);
}

bool pnlPrm::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdPrm)
        return replace(map, true);
    // A reset keeps the slot number and deletes the song preset the slot held.
    if (cmd == cmdReset)
        return replace(unassigned(m_attributes.value(keySlot)), true);
    return false;
}

bool pnlPrm::getList(const QString &, QVariantMap &, QList<QVariantMap> &)
{
    return false;
}

bool pnlPrm::setList(const QString &, QVariantMap &, QList<QVariantMap> &)
{
    return false;
}

bool pnlPrm::saveProject(const QString &cmd, QDomElement &parent)
{
    if (cmd == cmdStore)
        appendPnlElement(parent, tagSlot, m_attributes);
    // Commands other than a store succeed without writing anything.
    return true;
}

// A library's song ids are taken as the file has them: the library brings
// its own references to the presets.
bool pnlPrm::loadProject(const QString &cmd, const QDomElement &element)
{
    if (cmd != cmdRecall)
        return true;
    QVariantMap attributes;
    getElementAttributesAsVariants(element, attributes);
    // false: the song id the slot held before is replaced without its preset being deleted.
    return replace(attributes, false);
}

bool pnlPrm::read(QVariantMap &map)
{
    const QString song = m_attributes.value(QStringLiteral("cptPstId")).toString();
    // The preset is recalled into a copy, so a failed recall leaves `map` untouched. On success
    // the slot's attributes then override any keys the preset also set.
    if (!song.isEmpty()) {
        QVariantMap settings = map;
        if (!m_adapter || !m_adapter->recallPreset(settings, song))
            return false;
        map = settings;
    }
    for (auto it = m_attributes.cbegin(); it != m_attributes.cend(); ++it)
        map.insert(it.key(), it.value());
    return true;
}

// The new assignment is read whole and its song stored before the old song
// goes, and the old one goes only when nothing names it any more: a refused
// request leaves the slot and its preset as they were.
bool pnlPrm::replace(const QVariantMap &request, bool dropsOldSong)
{
    pnlAssignment assignment;
    if (!assignment.read(request) || !storeSong(assignment, request))
        return false;
    const QString oldSong = m_attributes.value(QStringLiteral("cptPstId")).toString();
    const QString newSong = assignment.songId();
    // Example: old song "a", new song "b". If deleting "a" fails, the just-stored "b" is deleted
    // again and the attributes stay as they were. When the old and new ids are equal, nothing is
    // deleted.
    if (dropsOldSong && !oldSong.isEmpty() && oldSong != newSong
        && (!m_adapter || !m_adapter->deletePresets(songOwner, oldSong))) {
        if (assignment.needsSong && m_adapter)
            m_adapter->deletePresets(songOwner, newSong);
        return false;
    }
    m_attributes = assignment.attributes;
    return true;
}

bool pnlPrm::storeSong(pnlAssignment &assignment, const QVariantMap &request)
{
    if (!assignment.needsSong)
        return true;
    QString id;
    if (!m_adapter || !m_adapter->storePreset(id, songOwner, request))
        return false;
    // The id the adapter chose becomes the assignment's "cptPstId".
    assignment.attributes.insert(QStringLiteral("cptPstId"), id);
    return true;
}
