#pragma once

#include "interfaces.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The two receiver lists behind an IModuleContainer: "type_TCP" receivers get
// ordinary notifications, "type_UDP" receivers get meters. Each list has its
// own non-recursive mutex, held while its receivers are called, so a receiver
// must not register or remove a receiver from inside a call. A module is
// listed once per registration; the lists do not own their entries.
class moduleRegistry
{
public:
    // False for another type, a null module or one without IModuleNotify.
    bool addModule(const QString &type, QObject *module);
    // Takes away the module's first entry; true also when there was none.
    bool removeModule(const QString &type, QObject *module);

    // notify of every "type_TCP" receiver, in registration order.
    void notifyTcp(const QString &name, const QList<QVariantMap> &list);
    // notifyMeter of every "type_UDP" receiver, in registration order.
    void notifyUdp(const QString &name, const QList<QVariantMap> &list);

    // Empties both lists, the "type_UDP" one while the "type_TCP" mutex is
    // held: the only place that takes both locks, always in this order.
    void clear();

private:
    struct receiverList
    {
        QMutex mutex;
        QList<IModuleNotify *> modules;
    };

    receiverList *listOf(const QString &type);

    receiverList m_tcp;
    receiverList m_udp;
};
