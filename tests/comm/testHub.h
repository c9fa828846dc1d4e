#pragma once

#include "interfaces.h"
#include "recordingData.h"
#include "testWaits.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QTest>

// Stands in for the hub: records every request, report and device message it
// is given (meters arrive from a worker thread), accepts every request and
// answers parameter records with a text length.
class testHub : public recordingData,
                public IObserver,
                public IComManagerRx,
                public IComManagerHub
{
    Q_OBJECT
    Q_INTERFACES(IObserver IComManagerRx IComManagerHub)
public:
    struct Report
    {
        QString name;
        QList<QVariantMap> list;
    };

    testHub()
    {
        setAnswer([](const QString &op, const QString &cmd, QVariantMap &map,
                      QList<QVariantMap> &) {
            if (op == QLatin1String("get") && cmd == QLatin1String("cmd_Prm"))
                map.insert("maxLength", 24);
            return true;
        });
    }

    void notify(const QString &, const QList<QVariantMap> &) override { }
    bool rx(const QString &, const QVariantMap &) override { return true; }

    bool rxList(const QString &name, const QList<QVariantMap> &list) override
    {
        QMutexLocker locker(&m_mutex);
        m_reports.append({name, list});
        return true;
    }
    bool rxMeter(const QString &name, const QList<QVariantMap> &list) override
    {
        return rxList(name, list);
    }
    QList<QVariantMap> meterCancellations() const override
    {
        QMutexLocker locker(&m_mutex);
        return m_cancellations;
    }
    // What ends the subscription of each registered meter.
    void setMeterCancellations(const QList<QVariantMap> &cancellations)
    {
        QMutexLocker locker(&m_mutex);
        m_cancellations = cancellations;
    }

    QList<Report> reports(const QString &name) const
    {
        QMutexLocker locker(&m_mutex);
        QList<Report> found;
        for (const Report &report : m_reports) {
            if (report.name == name)
                found.append(report);
        }
        return found;
    }
    // The single reads, each with the map it came with.
    QList<Report> gets() const
    {
        QList<Report> found;
        for (const request &each : requests()) {
            if (each.op == QLatin1String("get"))
                found.append({each.cmd, {each.map}});
        }
        return found;
    }
    // The one map of the count-th report under this name, once it arrived.
    QVariantMap waitReport(
        const QString &name, int count = 1, int timeoutMs = scaledMs(10000)) const
    {
        if (!QTest::qWaitFor([&] { return reports(name).size() >= count; }, timeoutMs))
            return {};
        return reports(name).at(count - 1).list.value(0);
    }

private:
    mutable QMutex m_mutex;
    QList<Report> m_reports;
    QList<QVariantMap> m_cancellations;
};
