#include "moduleRegistry.h"

#include <QMutexLocker>

#include <utility>

namespace {

IModuleNotify *moduleNotify(QObject *module)
{
    return module ? qobject_cast<IModuleNotify *>(module) : nullptr;
}

} // namespace

moduleRegistry::receiverList *moduleRegistry::listOf(const QString &type)
{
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
    QMutexLocker locker(&list->mutex);
    IModuleNotify *receiver = moduleNotify(module);
    if (!receiver)
        return false;
    list->modules.append(receiver);
    return true;
}

bool moduleRegistry::removeModule(const QString &type, QObject *module)
{
    receiverList *list = listOf(type);
    if (!list)
        return false;
    QMutexLocker locker(&list->mutex);
    IModuleNotify *receiver = moduleNotify(module);
    if (!receiver)
        return false;
    list->modules.removeOne(receiver);
    return true;
}

void moduleRegistry::notifyTcp(const QString &name, const QList<QVariantMap> &list)
{
    QMutexLocker locker(&m_tcp.mutex);
    for (IModuleNotify *receiver : std::as_const(m_tcp.modules))
        receiver->notify(name, list);
}

void moduleRegistry::notifyUdp(const QString &name, const QList<QVariantMap> &list)
{
    QMutexLocker locker(&m_udp.mutex);
    for (IModuleNotify *receiver : std::as_const(m_udp.modules))
        receiver->notifyMeter(name, list);
}

void moduleRegistry::clear()
{
    QMutexLocker tcpLocker(&m_tcp.mutex);
    QMutexLocker udpLocker(&m_udp.mutex);
    m_tcp.modules.clear();
    m_udp.modules.clear();
}
