#pragma once

#include "protocol/packetBuilder.h"
#include "protocol/prmBuilder.h"
#include "timing.h"
#include "wakeTimer.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class IModuleNotify;
class UdpReceiver;
class notify_meter;
struct cmndContainer;

// The UDP worker thread: binds the meter socket to the PC's address at the
// first free port from 49152 when the front end opens the device link, and
// releases it when the link closes; takes the datagrams of the device as they
// arrive, de-frames and reassembles them and hands their meter blocks to
// notify_meter, whose "ntf_Meter", one for each datagram, goes to the sink on
// this thread. A socket request starts one pass, which carries it out;
// nothing runs while neither comes.
//
// The object belongs to the thread that created it; the constructor starts
// the worker thread and the destructor ends it. queueSocketRequest, getUdpPort
// and bindCount are called from the creating thread, everything else runs in
// the worker thread. The creating thread never waits for the port search.
class udpAnalyzer : public QThread
{
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = 0xC000;
    static constexpr quint16 kLastPort = 0xFFFF;

    explicit udpAnalyzer(
        IModuleNotify *notify, const Timing &timing = Timing(), QObject *parent = nullptr);
    ~udpAnalyzer() override;

    // "cmd_OpenSocket" or "cmd_CloseSocket", applied in the next pass. Takes
    // ownership when it answers true; false: not taken, the caller keeps it.
    bool queueSocketRequest(cmndContainer *request);
    // "no" := the bound local port, 0 when not bound. While an open is queued
    // or being carried out it waits for its outcome, at most the port wait
    // of the timing: the port is read when the link comes up, which may be
    // before the worker got to the open.
    bool getUdpPort(QVariantMap &map);
    // Successful binds since the start: a binding kept across a request shows
    // as an unchanged count even when a new one would get the same port.
    int bindCount() const;
    // A pass is armed: a socket request waits. Nothing runs while idle,
    // bound or not; any thread.
    bool isTicking() const { return m_tick.isActive(); }

signals:
    // Both are emitted in the worker thread; a receiver connected directly
    // runs there, with no lock of ours held. A socket request a pass took,
    // before it is carried out:
    void signalRequestTaken(const QString &name);
    // A port the search is about to try:
    void signalTryingPort(quint16 port);

public slots:
    void monitoringTimer();
    void slotUdpMessage(const QHostAddress &sender, const QByteArray &datagram, int senderPort);

protected:
    void run() override;

private:
    void openSocket(const cmndContainer &request);
    void closeSocket();
    bool opening() const;

    PacketBuilder m_packetBuilder;
    PrmBuilder m_messageBuilder;
    IModuleNotify *m_notify;
    std::unique_ptr<notify_meter> m_meterDecoder;
    wakeTimer m_tick;

    const int m_portWaitMs;
    // Guards the pending request and whether an open is being carried out;
    // m_openDone is signalled when that ends.
    // The waits below use the standard mutex and condition variable: Qt's
    // wait releases and retakes a QMutex inside the library, out of sight of
    // the thread checker, which then sees the mutex held twice.
    std::mutex m_requestMutex;
    std::unique_ptr<cmndContainer> m_pendingRequest;
    bool m_openRunning = false;
    std::condition_variable m_openDone;

    // Guards the two addresses, which queueSocketRequest reads; they are set
    // before the port search starts, so a request queued during the search
    // sees the binding under way. The receiver is used only in the worker
    // thread and no lock is held while it searches.
    QMutex m_addressMutex;
    UdpReceiver *m_receiver = nullptr;
    QHostAddress m_pcAddress;
    QHostAddress m_deviceAddress;
    // Written by the worker once a bind succeeded, cleared when it closes.
    std::atomic<quint16> m_boundPort{0};
    std::atomic<int> m_bindCount{0};
};
