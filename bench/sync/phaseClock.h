#pragma once

#include "interfaces.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Registered with the hub, it notes when each report of one long operation
// arrives, counted from start(), so a phase lasts from its report to the next.
class phaseClock : public QObject, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify)
public:
    struct mark
    {
        quint32 result = 0;
        int progress = 0;
        QString message;
        qint64 elapsedNs = 0;
    };

    explicit phaseClock(const QString &operation);

    void start();
    // A report other than "running" has arrived: the operation has ended.
    bool finished() const;
    const QList<mark> &marks() const { return m_marks; }

    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &, const QList<QVariantMap> &) override { }

private:
    const QString m_operation;
    QElapsedTimer m_timer;
    QList<mark> m_marks;
};
