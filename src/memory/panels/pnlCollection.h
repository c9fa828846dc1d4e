#pragma once

#include "basedItem.h"
#include "basedMap.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

// What the panels, the items of a panel and the slots of an item share as
// collections: a command they do not answer themselves is for the child that
// the request's key names, notifications pass up with that key, and the
// children are numbered from 0.
class pnlCollection : public basedItem, public basedMap
{
public:
    pnlCollection(basedItem *owner, const QString &keyName);

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin) override;

protected:
    // Makes the child for a map holding its number; null when the child could
    // not be made whole.
    using childMaker = std::function<std::unique_ptr<basedItem>(const QVariantMap &)>;

    // Children 0 to count - 1, each from {key: number}; building stops at the
    // first that fails, and the ones made before it stay.
    bool buildNumbered(quint32 count, const childMaker &make);

    // The command to every child in key order; stops at the first refusal.
    bool setEvery(const QString &cmd, QVariantMap &map);

    // Each element whose key attribute is not empty goes to the child of that
    // key; one naming no child is skipped. The answer is the last child's,
    // true when none was asked.
    bool loadKeyed(const QString &cmd, const QList<QDomElement> &elements);

    // The direct child elements of `element`, in document order.
    static QList<QDomElement> childElements(const QDomElement &element);
};
