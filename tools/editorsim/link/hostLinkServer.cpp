/*
 * Accepts one local-socket connection from the device process and turns its bytes into frames with
 * FrameReader, filing each by channel. Meter frames become parsed MeterDocuments in a bounded
 * list. Other frames are kept in arrival order; the first control frame is also kept as the hello,
 * and document frames are parsed into messages. Reading is driven by readyRead. A reader failure
 * is recorded in problems and closes the link. The signals let waiters wake on a connection, on
 * each frame and on closure.
 */
#include "link/hostLinkServer.h"

#include "link/clock.h"
#include "link/runtimePlace.h"

namespace editorsim {

HostLinkServer::HostLinkServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &HostLinkServer::onNewConnection);
}

HostLinkServer::~HostLinkServer()
{
    // abort drops the connection at once instead of waiting for unsent bytes.
    if (m_socket)
        m_socket->abort();
    m_server.close();
}

bool HostLinkServer::listen(const QString &runtimeDir, quint16 port, QString *error)
{
    if (!prepareSocketPath(runtimeDir, port, error))
        return false;
    if (!m_server.listen(socketPath(runtimeDir, port))) {
        *error = m_server.errorString();
        return false;
    }
    return true;
}

bool HostLinkServer::isConnected() const
{
    return m_socket && m_socket->state() == QLocalSocket::ConnectedState;
}

void HostLinkServer::onNewConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // m_everConnected is never reset, so after the first connection even a reconnect following
        // a close is refused.
        if (m_everConnected) {
            m_problems << QStringLiteral("a second connection was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_everConnected = true;
        m_socket = socket;
        // Parented to the server so it is deleted with it; m_socket is a QPointer and reads null
        // once the socket is gone.
        socket->setParent(this);
        connect(socket, &QLocalSocket::readyRead, this, &HostLinkServer::onReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, &HostLinkServer::onDisconnected);
        emit connected();
        // Bytes may have arrived before readyRead was connected, so they are read now.
        onReadyRead();
    }
}

void HostLinkServer::onReadyRead()
{
    if (!m_socket)
        return;
    // Everything available is read at once, so meters never back up behind
    // documents waiting to be looked at.
    while (m_socket->bytesAvailable() > 0 && !m_reader.failed()) {
        for (const FrameReader::Frame &frame : m_reader.feed(m_socket->readAll()))
            take(frame);
    }
    if (m_reader.failed()) {
        m_problems << m_reader.error();
        closeLink();
    }
}

void HostLinkServer::take(const FrameReader::Frame &frame)
{
    const ReceivedFrame received{frame.channel, frame.payload, nowMs()};
    if (frame.channel == quint8(Channel::Meters)) {
        ++m_meterFrames;
        // framesBefore is the count of non-meter frames so far: a meter document arriving after
        // the hello and two documents gets 3.
        MeterDocument document{received.atMs, int(m_frames.size()), {}};
        if (!readControlCommands(frame.payload, document.messages))
            m_problems << QStringLiteral("a meter document that does not parse");
        // When the list holds 4096 documents, the oldest is dropped before appending;
        // m_meterFrames still counts every frame.
        if (m_meterDocuments.size() == kMaxMeterDocuments)
            m_meterDocuments.removeFirst();
        m_meterDocuments.append(document);
    } else {
        m_frames.append(received);
        if (frame.channel == quint8(Channel::Control) && m_hello.isEmpty())
            m_hello = QString::fromUtf8(frame.payload);
        QList<HostMessage> parsed;
        if (frame.channel == quint8(Channel::Documents)) {
            if (readControlCommands(frame.payload, parsed))
                m_messages.append(parsed);
            else
                m_problems << QStringLiteral("a document that does not parse");
        }
    }
    emit frameArrived(received);
}

void HostLinkServer::onDisconnected()
{
    // A frame cut off by the close is noted, but no frame is produced for it.
    if (m_reader.midFrame())
        m_problems << QStringLiteral("the link closed inside a frame");
    emit linkClosed();
}

bool HostLinkServer::sendRaw(const QByteArray &bytes)
{
    if (!isConnected())
        return false;
    // A short write or -1 gives false. flush pushes the queued bytes without waiting for the event
    // loop.
    const bool whole = m_socket->write(bytes) == bytes.size();
    m_socket->flush();
    return whole;
}

bool HostLinkServer::sendFrame(quint8 channel, const QByteArray &payload)
{
    return sendRaw(encodeFrame(channel, payload));
}

bool HostLinkServer::sendDocument(const QList<HostMessage> &messages)
{
    return sendFrame(quint8(Channel::Documents), writeControlCommands(messages));
}

void HostLinkServer::closeLink()
{
    if (m_socket)
        m_socket->disconnectFromServer();
}

} // namespace editorsim
