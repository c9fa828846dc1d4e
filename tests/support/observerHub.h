#pragma once

#include "interfaces.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The hub as a device root and the engine see it: an IObserver on the parent
// object, recording every notification in order.
class observerHub : public QObject, public IObserver
{
    Q_OBJECT
    Q_INTERFACES(IObserver)
public:
    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        names.append(name);
        lists.append(list);
    }
    QStringList names;
    QList<QList<QVariantMap>> lists;
};
