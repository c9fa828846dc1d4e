#pragma once

#include "codec/deframer.h"
#include "codec/message.h"
#include "codec/reassembler.h"
#include "device/exchangeHandler.h"
#include "device/faultPlan.h"
#include "device/meterStreamer.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace devsim {

class TrafficLog;

// What a connection shares with the simulator that accepted it.
struct SimulatorParts
{
    DeviceState &device;
    const HandlerTable &handlers;
    FaultPlan &faults;
    TrafficLog &log;
    MeterStreamer &deviceMeters; // outlives the links; see DeviceState::lingeringMeters
};

// One TCP connection of the PC: de-frames and reassembles its requests,
// acknowledges their chunks, answers each block through its handler, paces
// multi-chunk replies one chunk per acknowledgement, applies faults, and
// streams meters to the port the PC announces on this connection; while
// DeviceState::lingeringMeters is set, new subscriptions go to the device's
// streamer instead, which the end of the link leaves running.
class LinkSession : public QObject, public LinkContext
{
    Q_OBJECT

public:
    LinkSession(QTcpSocket *socket, const SimulatorParts &parts, QObject *parent = nullptr);
    ~LinkSession() override;

    bool sendNotification(quint16 category, quint16 command, const ParamList &params);
    // Sends the replies a "hold" fault kept back, in the order they were held.
    void releaseHeld();
    void drop();
    bool isOpen() const;

    DeviceState &device() override { return m_parts.device; }
    void announceMeterPort(quint16 port) override;
    void subscribeMeters(quint16 mem, quint32 cpt, quint32 timeMs, quint32 cycleMs) override;
    void notifyAfterReply(quint16 category, quint16 command, const ParamList &params) override;
    void restartAfterReply() override { m_restartAfterReply = true; }
    void note(const QString &text) override;

signals:
    void finished(devsim::LinkSession *session);
    // A restarting reply went out (or was lost to a fault): the simulator
    // restarts the device.
    void restartRequested();

private:
    struct Outgoing
    {
        QList<QByteArray> frames;
        int next = 0;
        Message message;
        QString note;
        QByteArray prefix; // written before the first frame
        bool splitFirst = false; // the first frame in two writes
        bool restarts = false; // the device restarts once it is out
    };

    void onReadyRead();
    void onDisconnected();
    void takePacket(
        const QByteArray &body, QList<QByteArray> &completed, bool &ackDue, int &ackDelayMs);
    // A "close" fault that acts at a request's first chunk: the link is closed.
    bool closesAtFirstChunk(quint16 category, quint16 command);
    void closeAbruptly();
    void takeMessage(const QByteArray &bytes);
    void answer(const Message &request, const ParamList &block);
    void reply(const Message &request, const ParamList &block);
    static void spoil(ParamList &params, const Fault &fault);
    void transmit(const Message &reply, const std::optional<Fault> &fault);
    Outgoing outgoing(const Message &message, bool wrongHeaderSum = false) const;
    void enqueue(const Outgoing &out);
    void pump();
    void onAck();
    void sendAck();
    void write(const QByteArray &bytes);

    QPointer<QTcpSocket> m_socket;
    SimulatorParts m_parts;
    Deframer m_deframer;
    Reassembler m_reassembler;
    MeterStreamer m_meters;
    QList<Outgoing> m_queue;
    QList<Outgoing> m_late;
    QList<Outgoing> m_held;
    bool m_awaitingAck = false;
    bool m_splitPending = false;
    bool m_finished = false;
    quint16 m_notificationSeq = 0;
    struct Notification
    {
        quint16 category;
        quint16 command;
        ParamList params;
    };
    QList<Notification> m_afterReply; // of the request being answered
    const Message *m_answering = nullptr; // the request being answered
    bool m_restartAfterReply = false; // of the request being answered
    bool m_silentRefused = false; // a block of the unanswered request was refused
};

} // namespace devsim
