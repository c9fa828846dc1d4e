#pragma once

#include "interfaces.h"
#include "timing.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

// The communication manager: the hub's device requests wait in its queue and
// are worked off by its timer in the main thread, one long operation at a
// time; results come back to the hub as notifications.
//
// The link to the device is not built yet: queued requests are dropped by the
// timer with a debug line, and the device status stays 0 (no connection).
class comManager : public QObject, public IData, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IData IModuleNotify)
public:
    explicit comManager(QObject *parent, const Timing &timing = Timing());
    ~comManager() override;

    // 0 no connection, 1 connected but offline, 2 online.
    virtual int getDevStatus() const;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

    void notify(const QString &name, const QList<QVariantMap> &list) override;
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override;

private slots:
    void comMngTimer();

private:
    enum class requestKind { add, remove, get, set, getList, setList };
    struct request
    {
        requestKind kind;
        QString cmd;
        QVariantMap map;
        QList<QVariantMap> list;
    };

    bool queueRequest(requestKind kind, const QString &cmd, const QVariantMap &map,
        const QList<QVariantMap> &list = {});

    mutable QMutex m_mutex;
    QList<request> m_requests;
    int m_devStatus = 0;
    QTimer m_timer;
};
