/*
 * Streams meter readings as UDP datagrams on a timer. setTarget and subscribe record where to send
 * and what to send, and each change goes through reschedule, which starts, restarts or stops the
 * timer. Each tick first drops the subscriptions whose time has run out, then builds one message
 * with a block per remaining subscription from the device's meter table, frames it and writes the
 * frames. The timer runs only while at least one subscription exists and the port is nonzero, so
 * subscriptions made before setTarget send nothing until a port arrives.
 */
#include "device/meterStreamer.h"

#include "codec/message.h"
#include "device/deviceState.h"
#include "device/trafficLog.h"

#include <QNetworkProxy>

namespace devsim {

MeterStreamer::MeterStreamer(const DeviceState &device, TrafficLog &log, QObject *parent)
    : QObject(parent)
    , m_device(device)
    , m_log(log)
{
    // The clock is the time base for each subscription's end time, which dropExpired compares
    // against.
    m_clock.start();
    // A device on the LAN never goes through the user's proxy.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system pick a free local port, which the datagrams go out from.
    m_socket.bind(QHostAddress::LocalHost, 0);
    connect(&m_timer, &QTimer::timeout, this, &MeterStreamer::tick);
}

// A port of 0 stops the timer through reschedule but keeps the subscriptions, so a later nonzero
// port resumes them.
void MeterStreamer::setTarget(const QHostAddress &peer, quint16 port)
{
    m_peer = peer;
    m_port = port;
    reschedule();
}

void MeterStreamer::subscribe(quint16 mem, quint32 cpt, quint32 timeMs, quint32 cycleMs)
{
    // Any earlier subscription of the same memory and component is removed first, so each
    // component has at most one and a new call replaces its time and cycle.
    m_subscriptions.erase(std::remove_if(m_subscriptions.begin(), m_subscriptions.end(),
                              [&](const Subscription &s) { return s.mem == mem && s.cpt == cpt; }),
        m_subscriptions.end());
    // The end time is relative to the clock: subscribing at 1000 ms with timeMs 3000 ends at 4000
    // ms. The cycle is clamped: 1 becomes kMinCycleMs (5), and huge values are capped so they fit
    // in an int.
    if (timeMs != 0)
        m_subscriptions.append({mem, cpt, m_clock.elapsed() + qint64(timeMs),
            int(qBound<quint32>(kMinCycleMs, cycleMs, 0x7FFFFFFF))});
    reschedule();
}

void MeterStreamer::stop()
{
    m_subscriptions.clear();
    reschedule();
}

void MeterStreamer::reschedule()
{
    if (m_subscriptions.isEmpty() || m_port == 0) {
        m_timer.stop();
        return;
    }
    // The interval is the shortest cycle among the subscriptions, e.g. 100 and 40 give 40. A
    // positive device meterCycleMs overrides it but is still raised to at least kMinCycleMs, so a
    // value of 2 gives 5.
    int cycle = m_subscriptions.first().cycleMs;
    for (const Subscription &s : m_subscriptions)
        cycle = qMin(cycle, s.cycleMs);
    if (m_device.meterCycleMs > 0)
        cycle = qMax(kMinCycleMs, m_device.meterCycleMs);
    // The timer is restarted only when its interval changes, so a new subscription with the same
    // cycle does not push back the next tick.
    if (!m_timer.isActive() || m_timer.interval() != cycle)
        m_timer.start(cycle);
}

void MeterStreamer::dropExpired()
{
    const qint64 now = m_clock.elapsed();
    // The loop walks backwards so that removeAt does not shift entries that have not been checked
    // yet.
    for (int i = int(m_subscriptions.size()) - 1; i >= 0; --i) {
        // A subscription is kept only while its end time is strictly after now. An end time equal
        // to now counts as expired.
        if (m_subscriptions[i].endsAtMs > now)
            continue;
        m_log.addNote(LogEntry::Event,
            QStringLiteral("meter subscription %1/%2 expired")
                .arg(m_subscriptions[i].mem)
                .arg(m_subscriptions[i].cpt));
        m_subscriptions.removeAt(i);
    }
}

void MeterStreamer::tick()
{
    dropExpired();
    // Once the last subscription has expired, reschedule stops the timer.
    if (m_subscriptions.isEmpty()) {
        reschedule();
        return;
    }
    Message message;
    // The sequence number is a quint16, so it wraps to 0 after 65535.
    message.seq = m_seq++;
    message.addressCode = 0x8000;
    message.category = 0x03;
    message.command = 0;
    for (const Subscription &s : m_subscriptions)
        message.blocks.append({Param::u16(s.mem), Param::u32(s.cpt),
            Param::bytes(m_device.meters.payload(s.mem, s.cpt))});
    const QByteArray bytes = message.encode();
    // With splitting on, the chunk size is half the encoded size rounded up. For example, a
    // 101-byte message gets a 51-byte chunk.
    const int chunk = m_device.splitMeterDatagrams ? (bytes.size() + 1) / 2 : kMaxChunk;
    const QList<QByteArray> frames = framePackets(bytes, message.seq, chunk);
    for (int i = 0; i < frames.size(); ++i)
        m_socket.writeDatagram(frames[i], m_peer, m_port);
    m_log.addMessage(LogEntry::Datagram, message,
        QStringLiteral("to port %1 in %2 datagram(s)").arg(m_port).arg(frames.size()));
}

} // namespace devsim
