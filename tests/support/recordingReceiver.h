#pragma once

#include "interfaces.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A registered receiver of the hub's notifications: each call in order, a
// meter notification marked "meter <name>", with the list it carried.
class recordingReceiver : public QObject, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify)
public:
    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

    void clear();

    QStringList names;
    QList<QList<QVariantMap>> lists;
};
