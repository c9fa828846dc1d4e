/*
 * Holds children in a map from key text to node and finds a command's target by reading the key
 * name's value from the command's map. Child operations fail when that value is absent or names no
 * child. notifyFromChild looks up the sending child's key, writes it into each map and passes the
 * notification to the owner with no origin. The save and load loops walk a copy of the map.
 */
#include "basedMap.h"

#include <utility>

basedMap::basedMap(basedItem *owner, const QString &keyName)
    : m_owner(owner)
    , m_keyName(keyName)
{
}

basedMap::~basedMap()
{
    // Deletes every child still held; removeChild and clearChildren have already deleted the ones
    // they took out.
    qDeleteAll(m_children);
}

QString basedMap::keyName() const
{
    return m_keyName;
}

basedItem *basedMap::selectChild(const QVariantMap &map) const
{
    const auto it = map.constFind(m_keyName);
    if (it == map.cend())
        return nullptr;
    // The value is compared by its text, so a number 2 selects child "2".
    return m_children.value(it.value().toString(), nullptr);
}

bool basedMap::childAdd(const QString &cmd, QVariantMap &map)
{
    basedItem *child = selectChild(map);
    return child && child->add(cmd, map);
}

bool basedMap::childRemove(const QString &cmd, QVariantMap &map)
{
    basedItem *child = selectChild(map);
    return child && child->remove(cmd, map);
}

bool basedMap::childGet(const QString &cmd, QVariantMap &map)
{
    basedItem *child = selectChild(map);
    return child && child->get(cmd, map);
}

bool basedMap::childSet(const QString &cmd, QVariantMap &map)
{
    basedItem *child = selectChild(map);
    return child && child->set(cmd, map);
}

bool basedMap::childGetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    basedItem *child = selectChild(keys);
    return child && child->getList(cmd, keys, list);
}

bool basedMap::childSetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    basedItem *child = selectChild(keys);
    return child && child->setList(cmd, keys, list);
}

bool basedMap::addChild(const QVariantMap &map, basedItem *child)
{
    if (!child)
        return false;
    const QString key = map.value(m_keyName).toString();
    // Empty and duplicate keys are refused, and the child then stays with the caller.
    if (key.isEmpty() || m_children.contains(key))
        return false;
    m_children.insert(key, child);
    return true;
}

bool basedMap::removeChild(const QVariantMap &map)
{
    const QString key = map.value(m_keyName).toString();
    if (key.isEmpty())
        return false;
    // An unknown key deletes nothing, because take returns null, yet the call still returns true.
    delete m_children.take(key);
    return true;
}

bool basedMap::clearChildren()
{
    // Emptied before deleting, so a child's destructor never finds itself.
    const QMap<QString, basedItem *> doomed = std::exchange(m_children, {});
    qDeleteAll(doomed);
    return true;
}

bool basedMap::getAll(const QString &cmd, QList<QVariantMap> &list)
{
    const QStringList keys = m_children.keys();
    for (const QString &key : keys) {
        // Each child gets a fresh map holding only its key, which childGet fills in.
        QVariantMap map{{m_keyName, key}};
        if (childGet(cmd, map))
            list.append(map);
    }
    return true;
}

bool basedMap::setAll(const QString &cmd, QList<QVariantMap> &list)
{
    for (QVariantMap &map : list) {
        basedItem *child = selectChild(map);
        if (!child || !child->set(cmd, map))
            return false;
    }
    return true;
}

bool basedMap::notifyFromChild(const QString &name, QList<QVariantMap> &list, basedItem *origin)
{
    if (!m_owner || !origin)
        return false;
    // Finds the key by searching the values; a null origin or one that is not among the children
    // fails.
    const QString key = m_children.key(origin);
    if (key.isEmpty())
        return false;
    for (QVariantMap &map : list)
        map.insert(m_keyName, key);
    // Passed on with a null origin, as basedItem's notifyUp expects from a collection passing a
    // notification on.
    return m_owner->notifyUp(name, list, nullptr);
}

bool basedMap::saveAll(const QString &cmd, QDomElement &element)
{
    // Iterates over a copy, so changes to m_children during the loop do not disturb the iteration.
    const QMap<QString, basedItem *> children = m_children;
    for (basedItem *child : children) {
        if (!child->saveProject(cmd, element))
            return false;
    }
    return true;
}

bool basedMap::loadAll(const QString &cmd, const QDomElement &element)
{
    const QMap<QString, basedItem *> children = m_children;
    for (basedItem *child : children) {
        if (!child->loadProject(cmd, element))
            return false;
    }
    return true;
}

bool basedMap::checkAll(const QString &cmd, const QDomElement &element) const
{
    // Walks the map itself, since checkAll is const and cannot change it.
    for (const basedItem *child : m_children) {
        if (!child->checkProject(cmd, element))
            return false;
    }
    return true;
}
