/*
 * Owns child records: replacing a child under a key deletes the old one, and clearing or
 * destruction deletes them all.
 */
#include "descItem.h"

descItem::~descItem()
{
    clearChildren();
}

bool descItem::addChild(const QString &key, descItem *child)
{
    if (!child || key.isEmpty() || (child->isEmpty() && child->children.isEmpty()))
        return false;
    descItem *&slot = children[key];
    if (slot != child)
        delete slot;
    slot = child;
    return true;
}

void descItem::clearChildren()
{
    qDeleteAll(children);
    children.clear();
}
