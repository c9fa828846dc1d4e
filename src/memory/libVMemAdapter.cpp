/*
 * Maps library UIDs to item numbers of the player library. Stores and recalls go through m_player
 * by number, and the UID handed out is a fresh braced UUID. fetchCptLibs and writeCptLibs move the
 * whole map to and from "cptLib" elements with "srcUid" and "dstUid" attributes. Copy and paste
 * work on the elements themselves: copy reads the bytes of each referenced item, and paste stores
 * them as new items under the same UIDs.
 */
#include "libVMemAdapter.h"

#include "vMemMP3Player.h"

#include <QDomDocument>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QUuid>

namespace {

const QString referenceTag = QStringLiteral("cptLib");
const QString keySrcUid = QStringLiteral("srcUid");
const QString keyDstUid = QStringLiteral("dstUid");

void appendReference(QDomElement &library, const QString &uid, const QString &number)
{
    QDomElement reference = library.ownerDocument().createElement(referenceTag);
    reference.setAttribute(keySrcUid, uid);
    reference.setAttribute(keyDstUid, number);
    library.appendChild(reference);
}

} // namespace

libVMemAdapter::libVMemAdapter(vMemMP3Player *player)
    : m_player(player)
{ }

libVMemAdapter::~libVMemAdapter() = default;

bool libVMemAdapter::storePreset(QString &uid, const QString &owner, const QVariantMap &settings)
{
    QString number;
    if (!m_player || !m_player->storeItem(number, owner, settings))
        return false;
    // A new UUID is made for every store, so storing the same settings twice gives two UIDs naming
    // two items.
    uid = QUuid::createUuid().toString(QUuid::WithBraces);
    m_references.insert(uid, number);
    return true;
}

bool libVMemAdapter::recallPreset(QVariantMap &settings, const QString &uid)
{
    const auto reference = m_references.constFind(uid);
    if (!m_player || reference == m_references.constEnd())
        return false;
    return m_player->recallItem(settings, reference.value());
}

bool libVMemAdapter::deletePresets(const QString &owner, const QString &uid)
{
    if (!m_player)
        return false;
    QString number;
    // With a UID, only its item is deleted. A UID with no reference counts as already gone and
    // reaches no player call. An empty UID passes an empty number to deleteItems.
    if (!uid.isEmpty()) {
        number = m_references.value(uid);
        if (number.isEmpty())
            return true;
    }
    QStringList removed;
    if (!m_player->deleteItems(removed, owner, number))
        return false;
    // Every number the player reports removed loses one reference.
    for (const QString &gone : std::as_const(removed))
        dropReferenceTo(gone);
    return true;
}

bool libVMemAdapter::fetchCptLibs(const QDomElement &library)
{
    // The map is replaced, not merged; when two elements share a "srcUid", the later one's number
    // is kept.
    m_references.clear();
    for (QDomElement reference = library.firstChildElement(referenceTag); !reference.isNull();
         reference = reference.nextSiblingElement(referenceTag))
        m_references.insert(reference.attribute(keySrcUid), reference.attribute(keyDstUid));
    return true;
}

bool libVMemAdapter::writeCptLibs(QDomElement &library) const
{
    // References are appended in UID order after whatever children the element already has.
    for (auto reference = m_references.constBegin(); reference != m_references.constEnd();
         ++reference)
        appendReference(library, reference.key(), reference.value());
    return true;
}

bool libVMemAdapter::copyCptLibs(QVariantMap &buffer, const QDomElement &library)
{
    // The buffer is cleared first; on a failed read it keeps the entries read so far.
    buffer.clear();
    if (!m_player)
        return false;
    for (QDomElement reference = library.firstChildElement(referenceTag); !reference.isNull();
         reference = reference.nextSiblingElement(referenceTag)) {
        QByteArray bytes;
        if (!m_player->itemData(bytes, reference.attribute(keyDstUid)))
            return false;
        buffer.insert(reference.attribute(keySrcUid), bytes);
    }
    return true;
}

bool libVMemAdapter::pasteCptLibs(
    QDomElement &library, const QString &owner, const QVariantMap &buffer)
{
    if (!m_player)
        return false;
    // A library file that names only some of its songs would recall the
    // others as nothing, so the stores are undone when one of them fails.
    QList<QPair<QString, QString>> stored;
    for (auto entry = buffer.constBegin(); entry != buffer.constEnd(); ++entry) {
        QString number;
        if (!m_player->storeBytes(number, owner, entry.value().toByteArray())) {
            for (const auto &done : std::as_const(stored))
                m_player->deleteItem(owner, done.second);
            return false;
        }
        // Each pasted item gets a new number but keeps its source UID, and m_references is left
        // unchanged.
        stored.append({entry.key(), number});
    }
    for (const auto &done : std::as_const(stored))
        appendReference(library, done.first, done.second);
    return true;
}

// The first reference in UID order that names the number.
void libVMemAdapter::dropReferenceTo(const QString &number)
{
    for (auto reference = m_references.begin(); reference != m_references.end(); ++reference) {
        if (reference.value() == number) {
            m_references.erase(reference);
            return;
        }
    }
}
