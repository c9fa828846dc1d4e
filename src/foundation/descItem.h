#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// One descriptor element as the descriptor queries hand it out: the element's
// attributes (the map itself, name -> value) and the records of its child
// elements, each filed under one of the child's attribute values. A record owns
// its children; they come in ascending text order of their keys ("10" before
// "2").
class descItem : public QMap<QString, QString>
{
public:
    descItem() = default;
    virtual ~descItem();
    Q_DISABLE_COPY_MOVE(descItem)

    // Takes ownership and files the child under `key`, destroying a child filed
    // there before. Refused, ownership staying with the caller, for a null
    // child, an empty key, or a child with neither attributes nor children.
    bool addChild(const QString &key, descItem *child);
    void clearChildren();

    QStringList childNames() const { return children.keys(); }
    descItem *child(const QString &name) const { return children.value(name, nullptr); }

    QMap<QString, descItem *> children;
};
