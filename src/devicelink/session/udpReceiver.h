#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>

class QUdpSocket;

// The meter link: a UDP socket whose datagrams come out one signal each. The
// socket never goes through a proxy, whatever the application's setting.
// Lives in, and is used only by, the thread that created it.
class UdpReceiver : public QObject
{
    Q_OBJECT
public:
    explicit UdpReceiver(QObject *parent = nullptr);
    ~UdpReceiver() override;

    // Binds without address sharing: on Linux a shared port lets a second
    // process bind it too and take some of our datagrams.
    bool bind(const QHostAddress &address, quint16 port);
    bool close();
    bool isBound() const;
    quint16 localPort() const;

signals:
    void signalRx(const QHostAddress &sender, const QByteArray &datagram, int senderPort);

public slots:
    void slotReadyRead();

private:
    // The payload of an IPv4 or IPv6 datagram is at most 65,527 bytes.
    static constexpr int kLargestDatagram = 65535;

    QUdpSocket *m_socket;
    QByteArray m_buffer;
};
