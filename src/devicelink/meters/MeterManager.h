#pragma once

#include "interfaces.h"
#include "timing.h"
#include "wakeTimer.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <atomic>

// The editor's meters: which components are registered, their subscriptions
// on the device while it is online, and the latest value of every meter handed
// on in batches. Lives in the main thread; only storeMeters is called from the
// UDP worker. Values that arrive arm one batch, which leaves at once when a
// whole period has passed since the previous batch and else when it has:
// batches are at least a period apart, carry the latest value of each meter,
// and nothing runs while no values come.
class MeterManager : public IMeterService
{
    Q_OBJECT
public:
    // Meters are named by the device; a device that names ever new ones while
    // nothing takes the batches must not grow the store without end.
    static constexpr int kMaxStoredMeters = 65536;

    explicit MeterManager(QObject *parent = nullptr, const Timing &timing = Timing());
    ~MeterManager() override;

    bool registerMeter(const QVariantMap &map) override;
    bool unregisterMeter(const QVariantMap &map) override;
    bool setCycle(const QVariantMap &map) override;
    bool start() override;
    bool stop() override;
    bool storeMeters(const QList<QVariantMap> &list) override;
    QList<QVariantMap> cancellations() const override;
    bool renewAll(quint32 meterTime, quint32 meterCycle);
    bool takeMeters(QList<QVariantMap> &list);

    // Started: batches go out and registrations subscribe at once.
    bool isRunning() const;
    // A batch is armed: values wait for it.
    bool isBatching() const;
    int period() const;

public slots:
    void slotNotifyMeter();
    void slotResetMeter();

private:
    QList<QVariantMap> subscriptions(quint32 meterTime, quint32 meterCycle) const;
    void emitSetMeter(
        const QString &mem, const QString &cpt, quint32 meterTime, quint32 meterCycle);
    void clearMeters();

    QMap<QString, int> m_registrations;
    QMap<QString, QVariantMap> m_latestValues;
    QTimer m_resetTimer;
    wakeTimer m_notifyTimer;
    std::atomic<bool> m_running{false};
    int m_period;
    const int m_minPeriod;
    QMutex m_valueMutex;
    // Under m_valueMutex: a pass was asked for and has not taken the values
    // yet. The readings of one batch come in several stores; only the first
    // wakes the pass, and a store that the pass then takes along asks for no
    // second, empty one.
    bool m_passAsked = false;
    mutable QMutex m_registrationMutex;
};
