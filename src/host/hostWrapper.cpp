/*
 * Sits between the editor's link and the hub: requests go through the parent's IData, and
 * notifications are passed on to the receivers held in m_modules under the TCP and UDP types.
 */
#include "hostWrapper.h"

#include "logging.h"

hostWrapper::hostWrapper(const QString &devUID, const QString &devModel, quint32 port,
    const QString &extFileDir, QObject *parent)
    : QObject(parent)
    , m_hub(qobject_cast<IData *>(parent))
{
    Q_UNUSED(devUID)
    Q_UNUSED(devModel)
    Q_UNUSED(port)
    Q_UNUSED(extFileDir)
    IModuleContainer *container = qobject_cast<IModuleContainer *>(parent);
    // A parent lacking either interface leaves the object unregistered, and m_hub may still be
    // null, so every IData call below checks it and returns false.
    if (!m_hub || !container) {
        qCDebug(lcHost).noquote() << "hostWrapper::hostWrapper() marshaller pointer is NULL";
        return;
    }
    container->addModule(QStringLiteral("type_TCP"), this);
    container->addModule(QStringLiteral("type_UDP"), this);
}

bool hostWrapper::start()
{
    // Reports success although nothing starts, so the caller's startup goes on.
    qCDebug(lcHost).noquote() << "hostWrapper::start() host-link client not built";
    return true;
}

void hostWrapper::notify(const QString &name, const QList<QVariantMap> &list)
{
    // notify goes to the TCP receivers and notifyMeter to the UDP ones.
    m_modules.notifyTcp(name, list);
}

void hostWrapper::notifyMeter(const QString &name, const QList<QVariantMap> &list)
{
    m_modules.notifyUdp(name, list);
}

bool hostWrapper::addModule(const QString &type, QObject *module)
{
    return m_modules.addModule(type, module);
}

bool hostWrapper::removeModule(const QString &type, QObject *module)
{
    return m_modules.removeModule(type, module);
}

bool hostWrapper::add(const QString &cmd, QVariantMap &map)
{
    // Without a hub this returns false, the same result a caller gets from a refused request.
    return m_hub && m_hub->add(cmd, map);
}

bool hostWrapper::remove(const QString &cmd, QVariantMap &map)
{
    return m_hub && m_hub->remove(cmd, map);
}

bool hostWrapper::get(const QString &cmd, QVariantMap &map)
{
    return m_hub && m_hub->get(cmd, map);
}

bool hostWrapper::set(const QString &cmd, QVariantMap &map)
{
    return m_hub && m_hub->set(cmd, map);
}

bool hostWrapper::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return m_hub && m_hub->getList(cmd, keys, list);
}

bool hostWrapper::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return m_hub && m_hub->setList(cmd, keys, list);
}
