/*
 * Answers the list queries of deviceDescriptor by filling a caller's descItem tree from the
 * descriptor's elements. Every query starts by passing the item to emptyRecord, then hands the
 * matching elements to the shared filers fileChildRecords, fileGroupedRecords or collectAttributes
 * with the attribute names of its descKind. The four info queries share singleElementInfo, the two
 * firmware file queries share firmUpdateFiles, and getSceneCount builds on getSceneInfo. The
 * boolean result mostly tells whether the wanted elements were found.
 */
#include "deviceDescriptor.h"

#include "descriptorDocument.h"
#include "logging.h"

#include <QHash>

#include <memory>

// The list queries: whole groups of descriptor elements as descItem trees.

void deviceDescriptor::fileComponents(const QDomElement &mem, descItem &item) const
{
    fileChildRecords(item, mem, QStringLiteral("Cpt"), deviceDescAttrNames(descKind::Cpt),
        QStringLiteral("uid"));
}

bool deviceDescriptor::getMemCpts(const QString &memId, descItem &item) const
{
    emptyRecord(item);
    // Only the first memory whose id matches is read; with no such memory the result is false.
    const QDomElement mem = firstWith(QStringLiteral("Mem"), QStringLiteral("id"), memId);
    if (mem.isNull())
        return false;
    fileComponents(mem, item);
    return true;
}

bool deviceDescriptor::getMems(descItem &item) const
{
    emptyRecord(item);
    const QDomNodeList mems = elementsByTagName(QStringLiteral("Mem"));
    if (mems.isEmpty())
        return false;
    // Components come from the first memory with an id, attributes from each
    // memory itself; one pass finds the first of each id, so that a large
    // descriptor costs linear time.
    QHash<QString, QDomElement> firstById;
    for (int i = 0; i < mems.count(); ++i) {
        const QDomElement mem = mems.item(i).toElement();
        const QString id = mem.attribute(QStringLiteral("id"));
        // Ids may repeat: a later memory of a known id keeps the first one's element here, so
        // every memory of that id gets the same components. A memory without an id attribute is
        // filed under an empty id.
        if (!firstById.contains(id))
            firstById.insert(id, mem);
    }
    for (int i = 0; i < mems.count(); ++i) {
        const QDomElement mem = mems.item(i).toElement();
        const QString id = mem.attribute(QStringLiteral("id"));
        auto memItem = std::make_unique<descItem>();
        // The lookup cannot miss, since the first pass inserted every id it met.
        fileComponents(firstById.value(id), *memItem);
        collectAttributes(descKind::Mem, mem, *memItem);
        // Ownership passes to item only when addChild accepts the child; otherwise the unique_ptr
        // frees it at the end of the iteration.
        if (item.addChild(id, memItem.get()))
            memItem.release();
    }
    return true;
}

bool deviceDescriptor::getGlobalSafes(descItem &item) const
{
    emptyRecord(item);
    // A descriptor without safes simply has none.
    fileGroupedRecords(item, *this, QStringLiteral("GlobalSafes"), QStringLiteral("Safe"),
        deviceDescAttrNames(descKind::Safe), QStringLiteral("address"));
    // True even when fileGroupedRecords finds nothing, unlike getCptProtect, which passes its
    // result on.
    return true;
}

bool deviceDescriptor::getCptProtect(descItem &item) const
{
    emptyRecord(item);
    return fileGroupedRecords(item, *this, QStringLiteral("CptProtect"), QStringLiteral("CptProc"),
        deviceDescAttrNames(descKind::CptProc), QStringLiteral("address"));
}

// With several elements of the tag, the last one's attributes are the result.
bool deviceDescriptor::singleElementInfo(int kind, const QString &tag, descItem &item) const
{
    emptyRecord(item);
    const QDomNodeList all = elementsByTagName(tag);
    for (int i = 0; i < all.count(); ++i)
        collectAttributes(kind, all.item(i).toElement(), item);
    // False only when the descriptor has no element of the tag; an element without attributes
    // still counts.
    return !all.isEmpty();
}

bool deviceDescriptor::getGpiInfo(descItem &item) const
{
    return singleElementInfo(descKind::Gpi, QStringLiteral("GPI"), item);
}

bool deviceDescriptor::getPnlInfo(descItem &item) const
{
    return singleElementInfo(descKind::Pnl, QStringLiteral("PNL"), item);
}

bool deviceDescriptor::getScpInfo(descItem &item) const
{
    return singleElementInfo(descKind::Scp, QStringLiteral("SCP"), item);
}

bool deviceDescriptor::getSceneInfo(descItem &item) const
{
    return singleElementInfo(descKind::Scns, QStringLiteral("Scns"), item);
}

bool deviceDescriptor::getSceneCount(quint32 &count) const
{
    // Zero on every failure, so a caller that ignores the result reads no scenes.
    count = 0;
    descItem info;
    if (!getSceneInfo(info))
        return false;
    const QString text = info.value(QStringLiteral("num"));
    bool ok = false;
    const qulonglong declared = text.toULongLong(&ok, 10);
    // A missing or non-decimal num refuses the count.
    if (!ok)
        return false;
    if (declared > maxSceneCount) {
        qCDebug(lcFoundation).noquote()
            << QStringLiteral("deviceDescriptor::getSceneCount() scene count %1 above %2")
                   .arg(text)
                   .arg(maxSceneCount);
    }
    // Above the cap the count is clamped to maxSceneCount after the debug line; at or below it the
    // declared value passes unchanged.
    count = quint32(qMin(declared, qulonglong(maxSceneCount)));
    return true;
}

// Only the first description of the model is read; its group elements ("Prog"
// or "Cpt") in order, and the "File" children of each, keyed by "name".
bool deviceDescriptor::firmUpdateFiles(
    const QString &model, const QString &groupTag, descItem &item) const
{
    emptyRecord(item);
    // Both tags must appear somewhere before any model is looked up.
    if (elementsByTagName(QStringLiteral("FirmUpdateDesc")).isEmpty()
        || elementsByTagName(groupTag).isEmpty())
        return false;
    // With no description for the model, desc is null, its firstChildElement is null too, the loop
    // never runs and the result is false.
    const QDomElement desc
        = firstWith(QStringLiteral("FirmUpdateDesc"), QStringLiteral("dev"), model);
    for (QDomElement group = desc.firstChildElement(groupTag); !group.isNull();
         group = group.nextSiblingElement(groupTag)) {
        fileChildRecords(item, group, QStringLiteral("File"),
            deviceDescAttrNames(descKind::FirmFile), QStringLiteral("name"));
    }
    // True only when some group filed at least one File record.
    return !item.children.isEmpty();
}

bool deviceDescriptor::getFirmUpdateProgFiles(const QString &model, descItem &item) const
{
    return firmUpdateFiles(model, QStringLiteral("Prog"), item);
}

bool deviceDescriptor::getFirmUpdateCptFiles(const QString &model, descItem &item) const
{
    return firmUpdateFiles(model, QStringLiteral("Cpt"), item);
}
