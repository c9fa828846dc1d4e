#pragma once

#include "httpRequestReader.h"
#include "pageCache.h"
#include "pageServerLimits.h"
#include "pagesFolder.h"
#include "receiveBudget.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QTcpServer;
class QTcpSocket;
class httpConnection;

// The page server: hands out the pages from its folder over HTTP on the IPv4
// loopback, lets pages write and delete files there, and carries the old-style
// WebSocket on the same connections. A page opens its WebSocket under a key
// (the last segment of the opening's target); its frames go to
// responseWebSocket with that key, and slotSendHost sends to the page
// registered under a key.
//
// Only requests naming this server as "127.0.0.1:<port>" or
// "localhost:<port>" are served, and writes and openings coming from another
// origin are refused. Every reply but the opening's ends the connection.
//
// A connection is held only while it moves within its deadlines, and no more
// than the limit of them at once: past it a connection that has not finished
// its request makes room, never an open page, and pages leave one place to
// such newcomers. A page owed an answer is never closed to make room: a new
// page takes the place of one owed nothing, or is refused when every page is
// owed something. What unfinished requests hold is bounded for every
// connection and for all of them together, and apart from that what pages'
// frames hold, except that a page owed an answer always has room for its
// frames. A page's frames are handled in order, a slice of them per turn of
// the event loop; its socket is read only as they are.
// When the process runs out of descriptors the server stops accepting until
// one is free again.
class httpServer : public QObject
{
    Q_OBJECT
public:
    // The program folder's "html".
    static QString defaultPagesFolder();

    explicit httpServer(QObject *parent = nullptr, const QString &pagesPath = defaultPagesFolder(),
        const pageCacheLimits &cacheLimits = {}, const pageServerLimits &limits = {});
    ~httpServer() override;

    // 0 when no port could be had.
    quint16 serverPort() const;
    QHostAddress serverAddress() const;

protected:
    // The page of the key waits for an answer still to come. No page does
    // here; the view server knows its handlers' waits.
    virtual bool owesAnswer(const QString &htmlType) const;

public slots:
    // One frame to the page registered under the key; nothing when there is
    // none, or when the message or the key is empty.
    void slotSendHost(const QString &message, const QString &htmlType);
    // Every frame a page sends, with the key of its connection ("" when the
    // connection is not, or no longer, registered).
    virtual bool responseWebSocket(const QString &message, const QString &htmlType);
    void slotNewConnected();
    void slotConnected();
    void slotDisconnected();
    void slotReadyRead();
    void slotSocketError(QAbstractSocket::SocketError error);

private:
    bool listenOnFreePort();
    void acceptFailed(QAbstractSocket::SocketError error);
    void resumeAccepting();
    void slotBytesWritten();
    // False when no connection could be closed.
    bool closeForNewcomer();
    // Makes room for a page opening under the key when it takes the last
    // place. False when it must be refused: every page is owed an answer.
    bool placeForPage(const QString &key);
    // The key the socket is registered under; empty when none.
    QString keyOf(QTcpSocket *socket);
    bool isOwedPage(QTcpSocket *socket, const httpConnection &connection);
    // Ends the connection at once, dropping whatever it still holds.
    static void cutOff(QTcpSocket *socket);
    void refuseUnfinished(QTcpSocket *socket, httpConnection &connection);
    // Sets the deadline of what the connection waits for now.
    void watch(QTcpSocket *socket, httpConnection &connection) const;
    // After what arrived or was handled: the connection's room, its deadline,
    // and, once it went away with nothing left to handle, its release.
    void settle(QTcpSocket *socket, httpConnection &connection);
    void release(QTcpSocket *socket, httpConnection *connection);

    void receiveRequest(QTcpSocket *socket, httpConnection &connection, const QByteArray &bytes);
    void openWebSocket(QTcpSocket *socket, httpConnection &connection);
    void handleFrames(QTcpSocket *socket, httpConnection &connection);
    void handleFramesLater(QTcpSocket *socket, httpConnection &connection);
    bool framesLeft(QTcpSocket *socket, const httpConnection &connection) const;
    void receiveFrame(const QString &message, QTcpSocket *socket);
    bool sendToKey(const QString &key, const QByteArray &frame);
    void answer(QTcpSocket *socket, httpConnection &connection, const QByteArray &reply);
    // The file the cache left on disk that a GET asks for; empty for any other
    // request, which handleRequest answers.
    QString fileOnDisk(const httpRequest &request, httpRequestReader::Status status) const;
    void closeConnection(QTcpSocket *socket, httpConnection &connection);

    QByteArray handleRequest(const httpRequest &request, httpRequestReader::Status status) const;
    QByteArray replyGet(const QByteArray &target) const;
    QByteArray replyFile(const QString &key) const;
    QByteArray replyFolderListing(const QString &folder) const;
    QByteArray replyPost(const httpRequest &request) const;
    QByteArray replyDelete(const QByteArray &target) const;

    bool isOwnHost(const QByteArray &host) const;
    bool isOwnOrigin(const QByteArray &origin) const;

    std::unique_ptr<QTcpServer> m_server; // its children are the connections' sockets
    QMutex m_mutex; // guards m_connectionTable
    QMap<QString, QTcpSocket *> m_connectionTable; // page key -> socket
    const pagesFolder m_pagesFolder;
    const pageCache m_pageCache;
    const pageServerLimits m_limits;
    // Both outlive the connections, which give their part back.
    receiveBudget m_requestRoom;
    receiveBudget m_pageRoom;
    int m_openConnections = 0;
    quint64 m_moves = 0; // bytes moved on any connection, counted per read or write
    bool m_atCap = false; // connections are closed to make room; said once in the debug output
    QTimer m_acceptRetry; // runs while accepting is paused for want of descriptors
};
