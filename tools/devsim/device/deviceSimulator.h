#pragma once

#include "codec/param.h"
#include "device/deviceState.h"
#include "device/exchangeHandler.h"
#include "device/faultPlan.h"
#include "device/meterStreamer.h"
#include "device/trafficLog.h"

#include <QObject>
#include <QTcpServer>
#include <QTimer>

namespace devsim {

class LinkSession;
struct ParamAddress;

// A QAD2470 on the loopback: listens on 127.0.0.1, accepts successive
// connections while keeping the device's state, and answers, streams meters,
// misbehaves and sends notifications as its owner asks.
class DeviceSimulator : public QObject
{
    Q_OBJECT

public:
    explicit DeviceSimulator(QObject *parent = nullptr);
    ~DeviceSimulator() override;

    // Port 0 takes a free one.
    bool listen(quint16 port = 0);
    // The port listened on; kept while a restart refuses connections.
    quint16 port() const { return m_port; }
    // After "REBOOT": links closed, connections refused until restarted().
    bool isRestarting() const { return m_restartTimer.isActive(); }

    DeviceState &state() { return m_state; }
    FaultPlan &faults() { return m_faults; }
    TrafficLog &log() { return m_log; }
    // The streams that outlive their link while DeviceState::lingeringMeters is set.
    const MeterStreamer &deviceMeters() const { return m_deviceMeters; }
    int linkCount() const { return int(m_sessions.size()); }

    // Sent on every open link with bit 0 of the address code clear; false
    // when no link is open.
    bool sendNotification(quint16 category, quint16 command, const ParamList &params);
    // Changes the stored value and tells the PC with a (1, 0) notification.
    bool changeParameter(const ParamAddress &address, int typeNumber, const QString &value);
    // Every reply held by a "hold" fault goes out on its link.
    void releaseHeld();
    void dropLinks();

signals:
    void linkOpened();
    void linkClosed();
    void restarted();

private:
    void onNewConnection();
    void onAcceptError();
    void onSessionFinished(LinkSession *session);
    void restart();
    void finishRestart();

    DeviceState m_state;
    HandlerTable m_handlers;
    FaultPlan m_faults;
    TrafficLog m_log;
    MeterStreamer m_deviceMeters;
    QTcpServer m_server;
    QTimer m_acceptRetry; // the rest after an accept error before the next try
    bool m_acceptFailing = false; // one log entry per run of failures
    QList<LinkSession *> m_sessions;
    quint16 m_port = 0;
    QTimer m_restartTimer; // while it runs, the device restarts
};

} // namespace devsim
