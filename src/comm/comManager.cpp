#include "comManager.h"

#include <QDebug>
#include <QMutexLocker>

#include <utility>

comManager::comManager(QObject *parent, const Timing &timing)
    : QObject(parent)
{
    const bool hubFound = qobject_cast<IData *>(parent) && qobject_cast<IObserver *>(parent)
        && qobject_cast<IComManagerRx *>(parent);
    if (!hubFound)
        qDebug().noquote() << "comManager::comManager() marshaller pointer is NULL";
    connect(&m_timer, &QTimer::timeout, this, &comManager::comMngTimer);
    m_timer.start(timing.comManagerTickMs);
}

comManager::~comManager()
{
    m_timer.stop();
}

int comManager::getDevStatus() const
{
    QMutexLocker locker(&m_mutex);
    return m_devStatus;
}

bool comManager::add(const QString &cmd, QVariantMap &map)
{
    return queueRequest(requestKind::add, cmd, map);
}

bool comManager::remove(const QString &cmd, QVariantMap &map)
{
    return queueRequest(requestKind::remove, cmd, map);
}

bool comManager::get(const QString &cmd, QVariantMap &map)
{
    return queueRequest(requestKind::get, cmd, map);
}

bool comManager::set(const QString &cmd, QVariantMap &map)
{
    return queueRequest(requestKind::set, cmd, map);
}

bool comManager::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return queueRequest(requestKind::getList, cmd, keys, list);
}

bool comManager::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return queueRequest(requestKind::setList, cmd, keys, list);
}

void comManager::notify(const QString &name, const QList<QVariantMap> &)
{
    qDebug().noquote()
        << QStringLiteral("comManager::notify() device results not built : %1").arg(name);
}

void comManager::notifyMeter(const QString &name, const QList<QVariantMap> &)
{
    qDebug().noquote()
        << QStringLiteral("comManager::notifyMeter() device meters not built : %1").arg(name);
}

bool comManager::queueRequest(
    requestKind kind, const QString &cmd, const QVariantMap &map, const QList<QVariantMap> &list)
{
    QMutexLocker locker(&m_mutex);
    m_requests.append(request{kind, cmd, map, list});
    return true;
}

void comManager::comMngTimer()
{
    QList<request> requests;
    {
        QMutexLocker locker(&m_mutex);
        requests.swap(m_requests);
    }
    for (const request &r : std::as_const(requests)) {
        qDebug().noquote() << QStringLiteral(
            "comManager::comMngTimer() device requests not built : %1")
                                  .arg(r.cmd);
    }
}
