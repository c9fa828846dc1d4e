#pragma once

#include <QFile>
#include <QObject>

class QTcpSocket;

// One file sent as the body of a "200 OK" in pieces, each read only once the
// socket has taken the one before, so neither memory nor the thread is held
// by the file's size. Closes the connection when the body is out; a file
// that cannot be read to its announced length ends the connection early. A
// child of the socket, so it goes with it.
class fileStream : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 pieceSize = 64 * 1024;

    // False, nothing written, when the file cannot be opened.
    static bool start(QTcpSocket *socket, const QString &path, const QByteArray &contentType);

private:
    fileStream(QTcpSocket *socket, const QString &path);
    void sendMore();

    QTcpSocket *const m_socket;
    QFile m_file;
    qint64 m_left = 0;
};
