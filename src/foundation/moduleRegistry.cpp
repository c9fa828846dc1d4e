/*
 * Keeps the two receiver lists and delivers notifications to them. A type string picks the list,
 * and each registration adds a shared entry holding the module's IModuleNotify. Removal and
 * clearing mark entries as removed before dropping them from the list. A delivery walks a copy of
 * the list under its mutex and skips marked entries, so changes made by receivers during a
 * delivery take effect at once for removals and on the next delivery for additions.
 */
#include "moduleRegistry.h"

#include <QMutexLocker>

#include <utility>

namespace {

IModuleNotify *moduleNotify(QObject *module)
{
    // qobject_cast yields null for a module that does not implement IModuleNotify, which makes
    // addModule and removeModule return false.
    return module ? qobject_cast<IModuleNotify *>(module) : nullptr;
}

} // namespace

moduleRegistry::receiverList *moduleRegistry::listOf(const QString &type)
{
    // Only these two exact, case-sensitive strings name a list.
    if (type == QLatin1String("type_TCP"))
        return &m_tcp;
    if (type == QLatin1String("type_UDP"))
        return &m_udp;
    return nullptr;
}

bool moduleRegistry::addModule(const QString &type, QObject *module)
{
    receiverList *list = listOf(type);
    if (!list)
        return false;
    IModuleNotify *receiver = moduleNotify(module);
    if (!receiver)
        return false;
    // Each call makes a new entry, so a module added twice is called twice per notification.
    auto added = std::make_shared<entry>();
    added->receiver = receiver;
    QMutexLocker locker(&list->mutex);
    list->entries.append(std::move(added));
    return true;
}

bool moduleRegistry::removeModule(const QString &type, QObject *module)
{
    receiverList *list = listOf(type);
    if (!list)
        return false;
    IModuleNotify *receiver = moduleNotify(module);
    if (!receiver)
        return false;
    QMutexLocker locker(&list->mutex);
    for (qsizetype i = 0; i < list->entries.size(); ++i) {
        if (list->entries.at(i)->receiver == receiver) {
            // Marked before it leaves the list, so any delivery still holding a copy that contains
            // the entry skips it.
            list->entries.at(i)->removed = true;
            list->entries.removeAt(i);
            // Only the first entry of the module goes; a second registration stays listed.
            break;
        }
    }
    return true;
}

// The copy of the list is what makes a change from inside a receiver safe:
// it shares the entries (so it sees their removal) but not the list (so an
// addition or a removal never moves the walk).
template <typename Call> void moduleRegistry::deliver(receiverList &list, Call call)
{
    QMutexLocker locker(&list.mutex);
    const entryList walked = list.entries;
    for (const std::shared_ptr<entry> &current : walked) {
        if (!current->removed)
            call(current->receiver);
    }
}

void moduleRegistry::notifyTcp(const QString &name, const QList<QVariantMap> &list)
{
    deliver(m_tcp, [&](IModuleNotify *receiver) { receiver->notify(name, list); });
}

void moduleRegistry::notifyUdp(const QString &name, const QList<QVariantMap> &list)
{
    deliver(m_udp, [&](IModuleNotify *receiver) { receiver->notifyMeter(name, list); });
}

void moduleRegistry::empty(receiverList &list)
{
    // Marks every entry so that deliveries already walking a copy stop calling them.
    for (const std::shared_ptr<entry> &current : std::as_const(list.entries))
        current->removed = true;
    list.entries.clear();
}

void moduleRegistry::clear()
{
    // Locks "type_TCP" before "type_UDP", the order the header requires of any code that takes
    // both.
    QMutexLocker tcpLocker(&m_tcp.mutex);
    QMutexLocker udpLocker(&m_udp.mutex);
    empty(m_tcp);
    empty(m_udp);
}
