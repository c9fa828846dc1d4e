/*
 * Common base of the smartphone panel's pages and controls. build records whether buildNumbered
 * made every child. The list command gathers one map per child, init resets every child, and
 * saving and loading walk the direct child elements by key.
 */
#include "scpCollection.h"

#include "scpKeys.h"

scpCollection::scpCollection(basedItem *owner, const QString &keyName, const QString &listCmd)
    : pnlCollection(owner, keyName)
    , m_listCmd(listCmd)
{ }

void scpCollection::build(quint32 count, const childMaker &make)
{
    m_complete = buildNumbered(count, make);
}

bool scpCollection::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == m_listCmd)
        return getAll(cmd, list);
    return pnlCollection::getList(cmd, keys, list);
}

bool scpCollection::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == scpKeys::cmdInit)
        return setEvery(cmd, map);
    return pnlCollection::set(cmd, map);
}

bool scpCollection::saveProject(const QString &cmd, QDomElement &parent)
{
    return saveAll(cmd, parent);
}

bool scpCollection::loadProject(const QString &cmd, const QDomElement &element)
{
    return loadKeyed(cmd, childElements(element));
}
