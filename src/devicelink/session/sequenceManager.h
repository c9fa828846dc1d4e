#pragma once

#include "session/rcvMessageContainer.h"
#include "timing.h"
#include "wakeTimer.h"

#include <QAbstractSocket>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <memory>

class IModuleNotify;
class cmndSequencer;
class deviceInterface;
struct cmndContainer;

// The TCP worker thread: owns the TCP client and the session, takes the
// requests the front end queues, runs one exchange at a time and routes every
// received message to the running exchange (a reply to its most recent send)
// or to a new notification handler.
//
// The object itself belongs to the thread that created it (the main thread),
// so its three TCP-state slots run there; everything else runs in the worker
// thread, which the constructor starts and the destructor ends.
class sequenceManager : public QThread, public IDeviceRx
{
    Q_OBJECT
public:
    explicit sequenceManager(
        IModuleNotify *notify, const Timing &timing = Timing(), QObject *parent = nullptr);
    ~sequenceManager() override;

    // Requests waiting behind the running exchange, at most: a device that
    // keeps a reply to itself holds the worker for the whole reply watch, and
    // whoever queues meanwhile must learn at once rather than pile up.
    static constexpr int maxQueued = 256;

    // Takes ownership; called from the front end's thread. False when the
    // queue is full: the request is dropped unreported, its refusal being
    // its one outcome.
    bool queueRequest(cmndContainer *request);
    bool rx(rcvMessageContainer *message) override;
    // The tick runs only while a link is open, a request is queued or an
    // exchange runs; any thread.
    bool isTicking() const { return m_tick.isActive(); }

signals:
    void signalTcpConnected();
    void signalTcpDisconnected();
    void signalTcpError(QAbstractSocket::SocketError error);

public slots:
    void monitoringTimer();
    void slotTcpConnected();
    void slotTcpDisconnected();
    void slotTcpError(QAbstractSocket::SocketError error);

protected:
    void run() override;

private:
    void startRequests(deviceInterface *session);
    void startRequest(deviceInterface *session, cmndContainer &request);
    void deliverMessages();
    void deliver(rcvMessageContainer &message);
    bool hasWork();

    IModuleNotify *m_notify;
    const Timing m_timing;
    wakeTimer m_tick;
    std::atomic<bool> m_linkOpen{false};
    std::unique_ptr<cmndSequencer> m_running;
    QMutex m_requestMutex;
    QList<cmndContainer *> m_requests;
    QMutex m_receivedMutex;
    QList<rcvMessageContainer *> m_received;
    // Read by the TCP-state slots in the main thread.
    QMutex m_sessionMutex;
    deviceInterface *m_session = nullptr;
};
