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

// Repeats registered gets through the parent's IData every period while the
// device is online, from the first registration until the last key is
// removed. Registrations are counted per key: a key stays polled until it has
// been removed as often as added.
//
// A get the parent accepts is answered later by one report, which the owner
// hands to answered(); until then the key's read is in flight and the key is
// left out of the ticks, so a device that keeps its replies to itself costs
// one waiting read per key rather than one per period. A refused get is tried
// again on the next tick. No lock is held while a get runs: a refusal may be
// reported from inside it.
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
    // Reads go out only while the device is online; the keys, and the reads
    // still in flight, are kept meanwhile. Offline at first.
    void setOnline(bool online);
    // The report of the key's read came, success or failure: the key is read
    // again from the next tick.
    void answered(const QString &key);
    // True while the device is online and a key is registered.
    bool isPolling() const;

public slots:
    void cycle();

private:
    struct polled
    {
        cycleRequest request;
        qint32 count = 1;
        bool inFlight = false;
    };

    // Keys due on this tick, marked in flight.
    QStringList takeDue();
    void poll(const QString &key);
    void updateTimer();

    QMutex m_lock;
    QMap<QString, polled> m_polled;
    QTimer m_timer;
    IData *m_data;
    int m_periodMs;
    bool m_online = false;
};
