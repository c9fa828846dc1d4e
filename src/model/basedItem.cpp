/*
 * Gives every node default behaviour: each command operation forwards to the child routed for that
 * command and fails when none is routed, notifications go to the owner, and the project operations
 * succeed without doing anything.
 */
#include "basedItem.h"

basedItem::basedItem(basedItem *owner)
    : m_owner(owner)
{
}

basedItem::~basedItem() = default;

bool basedItem::add(const QString &cmd, QVariantMap &map)
{
    basedItem *child = routeOf(cmd);
    return child && child->add(cmd, map);
}

bool basedItem::remove(const QString &cmd, QVariantMap &map)
{
    basedItem *child = routeOf(cmd);
    return child && child->remove(cmd, map);
}

bool basedItem::get(const QString &cmd, QVariantMap &map)
{
    basedItem *child = routeOf(cmd);
    return child && child->get(cmd, map);
}

bool basedItem::set(const QString &cmd, QVariantMap &map)
{
    basedItem *child = routeOf(cmd);
    return child && child->set(cmd, map);
}

bool basedItem::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    basedItem *child = routeOf(cmd);
    return child && child->getList(cmd, keys, list);
}

bool basedItem::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    basedItem *child = routeOf(cmd);
    return child && child->setList(cmd, keys, list);
}

bool basedItem::notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *)
{
    // A node without an owner, such as the top of the tree, ends the notification with false;
    // otherwise this node becomes the origin at the next level up.
    return m_owner && m_owner->notifyUp(name, list, this);
}

bool basedItem::saveProject(const QString &, QDomElement &)
{
    return true;
}

bool basedItem::loadProject(const QString &, const QDomElement &)
{
    return true;
}

bool basedItem::checkProject(const QString &, const QDomElement &) const
{
    return true;
}

void basedItem::addRoute(const QString &cmd, basedItem *child)
{
    m_routes.insert(cmd, child);
}

void basedItem::clearRoutes()
{
    m_routes.clear();
}

basedItem *basedItem::routeOf(const QString &cmd) const
{
    // Null for a command without a route, which makes the forwarding operations return false.
    return m_routes.value(cmd, nullptr);
}
