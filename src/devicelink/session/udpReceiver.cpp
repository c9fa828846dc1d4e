#include "session/udpReceiver.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

UdpReceiver::UdpReceiver(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
{
    // Meters come straight from the device on the LAN. With an application
    // proxy the bind would go to the proxy, and fail when it cannot relay UDP.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpReceiver::slotReadyRead);
}

UdpReceiver::~UdpReceiver()
{
    disconnect(m_socket, &QUdpSocket::readyRead, this, &UdpReceiver::slotReadyRead);
}

bool UdpReceiver::bind(const QHostAddress &address, quint16 port)
{
    return m_socket->bind(address, port, QAbstractSocket::DontShareAddress);
}

bool UdpReceiver::close()
{
    m_socket->close();
    return true;
}

bool UdpReceiver::isBound() const
{
    return m_socket->state() == QAbstractSocket::BoundState;
}

quint16 UdpReceiver::localPort() const
{
    return m_socket->localPort();
}

void UdpReceiver::slotReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        emit signalRx(datagram.senderAddress(), datagram.data(), datagram.senderPort());
    }
}
