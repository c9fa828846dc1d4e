#pragma once

#include "session/rcvMessageContainer.h"
#include "timing.h"
#include "wakeTimer.h"

#include <QAbstractSocket>
#include <QList>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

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
    // The number of the request queued last: what an abort reaches.
    quint64 lastQueued();
    // Ends what the device link still does for an aborted long operation
    // (the requests carrying its "comMngSeq_Key" queued up to queuedUpTo;
    // what the abort itself sends comes later): those still queued are
    // answered as failed without going out, the running one ends at the
    // worker's next pass, its reply watch with it. Any thread.
    void abortOperation(const QString &key, quint64 queuedUpTo);
    // At close: waits at most waitMs until every queued request has gone out
    // and its exchange ended, so that writes the editor was told of reach the
    // device; what is left then is named in the debug output. Answers whether
    // nothing was left. Not from the worker thread.
    bool drain(int waitMs);
    // A pass is armed: work arrived that the worker has not looked at yet.
    // Nothing runs while idle, open link or not; any thread.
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
    void endAbortedExchange();
    void deliverMessages();
    void deliver(rcvMessageContainer &message);
    bool mergeQueuedWrite(const cmndContainer &request);
    void signalIdle();

    IModuleNotify *m_notify;
    const Timing m_timing;
    wakeTimer m_tick;
    std::unique_ptr<cmndSequencer> m_running;
    // The waits below use the standard mutex and condition variable: Qt's
    // wait releases and retakes a QMutex inside the library, out of sight of
    // the thread checker, which then sees the mutex held twice.
    std::mutex m_requestMutex;
    QList<cmndContainer *> m_requests;
    // Under the request lock: the last queued request's number, which
    // operation the running exchange serves and its request's number, and
    // the number of the one an abort ended.
    quint64 m_queueSerial = 0;
    QString m_runningKey;
    quint64 m_runningSerial = 0;
    quint64 m_abortedSerial = 0;
    // Under the request lock: an exchange runs; drain waits on m_idle.
    bool m_busy = false;
    std::condition_variable m_idle;
    QMutex m_receivedMutex;
    QList<rcvMessageContainer *> m_received;
    // Read by the TCP-state slots in the main thread.
    QMutex m_sessionMutex;
    deviceInterface *m_session = nullptr;
};
