#pragma once

#include "protocol/packetBuilder.h"
#include "protocol/prmBuilder.h"
#include "timing.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QThread>

#include <memory>

class IModuleNotify;
class UdpReceiver;
class notify_meter;
struct cmndContainer;

// The UDP worker thread: binds the meter socket to the PC's address at the
// first free port from 49152 when the front end opens the device link, and
// releases it when the link closes; keeps the datagrams of the device,
// de-frames and reassembles them on every tick and hands each meter block to
// notify_meter, whose "ntf_Meter" goes to the sink on this thread.
//
// The object belongs to the thread that created it; the constructor starts
// the worker thread and the destructor ends it. queueSocketRequest and
// getUdpPort are called from the creating thread, everything else runs in the
// worker thread.
class udpAnalyzer : public QThread
{
    Q_OBJECT
public:
    static constexpr quint16 kFirstPort = 0xC000;
    static constexpr quint16 kLastPort = 0xFFFF;
    // A datagram never legitimately exceeds this; the queue keeps at most
    // kMaxQueuedDatagrams, the oldest giving way.
    static constexpr int kMaxDatagramLength = 64 * 1024;
    static constexpr int kMaxQueuedDatagrams = 256;

    explicit udpAnalyzer(
        IModuleNotify *notify, const Timing &timing = Timing(), QObject *parent = nullptr);
    ~udpAnalyzer() override;

    // "cmd_OpenSocket" or "cmd_CloseSocket", applied on the next tick. Takes
    // ownership when it answers true; false: not taken, the caller keeps it.
    bool queueSocketRequest(cmndContainer *request);
    // "no" := the bound local port, 0 when not bound.
    bool getUdpPort(QVariantMap &map);

public slots:
    void monitoringTimer();
    void slotUdpMessage(const QHostAddress &sender, const QByteArray &datagram, int senderPort);

protected:
    void run() override;

private:
    void openSocket(const cmndContainer &request);
    void closeSocket();
    void processDatagrams();
    void clearQueue();

    PacketBuilder m_packetBuilder;
    PrmBuilder m_messageBuilder;
    IModuleNotify *m_notify;
    const int m_tickMs;
    std::unique_ptr<notify_meter> m_meterDecoder;

    QMutex m_requestMutex;
    std::unique_ptr<cmndContainer> m_pendingRequest;

    QMutex m_queueMutex;
    QList<QByteArray> m_datagrams;

    // Guards the receiver's binding, the port and the two addresses. The
    // receiver itself is used only in the worker thread.
    QMutex m_addressMutex;
    UdpReceiver *m_receiver = nullptr;
    quint16 m_boundPort = 0;
    QHostAddress m_pcAddress;
    QHostAddress m_deviceAddress;
};
