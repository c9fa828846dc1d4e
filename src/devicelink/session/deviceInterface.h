#pragma once

#include "protocol/packetBuilder.h"
#include "protocol/prmBuilder.h"
#include "protocol/protocol.h"
#include "protocol/txPacketData.h"
#include "session/linkCodes.h"
#include "timing.h"

#include <QHostAddress>
#include <QMutex>
#include <QObject>

#include <atomic>
#include <map>
#include <memory>

class IDeviceRx;
class ParameterDatas;
class wakeTimer;
class TcpClient;
struct CommandData;

// A reply still awaited for one sent message: counted down on every session
// tick, restarted by every chunk sent and every reply received.
struct timeOutCheckInfo
{
    virtual ~timeOutCheckInfo() = default;

    int remaining = 0;
    int expected = 1; // replies still awaited: one per block sent
    int initial = 0;
    quint16 category = 0;
    quint16 command = 0;
};

// The one TCP session with the device. Sends each command as chunks of at most
// 4096 bytes, each further chunk when the device acknowledges the previous one;
// watches for the replies of sent messages and, when one does not come, hands
// on a substitute reply that marks the time-out; keeps an idle link alive; and
// hands every reply and notification received to its receiver, numbered by its
// received id.
//
// Lives in the TCP worker thread: only setConnected and setDisconnected are
// called from another thread. The receiver's rx must not call back into the
// session (substitute replies are handed on under the watch lock).
class deviceInterface : public QObject
{
    Q_OBJECT
public:
    // Indices into the table of address codes that the send operations take.
    enum AddressIndex {
        AddressRead = 0, // 0x8010
        AddressRead2 = 1, // 0x8012
        AddressWrite = 2, // 0x8000
        AddressSilentWrite = 3, // 0x0000: the device sends no reply
        AddressWrite2 = 4, // 0x8002
        AddressWrite3 = 5, // 0x8020
    };

    deviceInterface(TcpClient *client, IDeviceRx *receiver, const Timing &timing = Timing(),
        QObject *parent = nullptr);
    ~deviceInterface() override;

    // Connects to the device (waiting up to the connect wait) and wires the
    // received-data path. The MAC texts have no effect.
    bool open(const QHostAddress &pcAddress, const QString &pcMac,
        const QHostAddress &deviceAddress, const QString &deviceMac, quint16 port);
    // Disconnects; on success forgets every queued chunk, every reply watch
    // and both addresses. A link the device drops instead ends every reply
    // watch at once with its substitute replies and forgets the unsent chunks.
    bool close();
    // Called from the worker object's slots in the main thread.
    void setConnected();
    void setDisconnected();

    // Sends one message of `count` consecutive blocks with the address code
    // of `index`; answers whether the first chunk went out and writes the seq
    // it used to *seq when given. A watched message awaits one reply per
    // block and gets a reply watch, unless its address code (0x0000) asks for
    // none; an unwatched one (the keep-alive, a reboot) gets no watch at all.
    bool send(deviceMessage message, int index, const ParameterDatas *blocks, int count,
        bool watched, quint16 *seq = nullptr);
    bool send(deviceMessage message, int index, const ParameterDatas &block, bool watched,
        quint16 *seq = nullptr)
    {
        return send(message, index, &block, 1, watched, seq);
    }

    // Ends the reply watch of a message whose exchange was abandoned: no
    // substitute reply follows.
    void forgetWatch(quint16 seq);

    // The seq of the next message (tests start it near the wrap).
    void setSeqCounter(quint16 seq) { m_seqCounter = seq; }
    // What the session still holds: reply watches and chunks not yet sent.
    int watchCount() const;
    // The session tick runs only while the link is up or a reply is awaited.
    bool isTicking() const;
    int queuedPackets() const;

public slots:
    void slotTcpRx(const QByteArray &bytes);
    void evtTimeout();

private:
    using Watches = std::map<quint16, std::unique_ptr<timeOutCheckInfo>>;

    bool sendKeepAlive();
    bool queueMessage(ProByteArray message, quint16 seq);
    bool sendNextChunk();
    bool sendAck();
    void clearQueue();
    void clearBuilders();
    void slotLinkLost();

    void watchReply(quint16 seq, quint16 category, quint16 command, int expected);
    void restartWatch(quint16 seq);
    void checkTimeouts();
    Watches::iterator expireWatch(Watches::iterator watch);
    void dispatchTimeout(quint16 seq, const timeOutCheckInfo &info);
    void endAllWatches();
    void onReplyReceived(quint16 seq);
    void keepAlive();

    void dispatchReply(const CommandData &command);
    void dispatchNotification(const CommandData &command);
    void deliver(const CommandData &command, receivedId id, quint8 timedOut);

    PacketBuilder m_packetBuilder;
    PrmBuilder m_messageBuilder;
    TcpClient *m_client;
    IDeviceRx *m_receiver;
    quint16 m_seqCounter = 0;
    mutable QMutex m_sendMutex;
    txMessageChunks m_sendQueue;
    wakeTimer *m_tickTimer;
    mutable QMutex m_watchMutex;
    Watches m_watches;
    std::atomic<int> m_connected{0};
    bool m_closing = false; // our own close, not a link the device dropped
    std::atomic<int> m_idleTicks{0};
    QMutex m_receiveMutex;
    QHostAddress m_pcAddress;
    protocol::PacketAddress m_sourceAddress{};
    QHostAddress m_deviceAddress;
    QString m_peerKey;
    protocol::PacketAddress m_destinationAddress{};
    const int m_replyWatchTicks;
    const int m_fileReplyWatchTicks;
};
