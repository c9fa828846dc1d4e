#pragma once

#include "codec/deframer.h"
#include "codec/message.h"
#include "codec/reassembler.h"

#include <QObject>
#include <QTcpSocket>

// The PC's side of the device link at its barest, for looking at the
// simulator from a raw socket: sends messages (paced one chunk per
// acknowledgement), acknowledges received chunks once per read, and keeps
// every read, message and acknowledgement it saw.
class RawClient : public QObject
{
    Q_OBJECT

public:
    bool connectTo(quint16 port);
    void close() { m_socket.abort(); }
    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

    // Returns the seq used.
    quint16 send(quint16 addressCode, quint16 category, quint16 command,
        const QList<devsim::ParamList> &blocks);
    quint16 send(
        quint16 addressCode, quint16 category, quint16 command, const devsim::ParamList &params)
    {
        return send(addressCode, category, command, QList<devsim::ParamList>{params});
    }
    void sendRaw(const QByteArray &bytes);

    // The next whole message, waiting up to timeoutMs for it.
    bool next(devsim::Message &message, int timeoutMs = 3000);
    // The reply to a request, skipping nothing: the next message must be it.
    devsim::Message request(
        quint16 addressCode, quint16 category, quint16 command, const devsim::ParamList &params);
    bool waitForAcks(int count, int timeoutMs = 3000);
    bool waitClosed(int timeoutMs = 3000);

    bool acknowledgeChunks = true;
    int acksReceived = 0;
    int acksSent = 0;
    QList<QByteArray> reads;
    QStringList problems; // frames, packets or messages that did not decode

signals:
    void messageArrived();
    void ackArrived();

private:
    void onReadyRead();

    QTcpSocket m_socket;
    devsim::Deframer m_deframer;
    devsim::Reassembler m_reassembler;
    QList<devsim::Message> m_messages;
    QList<QByteArray> m_unsent;
    quint16 m_seq = 0;
};
