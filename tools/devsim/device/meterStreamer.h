#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUdpSocket>

namespace devsim {

struct DeviceState;
class TrafficLog;

// Sends the meters of the subscribed components as datagrams to the port the
// PC announced, one message per cycle with one block per component. Nothing
// goes out before a port is announced. The cycle is the shortest one among
// the subscriptions.
class MeterStreamer : public QObject
{
    Q_OBJECT

public:
    static constexpr int kMinCycleMs = 5;

    MeterStreamer(const DeviceState &device, TrafficLog &log, QObject *parent = nullptr);

    // The PC's address and the port it announced; a later announcement replaces both.
    void setTarget(const QHostAddress &peer, quint16 port);
    // timeMs 0 cancels the component's subscription.
    void subscribe(quint16 mem, quint32 cpt, quint32 timeMs, quint32 cycleMs);
    void stop();
    int subscriptionCount() const { return int(m_subscriptions.size()); }

private:
    struct Subscription
    {
        quint16 mem;
        quint32 cpt;
        qint64 endsAtMs;
        int cycleMs;
    };

    void reschedule();
    void tick();
    void dropExpired();

    const DeviceState &m_device;
    TrafficLog &m_log;
    QHostAddress m_peer;
    quint16 m_port = 0;
    QUdpSocket m_socket;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Subscription> m_subscriptions;
    quint16 m_seq = 0;
};

} // namespace devsim
