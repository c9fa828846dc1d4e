#include "session/tcpClient.h"

#include "socketWrite.h"

#include <QNetworkProxy>
#include <QTcpSocket>

TcpClient::TcpClient(const Timing &timing, QObject *parent)
    : QObject(parent)
    , m_socket(new QTcpSocket(this))
    , m_connectWaitMs(timing.connectWaitMs)
    , m_disconnectWaitMs(timing.disconnectWaitMs)
{
    // The device is on the LAN: a proxy from the environment (common on
    // installers' laptops) would take the connection elsewhere.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::connected, this, &TcpClient::slotConnected);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpClient::slotDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpClient::slotError);
}

TcpClient::~TcpClient()
{
    disconnect(m_socket, nullptr, this, nullptr);
    disconnectFrom();
}

bool TcpClient::connectTo(const QHostAddress &address, quint16 port)
{
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        return true;
    if (!m_readConnection)
        m_readConnection
            = connect(m_socket, &QTcpSocket::readyRead, this, &TcpClient::slotReadyRead);
    m_socket->connectToHost(address, port, QIODevice::ReadWrite);
    return m_socket->waitForConnected(m_connectWaitMs);
}

bool TcpClient::disconnectFrom()
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return true;
    disconnect(m_readConnection);
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        return true;
    return m_socket->waitForDisconnected(m_disconnectWaitMs);
}

bool TcpClient::send(const QByteArray &bytes)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // A long message goes one chunk per acknowledgement: each chunk leaves at
    // once rather than on the event loop's next pass.
    return writeThroughDescriptor(*m_socket, m_socket->socketDescriptor(), bytes);
}

void TcpClient::slotConnected()
{
    // Commands and acknowledgements are small and answered one by one: waiting
    // to coalesce them would only add delay.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit signalConnected();
}

void TcpClient::slotDisconnected()
{
    emit signalDisconnected();
}

void TcpClient::slotError(QAbstractSocket::SocketError error)
{
    emit signalError(error);
}

void TcpClient::slotReadyRead()
{
    if (m_socket->bytesAvailable() > 0)
        emit signalRx(m_socket->readAll());
}
