/*
 * Reads which components the device descriptor marks as protected and, for each protection type,
 * the parameter-address blocks in that type's XML file in the editor folder. The node's
 * constructor runs load once. load walks the descriptor's entries and records each address with
 * its type. It reads each type's file through protectionBlockFile only the first time that type
 * appears. A failed read ends the load but keeps everything recorded up to then.
 */
#include "cptProtections.h"

#include "descItem.h"
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "logging.h"
#include "xmlHelpers.h"

#include <QDir>
#include <QStringList>

protectionBlockFile::protectionBlockFile(const QString &folder, const QString &type)
    : m_folder(folder)
    , m_type(type)
{ }

bool protectionBlockFile::read(QVariantMap &blocks) const
{
    // The type comes from the descriptor; it names a file of this folder only.
    QByteArray bytes;
    if (!isSafeFileName(m_type)
        || !readFile(bytes, QDir(m_folder).filePath(QStringLiteral("%1.xml").arg(m_type))))
        return false;
    const QDomDocument document = domFromBytes(bytes);
    if (document.documentElement().isNull())
        return false;
    QVariantMap found;
    const QDomNodeList all = document.elementsByTagName(QStringLiteral("Block"));
    for (int i = 0; i < all.count(); ++i) {
        const QDomElement block = all.item(i).toElement();
        const QString id = block.attribute(QStringLiteral("id"));
        if (id.isEmpty())
            continue;
        QStringList addresses;
        for (QDomElement prm = block.firstChildElement(QStringLiteral("Prm")); !prm.isNull();
             prm = prm.nextSiblingElement(QStringLiteral("Prm"))) {
            const QString address = prm.attribute(QStringLiteral("address"));
            if (!address.isEmpty())
                addresses.append(address);
        }
        // A repeated block id replaces the earlier one's addresses. A block with no usable Prm
        // still gets an entry, with an empty list.
        found.insert(id, addresses);
    }
    blocks = found;
    return true;
}

cptProtections::cptProtections(
    const deviceDescriptor *descriptor, const QString &extFileFolder, basedItem *owner)
    : basedItem(owner)
{
    // A failed load is only logged. The node keeps whatever load recorded before it stopped.
    if (!load(descriptor, extFileFolder))
        qCDebug(lcModel).noquote() << "cptProtections::cptProtections() read descriptor error";
}

// Entries in address order; the first failure ends the load with what was
// recorded up to it.
bool cptProtections::load(const deviceDescriptor *descriptor, const QString &extFileFolder)
{
    if (!descriptor)
        return false;
    descItem entries;
    if (!descriptor->getCptProtect(entries))
        return true; // a descriptor without protections protects nothing
    for (const descItem *entry : std::as_const(entries.children)) {
        const QString address = entry->value(QStringLiteral("address"));
        const QString type = entry->value(QStringLiteral("type"));
        if (address.isEmpty() || type.isEmpty())
            continue;
        // A repeated address takes the type of the later entry.
        m_components.insert(address, type);
        // Each type's file is read at most once. For example, two components of type "A" lead to a
        // single read of "A.xml"; the second only adds its address.
        if (m_blocks.contains(type))
            continue;
        QVariantMap blocks;
        const bool read = protectionBlockFile(extFileFolder, type).read(blocks);
        // The type is stored even when its read fails, then with an empty map. The blocks map thus
        // lists every type met up to the failure.
        m_blocks.insert(type, blocks);
        if (!read)
            return false;
    }
    return true;
}
