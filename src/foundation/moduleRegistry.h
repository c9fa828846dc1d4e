#pragma once

#include "interfaces.h"

#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QVariantMap>

#include <memory>

// The two receiver lists behind an IModuleContainer: "type_TCP" receivers get
// ordinary notifications, "type_UDP" receivers get meters. Each list has its
// own mutex, held while its receivers are called, so another thread that adds
// or removes a receiver waits until the delivery has ended: once
// removeModule() returns, the removed receiver is not called again.
//
// The mutex is recursive because receivers call back into the hub on the
// delivering thread (a page handler that writes a parameter, the host link
// answering a notification), and that call may cause a notification of the
// same list, add or remove a receiver, or clear the lists. A delivery walks the
// list as it was when the delivery began: a receiver added meanwhile gets the
// next notification, not this one, and an entry removed meanwhile is skipped
// for the rest of this delivery and of every delivery it is nested in.
//
// A module is listed once per registration; the lists do not own their
// entries.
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
    // Shared between the list and the deliveries walking it, so a delivery
    // sees the removal of an entry it has not reached yet.
    struct entry
    {
        IModuleNotify *receiver = nullptr;
        bool removed = false; // only touched with the list's mutex held
    };
    using entryList = QList<std::shared_ptr<entry>>;

    struct receiverList
    {
        QRecursiveMutex mutex;
        entryList entries;
    };

    receiverList *listOf(const QString &type);
    template <typename Call> static void deliver(receiverList &list, Call call);
    static void empty(receiverList &list);

    receiverList m_tcp;
    receiverList m_udp;
};
