/*
 * Polls registered gets on a timer. addRequest and removeRequest keep a per-key count and start or
 * stop the timer. Each tick, takeDue marks idle keys in flight under the lock, and poll then runs
 * each get unlocked, keeps the get's output map and clears the mark only on refusal. answered
 * clears the mark when the report arrives.
 */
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
    auto found = m_polled.find(key);
    if (found == m_polled.end()) {
        if (m_polled.size() >= maxKeys) {
            qCDebug(lcHost).noquote() << "cycleGetter::addRequest() too many keys";
            return false;
        }
        m_polled.insert(key, polled{request});
    } else {
        ++found->count;
    }
    updateTimer();
    return true;
}

bool cycleGetter::removeRequest(const QString &key)
{
    if (key.isEmpty())
        return false;
    QMutexLocker locker(&m_lock);
    auto found = m_polled.find(key);
    if (found == m_polled.end())
        return false;
    // For example, two adds give count 2; the first remove drops it to 1, and the second erases
    // the key and, if it was the last, stops the timer.
    if (found->count > 1)
        --found->count;
    else
        m_polled.erase(found);
    updateTimer();
    return true;
}

void cycleGetter::setOnline(bool online)
{
    QMutexLocker locker(&m_lock);
    m_online = online;
    updateTimer();
}

void cycleGetter::answered(const QString &key)
{
    QMutexLocker locker(&m_lock);
    auto found = m_polled.find(key);
    // Unknown keys are ignored, so a report for a key removed meanwhile does nothing.
    if (found != m_polled.end())
        found->inFlight = false;
}

bool cycleGetter::isPolling() const
{
    return m_timer.isActive();
}

void cycleGetter::updateTimer()
{
    // QTimer::start restarts a running timer and would delay the next tick, so the timer is only
    // started when it is idle.
    if (!m_online || m_polled.isEmpty())
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start(m_periodMs);
}

void cycleGetter::cycle()
{
    if (!m_data)
        return;
    // takeDue releases the lock before the gets run, so poll can take it again for each key.
    for (const QString &key : takeDue())
        poll(key);
}

QStringList cycleGetter::takeDue()
{
    QMutexLocker locker(&m_lock);
    QStringList due;
    if (!m_online)
        return due;
    for (auto it = m_polled.begin(); it != m_polled.end(); ++it) {
        if (!it->inFlight) {
            it->inFlight = true;
            due << it.key();
        }
    }
    return due;
}

// The mark is set before the get: its report may come before the get returns.
void cycleGetter::poll(const QString &key)
{
    cycleRequest request;
    {
        QMutexLocker locker(&m_lock);
        // Removed, or removed and added again, by an earlier get of this tick.
        const auto found = m_polled.constFind(key);
        if (found == m_polled.cend() || !found->inFlight)
            return;
        request = found->request;
    }
    // This runs without the lock, and the key may be removed meanwhile, hence the second lookup.
    const bool accepted = m_data->get(request.command, request.data);
    QMutexLocker locker(&m_lock);
    auto found = m_polled.find(key);
    if (found == m_polled.end())
        return;
    found->request.data = request.data;
    if (!accepted)
        found->inFlight = false;
}
