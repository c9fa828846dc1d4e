#pragma once

#include "interfaces.h"

#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QTest>

// Stands in for the hub: records every report and device message it is given
// (meters arrive from a worker thread) and answers parameter records with a
// text length.
class testHub : public QObject,
                public IData,
                public IObserver,
                public IComManagerRx,
                public IComManagerHub
{
    Q_OBJECT
    Q_INTERFACES(IData IObserver IComManagerRx IComManagerHub)
public:
    struct Report
    {
        QString name;
        QList<QVariantMap> list;
    };

    bool add(const QString &, QVariantMap &) override { return true; }
    bool remove(const QString &, QVariantMap &) override { return true; }
    bool get(const QString &cmd, QVariantMap &map) override
    {
        QMutexLocker locker(&m_mutex);
        m_gets.append({cmd, {map}});
        if (cmd == QLatin1String("cmd_Prm"))
            map.insert("maxLength", 24);
        return true;
    }
    bool set(const QString &, QVariantMap &) override { return true; }
    bool getList(const QString &, QVariantMap &, QList<QVariantMap> &) override { return true; }
    bool setList(const QString &, QVariantMap &, QList<QVariantMap> &) override { return true; }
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
    QList<Report> gets() const
    {
        QMutexLocker locker(&m_mutex);
        return m_gets;
    }
    // The one map of the count-th report under this name, once it arrived.
    QVariantMap waitReport(const QString &name, int count = 1, int timeoutMs = 10000) const
    {
        if (!QTest::qWaitFor([&] { return reports(name).size() >= count; }, timeoutMs))
            return {};
        return reports(name).at(count - 1).list.value(0);
    }

private:
    mutable QMutex m_mutex;
    QList<Report> m_reports;
    QList<Report> m_gets;
    QList<QVariantMap> m_cancellations;
};
