/*
 * Keeps a count of registrations per "mem/cpt" key and turns them into subscription or
 * cancellation maps sent through signalSetMeter, renewed by a repeating reset timer while running.
 * Readings from the UDP worker enter storeMeters under m_valueMutex, keyed by mem/cpt/meterIndex
 * so that only each meter's latest map is kept. The first store of a batch wakes m_notifyTimer,
 * whose slotNotifyMeter takes all values at once and emits them as one signalRxMeters list. start
 * and stop clear stored values before subscribing or cancelling everything.
 */
#include "meters/MeterManager.h"

#include "mapGetters.h"

#include <QMutexLocker>
#include <QStringBuilder>
#include <QStringList>

#include <climits>
#include <utility>

namespace {

// Sent as meterTime when subscribing or renewing; unsubscribeTime 0 asks the device to cancel, and
// deviceCycle goes along as meterCycle in both cases.
constexpr quint32 subscribeTime = 259200000;
constexpr quint32 unsubscribeTime = 0;
constexpr quint32 deviceCycle = 60;

// "mem" and "cpt" as texts, joined into the registration key; false when
// either is absent or empty.
bool registrationKey(const QVariantMap &map, QString &mem, QString &cpt, QString &key)
{
    if (!getMapString(mem, map, "mem") || !getMapString(cpt, map, "cpt"))
        return false;
    if (mem.isEmpty() || cpt.isEmpty())
        return false;
    key = mem + QLatin1Char('/') + cpt;
    return true;
}

QVariantMap subscriptionMap(
    const QString &mem, const QString &cpt, quint32 meterTime, quint32 meterCycle)
{
    // mem and cpt go back to numbers; text that is no number becomes 0.
    return {{QStringLiteral("mem"), mem.toUInt()}, {QStringLiteral("cpt"), cpt.toUInt()},
        {QStringLiteral("meterTime"), meterTime}, {QStringLiteral("meterCycle"), meterCycle}};
}

// Built in one allocation: it runs for every reading the device streams.
QString meterKey(const QVariantMap &map)
{
    const QChar separator(QLatin1Char('/'));
    return map.value(QStringLiteral("mem")).toString() % separator
        % map.value(QStringLiteral("cpt")).toString() % separator
        % map.value(QStringLiteral("meterIndex")).toString();
}

} // namespace

MeterManager::MeterManager(QObject *parent, const Timing &timing)
    : IMeterService(parent)
    , m_notifyTimer(wakeTimer::form::immediate, timing.meterMinCycleMs)
    , m_period(timing.meterMinCycleMs)
    , m_minPeriod(timing.meterMinCycleMs)
{
    // While running, the reset timer resends every subscription each meterRenewalMs; the notify
    // timer paces batches at the minimum cycle until setCycle changes it.
    m_resetTimer.setInterval(timing.meterRenewalMs);
    connect(&m_resetTimer, &QTimer::timeout, this, &MeterManager::slotResetMeter);
    connect(&m_notifyTimer, &wakeTimer::timeout, this, &MeterManager::slotNotifyMeter);
}

MeterManager::~MeterManager()
{
    // Disconnected first, so neither timer reaches a slot of this object while it is destroyed.
    m_resetTimer.disconnect(this);
    m_notifyTimer.disconnect(this);
    // The meter thread's last store must be over before the values go; it
    // has ended by now, and taking the lock once makes that order explicit
    // to the race checker, which does not see a thread's join.
    QMutexLocker lock(&m_valueMutex);
}

bool MeterManager::registerMeter(const QVariantMap &map)
{
    QString mem, cpt, key;
    if (!registrationKey(map, mem, cpt, key))
        return false;
    {
        QMutexLocker locker(&m_registrationMutex);
        // Counted, not flagged: each registration needs its own unregistration. Every registration
        // while running sends a subscription, even a repeated one.
        ++m_registrations[key];
    }
    if (isRunning())
        emitSetMeter(mem, cpt, subscribeTime, deviceCycle);
    return true;
}

bool MeterManager::unregisterMeter(const QVariantMap &map)
{
    QString mem, cpt, key;
    if (!registrationKey(map, mem, cpt, key))
        return false;
    bool last = false;
    {
        QMutexLocker locker(&m_registrationMutex);
        auto it = m_registrations.find(key);
        if (it == m_registrations.end())
            return false;
        // Only the last unregistration cancels: a key registered twice is decremented to 1 on the
        // first call and erased with a meterTime 0 map on the second.
        last = it.value() <= 1;
        if (last)
            m_registrations.erase(it);
        else
            --it.value();
    }
    if (last && isRunning())
        emitSetMeter(mem, cpt, unsubscribeTime, deviceCycle);
    return true;
}

bool MeterManager::setCycle(const QVariantMap &map)
{
    QString text;
    if (!getMapString(text, map, "meterCycle") || text.isEmpty())
        return false;
    const uint cycle = text.toUInt(); // text that is no number gives 0
    // Clamped to [m_minPeriod, INT_MAX]: with a minimum of 100, "50" or "abc" gives 100 and "250"
    // gives 250.
    m_period = cycle < uint(m_minPeriod) ? m_minPeriod : int(qMin<uint>(cycle, INT_MAX));
    if (m_notifyTimer.period() != m_period) {
        m_notifyTimer.setPeriod(m_period);
        m_running = true;
    }
    return true;
}

bool MeterManager::start()
{
    m_running = true;
    m_resetTimer.start();
    // Values from before the start are dropped, then every registered key is subscribed.
    clearMeters();
    return renewAll(subscribeTime, deviceCycle);
}

bool MeterManager::stop()
{
    m_running = false;
    // The pending batch is put to sleep; cancellations go out for every key still registered, and
    // those keys stay counted for the next start.
    m_notifyTimer.sleep();
    m_resetTimer.stop();
    clearMeters();
    return renewAll(unsubscribeTime, deviceCycle);
}

bool MeterManager::storeMeters(const QList<QVariantMap> &list)
{
    bool wake = false;
    {
        QMutexLocker locker(&m_valueMutex);
        for (const QVariantMap &map : list) {
            const QString key = meterKey(map);
            auto stored = m_latestValues.find(key);
            if (stored != m_latestValues.end())
                *stored = map;
            else if (m_latestValues.size() < kMaxStoredMeters)
                m_latestValues.insert(key, map);
        }
        // Values arm a batch; a batch already asked for takes these too, with
        // no wake of the main thread.
        wake = m_running && !m_passAsked;
        m_passAsked = m_passAsked || wake;
    }
    // Woken with the lock released: the main thread's pass takes it first
    // thing, and would otherwise sleep on it at once.
    if (wake)
        m_notifyTimer.wake();
    return true;
}

bool MeterManager::renewAll(quint32 meterTime, quint32 meterCycle)
{
    for (const QVariantMap &map : subscriptions(meterTime, meterCycle))
        emit signalSetMeter(map);
    return true;
}

QList<QVariantMap> MeterManager::cancellations() const
{
    return subscriptions(unsubscribeTime, deviceCycle);
}

QList<QVariantMap> MeterManager::subscriptions(quint32 meterTime, quint32 meterCycle) const
{
    QStringList keys;
    {
        QMutexLocker locker(&m_registrationMutex);
        // Keys are copied under the lock and the maps are built outside it.
        keys = m_registrations.keys();
    }
    QList<QVariantMap> maps;
    for (const QString &key : std::as_const(keys)) {
        const QStringList parts = key.split(QLatin1Char('/'));
        // A key that does not split into exactly mem and cpt is skipped.
        if (parts.size() == 2)
            maps.append(subscriptionMap(parts.at(0), parts.at(1), meterTime, meterCycle));
    }
    return maps;
}

bool MeterManager::takeMeters(QList<QVariantMap> &list)
{
    QMutexLocker locker(&m_valueMutex);
    // Hands over every stored value and empties the store; clearing m_passAsked lets the next
    // store wake a new pass.
    list = m_latestValues.values();
    m_latestValues.clear();
    m_passAsked = false;
    return true;
}

bool MeterManager::isRunning() const
{
    return m_running;
}

bool MeterManager::isBatching() const
{
    return m_notifyTimer.isActive();
}

int MeterManager::period() const
{
    return m_period;
}

void MeterManager::slotNotifyMeter()
{
    QList<QVariantMap> list;
    takeMeters(list);
    if (!list.isEmpty())
        emit signalRxMeters(list);
}

void MeterManager::slotResetMeter()
{
    renewAll(subscribeTime, deviceCycle);
}

void MeterManager::emitSetMeter(
    const QString &mem, const QString &cpt, quint32 meterTime, quint32 meterCycle)
{
    emit signalSetMeter(subscriptionMap(mem, cpt, meterTime, meterCycle));
}

void MeterManager::clearMeters()
{
    QMutexLocker locker(&m_valueMutex);
    m_latestValues.clear();
    m_passAsked = false;
}
