#include "session/udpReceiver.h"

#include <QNetworkProxy>
#include <QUdpSocket>

UdpReceiver::UdpReceiver(QObject *parent)
    : QObject(parent)
    , m_socket(new QUdpSocket(this))
    , m_buffer(kLargestDatagram, Qt::Uninitialized)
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

// Each datagram is read into one buffer large enough for any: asking its
// size first would cost a system call more for every meter datagram.
void UdpReceiver::slotReadyRead()
{
    while (m_socket->hasPendingDatagrams()) {
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 length
            = m_socket->readDatagram(m_buffer.data(), m_buffer.size(), &sender, &senderPort);
        if (length < 0)
            break;
        emit signalRx(sender, QByteArray(m_buffer.constData(), length), senderPort);
    }
}
