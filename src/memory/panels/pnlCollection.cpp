/*
 * Implements the shared collection behaviour by forwarding each request command to basedMap's
 * child helpers. It adds helpers that build numbered children, send one set command to all of them
 * and route loaded elements by their key attribute.
 */
#include "pnlCollection.h"

pnlCollection::pnlCollection(basedItem *owner, const QString &keyName)
    : basedItem(owner)
    , basedMap(owner, keyName)
{ }

// Each command override forwards to the matching basedMap child call, which picks the child by the
// key named at construction.
bool pnlCollection::add(const QString &cmd, QVariantMap &map)
{
    return childAdd(cmd, map);
}

bool pnlCollection::remove(const QString &cmd, QVariantMap &map)
{
    return childRemove(cmd, map);
}

bool pnlCollection::get(const QString &cmd, QVariantMap &map)
{
    return childGet(cmd, map);
}

bool pnlCollection::set(const QString &cmd, QVariantMap &map)
{
    return childSet(cmd, map);
}

bool pnlCollection::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return childGetList(cmd, keys, list);
}

bool pnlCollection::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return childSetList(cmd, keys, list);
}

bool pnlCollection::notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin)
{
    return notifyFromChild(name, list, origin);
}

bool pnlCollection::buildNumbered(quint32 count, const childMaker &make)
{
    for (quint32 number = 0; number < count; ++number) {
        // The key holds the number as an int, for example {"pnlItemNo": 2} for the third item.
        const QVariantMap map{{keyName(), int(number)}};
        std::unique_ptr<basedItem> child = make(map);
        // The child is released only after addChild accepts it, so the collection holds it from
        // then on; a null or refused child is deleted here when `child` goes out of scope.
        if (!child || !addChild(map, child.get()))
            return false;
        child.release();
    }
    return true;
}

bool pnlCollection::setEvery(const QString &cmd, QVariantMap &map)
{
    const QMap<QString, basedItem *> all = children();
    for (basedItem *child : all) {
        // A refusal leaves the children before it already changed.
        if (!child->set(cmd, map))
            return false;
    }
    return true;
}

bool pnlCollection::loadKeyed(const QString &cmd, const QList<QDomElement> &elements)
{
    bool result = true;
    for (const QDomElement &element : elements) {
        const QString key = element.attribute(keyName());
        basedItem *child = key.isEmpty() ? nullptr : children().value(key, nullptr);
        // Each answer overwrites the last one, so a failed first child followed by a successful
        // second child still gives true.
        if (child)
            result = child->loadProject(cmd, element);
    }
    return result;
}

QList<QDomElement> pnlCollection::childElements(const QDomElement &element)
{
    QList<QDomElement> elements;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        elements.append(child);
    return elements;
}
