#include "deviceDescriptor.h"

#include <QHash>

#include <memory>

// The list queries: whole groups of descriptor elements as descItem trees.

namespace {

void emptyRecord(descItem &item)
{
    item.clear();
    item.clearChildren();
}

} // namespace

void deviceDescriptor::fileChild(
    descItem &parent, int kind, const QDomElement &element, const QString &keyAttribute) const
{
    auto child = std::make_unique<descItem>();
    collectAttributes(kind, element, *child);
    if (parent.addChild(element.attribute(keyAttribute), child.get()))
        child.release();
}

void deviceDescriptor::fileComponents(const QDomElement &mem, descItem &item) const
{
    for (QDomElement cpt = mem.firstChildElement(QStringLiteral("Cpt")); !cpt.isNull();
         cpt = cpt.nextSiblingElement(QStringLiteral("Cpt")))
        fileChild(item, descKind::Cpt, cpt, QStringLiteral("uid"));
}

bool deviceDescriptor::getMemCpts(const QString &memId, descItem &item) const
{
    emptyRecord(item);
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
        if (!firstById.contains(id))
            firstById.insert(id, mem);
    }
    for (int i = 0; i < mems.count(); ++i) {
        const QDomElement mem = mems.item(i).toElement();
        const QString id = mem.attribute(QStringLiteral("id"));
        auto memItem = std::make_unique<descItem>();
        fileComponents(firstById.value(id), *memItem);
        collectAttributes(descKind::Mem, mem, *memItem);
        if (item.addChild(id, memItem.get()))
            memItem.release();
    }
    return true;
}

// Every child of every group element, keyed by its "address".
bool deviceDescriptor::groupedChildren(
    const QString &groupTag, const QString &childTag, int childKind, descItem &item) const
{
    emptyRecord(item);
    const QDomNodeList groups = elementsByTagName(groupTag);
    for (int i = 0; i < groups.count(); ++i) {
        const QDomElement group = groups.item(i).toElement();
        for (QDomElement e = group.firstChildElement(childTag); !e.isNull();
             e = e.nextSiblingElement(childTag))
            fileChild(item, childKind, e, QStringLiteral("address"));
    }
    return !groups.isEmpty();
}

bool deviceDescriptor::getGlobalSafes(descItem &item) const
{
    // A descriptor without safes simply has none.
    groupedChildren(QStringLiteral("GlobalSafes"), QStringLiteral("Safe"), descKind::Safe, item);
    return true;
}

bool deviceDescriptor::getCptProtect(descItem &item) const
{
    return groupedChildren(
        QStringLiteral("CptProtect"), QStringLiteral("CptProc"), descKind::CptProc, item);
}

// With several elements of the tag, the last one's attributes are the result.
bool deviceDescriptor::singleElementInfo(int kind, const QString &tag, descItem &item) const
{
    emptyRecord(item);
    const QDomNodeList all = elementsByTagName(tag);
    for (int i = 0; i < all.count(); ++i)
        collectAttributes(kind, all.item(i).toElement(), item);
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

// Only the first description of the model is read; its group elements ("Prog"
// or "Cpt") in order, and the "File" children of each, keyed by "name".
bool deviceDescriptor::firmUpdateFiles(
    const QString &model, const QString &groupTag, descItem &item) const
{
    emptyRecord(item);
    if (elementsByTagName(QStringLiteral("FirmUpdateDesc")).isEmpty()
        || elementsByTagName(groupTag).isEmpty())
        return false;
    const QDomElement desc
        = firstWith(QStringLiteral("FirmUpdateDesc"), QStringLiteral("dev"), model);
    for (QDomElement group = desc.firstChildElement(groupTag); !group.isNull();
         group = group.nextSiblingElement(groupTag)) {
        for (QDomElement file = group.firstChildElement(QStringLiteral("File")); !file.isNull();
             file = file.nextSiblingElement(QStringLiteral("File")))
            fileChild(item, descKind::FirmFile, file, QStringLiteral("name"));
    }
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
