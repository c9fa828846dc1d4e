#pragma once

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// A node of the device's data model. A node answers the six command
// operations, passes notifications up towards the hub through its owner, and
// saves and loads its part of the project file. Commands a node does not
// handle itself go to the child its routing map names for them.
//
// The routing map owns nothing: the node that built a child deletes it.
class basedItem
{
public:
    explicit basedItem(basedItem *owner = nullptr);
    virtual ~basedItem();

    basedItem(const basedItem &) = delete;
    basedItem &operator=(const basedItem &) = delete;

    virtual bool add(const QString &cmd, QVariantMap &map);
    virtual bool remove(const QString &cmd, QVariantMap &map);
    virtual bool get(const QString &cmd, QVariantMap &map);
    virtual bool set(const QString &cmd, QVariantMap &map);
    virtual bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);
    virtual bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list);

    // Collections stamp their key into `list` on the way up; `origin` is the
    // node the notification comes from (null when a collection passes it on).
    virtual bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin);

    // `parent` is the element under which the node appends its own element.
    virtual bool saveProject(const QString &cmd, QDomElement &parent);
    virtual bool loadProject(const QString &cmd, const QDomElement &element);

    // Whether loadProject could take its part of `element` without failing
    // half-way; asked of every node before a project load changes anything.
    virtual bool checkProject(const QString &cmd, const QDomElement &element) const;

    basedItem *owner() const { return m_owner; }

protected:
    void addRoute(const QString &cmd, basedItem *child);
    void clearRoutes();
    basedItem *routeOf(const QString &cmd) const;

private:
    QMap<QString, basedItem *> m_routes;
    basedItem *m_owner;
};
