/*
 * Sends a file as a 200 body in pieces. start opens it, writes the head with the file's current
 * size and calls sendMore. sendMore runs again on each bytesWritten until that many bytes are out,
 * then closes the connection.
 */
#include "fileStream.h"

#include "httpReply.h"
#include "logging.h"

#include <QTcpSocket>

#include <algorithm>

fileStream::fileStream(QTcpSocket *socket, const QString &path)
    : QObject(socket)
    , m_socket(socket)
    , m_file(path)
{ }

bool fileStream::start(QTcpSocket *socket, const QString &path, const QByteArray &contentType)
{
    auto *stream = new fileStream(socket, path);
    if (!stream->m_file.open(QIODevice::ReadOnly)) {
        delete stream;
        return false;
    }
    // The length announced is the file's now; a file that grows meanwhile is
    // cut there.
    stream->m_left = stream->m_file.size();
    socket->write(httpReply::okHead(contentType, stream->m_left));
    connect(socket, &QTcpSocket::bytesWritten, stream, &fileStream::sendMore);
    stream->sendMore();
    return true;
}

void fileStream::sendMore()
{
    // Reads only while less than one piece is queued: a 100 KiB file queues 64 KiB first, then the
    // last 36 KiB once the socket drains below 64 KiB.
    while (m_left > 0 && m_socket->bytesToWrite() < pieceSize) {
        const QByteArray piece = m_file.read(std::min(m_left, pieceSize));
        if (piece.isEmpty()) {
            qCDebug(lcUi).noquote()
                << "fileStream::sendMore() file ended early :" << m_file.fileName();
            m_socket->abort();
            return;
        }
        m_left -= piece.size();
        m_socket->write(piece);
    }
    if (m_left == 0) {
        disconnect(m_socket, &QTcpSocket::bytesWritten, this, &fileStream::sendMore);
        m_socket->disconnectFromHost();
    }
}
