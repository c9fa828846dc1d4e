#pragma once

#include "basedItem.h"

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// A keyed collection of like nodes. A command is for the child whose key text
// equals the value under the key name in the command's map; notifications
// from a child pass up with that key written into every map. The collection
// owns its children; they are visited in the text order of their keys, so
// "10" comes before "2".
//
// A concrete collection derives from basedItem first and basedMap second,
// with the same owner in both, and hands its notifyUp to notifyFromChild.
class basedMap
{
public:
    basedMap(basedItem *owner, const QString &keyName);
    virtual ~basedMap();

    basedMap(const basedMap &) = delete;
    basedMap &operator=(const basedMap &) = delete;

    virtual QString keyName() const;

    virtual bool childAdd(const QString &cmd, QVariantMap &map);
    virtual bool childRemove(const QString &cmd, QVariantMap &map);
    virtual bool childGet(const QString &cmd, QVariantMap &map);
    virtual bool childSet(const QString &cmd, QVariantMap &map);
    virtual bool childGetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);
    virtual bool childSetList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);

    // Takes ownership on true only; on false the caller still owns `child`.
    virtual bool addChild(const QVariantMap &map, basedItem *child);
    virtual bool removeChild(const QVariantMap &map);
    virtual bool clearChildren();

    // One map per child whose childGet answers, holding at least the key.
    virtual bool getAll(const QString &cmd, QList<QVariantMap> &list);
    // Stops at the first map without a child or refused by it.
    virtual bool setAll(const QString &cmd, QList<QVariantMap> &list);

    virtual bool notifyFromChild(const QString &name, QList<QVariantMap> &list, basedItem *origin);

    virtual bool saveAll(const QString &cmd, QDomElement &element);
    virtual bool loadAll(const QString &cmd, const QDomElement &element);
    // Every child's checkProject, in key order.
    virtual bool checkAll(const QString &cmd, const QDomElement &element) const;

    const QMap<QString, basedItem *> &children() const { return m_children; }

protected:
    // The child named by the key name's value in `map`; null when none.
    basedItem *selectChild(const QVariantMap &map) const;

private:
    QMap<QString, basedItem *> m_children;
    basedItem *m_owner;
    QString m_keyName;
};
