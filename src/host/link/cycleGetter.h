#pragma once

#include "interfaces.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

// One request that the polling repeats.
struct cycleRequest
{
    QString command;
    QVariantMap data; // the get's in-and-out map, kept between ticks
};

// Repeats registered gets through the parent's IData every period, from the
// first registration until the last key is removed. Registrations are counted
// per key: a key stays polled until it has been removed as often as added.
// The lock is held while the gets run, so a get must not come back here.
class cycleGetter : public QObject
{
    Q_OBJECT
public:
    // `parent` answers IData (the host link).
    explicit cycleGetter(QObject *parent, int periodMs = 1000);

    // Distinct keys held at most: each costs one device read per period,
    // and the editor names them.
    static constexpr int maxKeys = 64;

    // A key already present keeps its first request and counts one more; a
    // new key beyond `maxKeys` is refused.
    bool addRequest(const QString &key, const cycleRequest &request);
    bool removeRequest(const QString &key);
    // True from the first registration until the last key is removed.
    bool isPolling() const;

public slots:
    void cycle();

private:
    QMutex m_lock;
    QMap<QString, cycleRequest> m_requests;
    QMap<QString, qint32> m_counts;
    QTimer m_timer;
    IData *m_data;
    int m_periodMs;
};
