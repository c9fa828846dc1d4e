#include "cycleGetter.h"

#include "logging.h"

#include <QMutexLocker>

cycleGetter::cycleGetter(QObject *parent, int periodMs)
    : QObject(parent)
    , m_data(qobject_cast<IData *>(parent))
    , m_periodMs(periodMs)
{
    connect(&m_timer, &QTimer::timeout, this, &cycleGetter::cycle);
}

bool cycleGetter::addRequest(const QString &key, const cycleRequest &request)
{
    if (key.isEmpty())
        return false;
    QMutexLocker locker(&m_lock);
    auto count = m_counts.find(key);
    if (count == m_counts.end()) {
        if (m_counts.size() >= maxKeys) {
            qCDebug(lcHost).noquote() << "cycleGetter::addRequest() too many keys";
            return false;
        }
        m_counts.insert(key, 1);
        m_requests.insert(key, request);
    } else {
        ++count.value();
    }
    if (!m_timer.isActive())
        m_timer.start(m_periodMs);
    return true;
}

bool cycleGetter::removeRequest(const QString &key)
{
    if (key.isEmpty())
        return false;
    QMutexLocker locker(&m_lock);
    auto count = m_counts.find(key);
    if (count == m_counts.end())
        return false;
    if (count.value() > 1) {
        --count.value();
    } else {
        m_counts.erase(count);
        m_requests.remove(key);
    }
    if (m_counts.isEmpty() && m_requests.isEmpty())
        m_timer.stop();
    return true;
}

bool cycleGetter::isPolling() const
{
    return m_timer.isActive();
}

void cycleGetter::cycle()
{
    QMutexLocker locker(&m_lock);
    if (!m_data)
        return;
    for (cycleRequest &request : m_requests)
        m_data->get(request.command, request.data);
}
