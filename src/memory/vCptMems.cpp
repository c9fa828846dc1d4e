#include "vCptMems.h"

#include "memoryPlugins.h"

#include <QCoreApplication>
#include <QDebug>

vCptMems::vCptMems()
{
    if (!createMemory()) {
        qDebug().noquote() << "vCptMems::vCptMems() create virtual memory error";
        return;
    }
    cfgDefault();
}

vCptMems::~vCptMems()
{
    delete m_memoryObject;
}

bool vCptMems::createMemory()
{
    QObject *object = loadPluginObject(enginePluginPath(QCoreApplication::applicationDirPath()));
    IData *memory = object ? qobject_cast<IData *>(object) : nullptr;
    QVariantMap request{{QStringLiteral("id"), QVariantMap()}, {QStringLiteral("isLink"), false}};
    if (!memory || !memory->set(QStringLiteral("cmd_CreateMem"), request)) {
        delete object;
        return false;
    }
    m_memoryObject = object;
    m_memory = memory;
    return true;
}

bool vCptMems::get(const QString &cmd, QVariantMap &map)
{
    return m_memory && m_memory->get(cmd, map);
}

bool vCptMems::set(const QString &cmd, QVariantMap &map)
{
    return m_memory && m_memory->set(cmd, map);
}

bool vCptMems::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == QLatin1String("cmd_Cpt")) {
        list.append(m_components.values());
        return true;
    }
    return m_memory && m_memory->getList(cmd, keys, list);
}

bool vCptMems::cfgDefault()
{
    QVariantMap empty;
    return set(QStringLiteral("cmd_CfgDefault"), empty);
}

QMutex &vCptMems::mutex()
{
    return m_mutex;
}
