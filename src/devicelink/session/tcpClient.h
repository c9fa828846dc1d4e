#pragma once

#include "timing.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QTcpSocket;

// The command link to the device: a TCP socket with blocking connect and
// disconnect and its events turned into our own signals. Received bytes are
// delivered only between a successful connectTo and the next disconnectFrom.
// The socket never goes through a proxy, whatever the application's setting.
// Lives in, and is used only by, the thread that created it.
class TcpClient : public QObject
{
    Q_OBJECT
public:
    explicit TcpClient(const Timing &timing = Timing(), QObject *parent = nullptr);
    ~TcpClient() override;

    // True at once when the socket is not unconnected; otherwise connects and
    // waits up to the connect wait for the link.
    bool connectTo(const QHostAddress &address, quint16 port);
    // True at once when not connected; false when the disconnect wait runs out.
    bool disconnectFrom();
    // False when not connected or when the socket refuses the bytes.
    bool send(const QByteArray &bytes);

signals:
    void signalConnected();
    void signalDisconnected();
    void signalError(QAbstractSocket::SocketError error);
    void signalRx(const QByteArray &bytes);

private slots:
    void slotConnected();
    void slotDisconnected();
    void slotError(QAbstractSocket::SocketError error);
    void slotReadyRead();

private:
    QTcpSocket *m_socket;
    QMetaObject::Connection m_readConnection;
    const int m_connectWaitMs;
    const int m_disconnectWaitMs;
};
