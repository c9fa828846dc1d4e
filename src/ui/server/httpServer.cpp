#include "httpServer.h"

#include "fileHelpers.h"
#include "fileStream.h"
#include "httpConnection.h"
#include "httpReply.h"
#include "logging.h"
#include "webSocketHandshake.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

constexpr quint16 firstPort = 49152;
// What a page sends waits in its socket's buffer while its frames are handled;
// past this the socket takes nothing more from the system.
constexpr qint64 pageReadBuffer = 64 * 1024;

// Everything the socket holds now.
QByteArray readEverything(QTcpSocket *socket)
{
    QByteArray bytes;
    while (socket->bytesAvailable() > 0)
        bytes += socket->readAll();
    return bytes;
}

bool isOpening(const httpRequest &request)
{
    return request.method == "GET" && request.header("Connection") == "Upgrade";
}

} // namespace

QString httpServer::defaultPagesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/html");
}

httpServer::httpServer(QObject *parent, const QString &pagesPath,
    const pageCacheLimits &cacheLimits, const pageServerLimits &limits)
    : QObject(parent)
    , m_server(std::make_unique<QTcpServer>())
    , m_pagesFolder(pagesPath)
    , m_pageCache(m_pagesFolder, cacheLimits)
    , m_limits(limits)
    , m_requestRoom(limits.unfinishedAllowance, limits.unfinishedTotal)
    , m_pageRoom(limits.unfinishedAllowance, limits.pageFramesTotal)
{
    m_server->setProxy(QNetworkProxy::NoProxy);
    connect(m_server.get(), &QTcpServer::newConnection, this, &httpServer::slotNewConnected);
    connect(m_server.get(), &QTcpServer::acceptError, this, &httpServer::acceptFailed);
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(m_limits.acceptRetryMs);
    connect(&m_acceptRetry, &QTimer::timeout, this, &httpServer::resumeAccepting);
    // No free port leaves the server deaf; serverPort() tells.
    listenOnFreePort();
}

httpServer::~httpServer()
{
    m_server->close();
    disconnect(m_server.get(), &QTcpServer::newConnection, this, &httpServer::slotNewConnected);
    {
        QMutexLocker lock(&m_mutex);
        m_connectionTable.clear();
    }
    // The sockets go with the TCP server; as they close they must not call
    // back into a server that is half gone.
    const auto sockets
        = m_server->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets)
        socket->disconnect(this);
    m_server.reset();
}

quint16 httpServer::serverPort() const
{
    return m_server->isListening() ? m_server->serverPort() : 0;
}

QHostAddress httpServer::serverAddress() const
{
    return m_server->serverAddress();
}

// A port is taken only when it is free on both loopbacks, so that a page
// asking for "localhost" cannot reach another program on ::1. A machine
// without an IPv6 loopback has nothing there to meet; its IPv4 port decides.
bool httpServer::listenOnFreePort()
{
    for (quint32 port = firstPort; port <= 0xFFFF; ++port) {
        QTcpServer probe;
        probe.setProxy(QNetworkProxy::NoProxy);
        if (!probe.listen(QHostAddress::LocalHostIPv6, quint16(port))
            && probe.serverError() == QAbstractSocket::AddressInUseError)
            continue;
        probe.close();
        if (m_server->listen(QHostAddress::LocalHost, quint16(port)))
            return true;
    }
    return false;
}

// Without a free descriptor the connection waits in the listening queue, and
// the listening socket stays readable: accepting on would fail over and over.
void httpServer::acceptFailed(QAbstractSocket::SocketError error)
{
    m_server->pauseAccepting();
    if (m_acceptRetry.isActive())
        return;
    qCDebug(lcUi).noquote() << "httpServer::acceptFailed() no connection taken, error" << error
                            << ":" << m_server->errorString();
    m_acceptRetry.start();
}

void httpServer::resumeAccepting()
{
    m_acceptRetry.stop();
    m_server->resumeAccepting();
}

void httpServer::slotNewConnected()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        if (m_openConnections >= m_limits.maxConnections && !closeForNewcomer()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_openConnections;
        auto *connection = new httpConnection(socket, m_requestRoom, m_pageRoom, ++m_moves);
        connect(socket, &QTcpSocket::disconnected, this, &httpServer::slotDisconnected);
        connect(socket, &QTcpSocket::connected, this, &httpServer::slotConnected);
        connect(socket, &QTcpSocket::readyRead, this, &httpServer::slotReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, &httpServer::slotBytesWritten);
        connect(socket, &QTcpSocket::errorOccurred, this, &httpServer::slotSocketError);
        connection->await(httpConnection::Wait::Header, m_limits.headerMs);
    }
}

void httpServer::slotBytesWritten()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (httpConnection *connection = httpConnection::of(socket)) {
        connection->moved(++m_moves);
        watch(socket, *connection);
    }
}

// Any local program may hold connections open without a word, and a page of
// the editor must neither lose its place to them nor be kept out by them: the
// request begun first and still unfinished goes, else the answered connection
// idle longest. Pages are never closed for a newcomer; they keep a place free
// for one (placeForPage).
bool httpServer::closeForNewcomer()
{
    QTcpSocket *chosen = nullptr;
    bool chosenUnfinished = false;
    quint64 chosenOrder = 0;
    const auto sockets
        = m_server->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        const httpConnection *connection = httpConnection::of(socket);
        if (!connection || socket->state() == QAbstractSocket::UnconnectedState
            || connection->mode == httpConnection::Mode::WebSocket)
            continue;
        const bool unfinished = connection->mode == httpConnection::Mode::Request;
        const quint64 order = unfinished ? connection->started() : connection->lastMoved();
        if (!chosen || (unfinished && !chosenUnfinished)
            || (unfinished == chosenUnfinished && order < chosenOrder)) {
            chosen = socket;
            chosenUnfinished = unfinished;
            chosenOrder = order;
        }
    }
    if (!chosen)
        return false;
    if (!m_atCap)
        qCDebug(lcUi).noquote() << "httpServer::slotNewConnected()" << m_openConnections
                                << "connections open, one without a page closed for a new one";
    cutOff(chosen); // its slotDisconnected frees the place
    m_atCap = true;
    return true;
}

// All places but one at most are pages; the page that takes the last one
// closes the page on which nothing moved longest among those owed no answer.
// A page opening again under a key takes over what is owed under it, so the
// page it replaces is owed nothing.
bool httpServer::placeForPage(const QString &key)
{
    int pages = 0;
    QTcpSocket *idlest = nullptr;
    const auto sockets
        = m_server->findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        const httpConnection *connection = httpConnection::of(socket);
        if (!connection || socket->state() == QAbstractSocket::UnconnectedState
            || connection->mode != httpConnection::Mode::WebSocket)
            continue;
        ++pages;
        const QString pageKey = keyOf(socket);
        if (!pageKey.isEmpty() && pageKey != key && owesAnswer(pageKey))
            continue;
        if (!idlest || connection->lastMoved() < httpConnection::of(idlest)->lastMoved())
            idlest = socket;
    }
    if (pages + 1 < m_limits.maxConnections)
        return true;
    if (!idlest) {
        qCDebug(lcUi).noquote() << "httpServer::openWebSocket()" << pages
                                << "pages open, each owed an answer, the new one refused";
        return false;
    }
    qCDebug(lcUi).noquote() << "httpServer::openWebSocket()" << pages
                            << "pages open, the idlest owed no answer closed for a new one";
    cutOff(idlest);
    return true;
}

QString httpServer::keyOf(QTcpSocket *socket)
{
    QMutexLocker lock(&m_mutex);
    return m_connectionTable.key(socket);
}

bool httpServer::isOwedPage(QTcpSocket *socket, const httpConnection &connection)
{
    if (connection.mode != httpConnection::Mode::WebSocket)
        return false;
    const QString key = keyOf(socket);
    return !key.isEmpty() && owesAnswer(key);
}

bool httpServer::owesAnswer(const QString &htmlType) const
{
    Q_UNUSED(htmlType)
    return false;
}

void httpServer::cutOff(QTcpSocket *socket)
{
    if (httpConnection *connection = httpConnection::of(socket))
        connection->mode = httpConnection::Mode::Closed;
    socket->abort();
}

// The connection waits for room that others hold: a request is told so and
// ends, a page's unfinished frame ends its connection.
void httpServer::refuseUnfinished(QTcpSocket *socket, httpConnection &connection)
{
    const bool request = connection.mode == httpConnection::Mode::Request;
    qCDebug(lcUi).noquote() << "httpServer::refuseUnfinished() no room for more unfinished bytes,"
                            << (request ? m_requestRoom : m_pageRoom).drawn()
                            << "held beyond the allowances";
    connection.dropUnfinished();
    if (request)
        answer(socket, connection, httpReply::status(httpReply::Status::ServiceUnavailable));
    else
        closeConnection(socket, connection);
}

// A request has its header and body deadlines from their start; a frame its
// own from its first byte (set as it begins); output waiting starts its
// deadline anew whenever bytes move either way.
void httpServer::watch(QTcpSocket *socket, httpConnection &connection) const
{
    using Wait = httpConnection::Wait;
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        connection.await(Wait::Nothing, 0);
        return;
    }
    switch (connection.mode) {
    case httpConnection::Mode::Request:
        if (connection.request.headerRead() && connection.awaiting() != Wait::Body)
            connection.await(Wait::Body, m_limits.bodyMs);
        return;
    case httpConnection::Mode::WebSocket:
        // A frame whose bytes are all here waits for the server, not the page.
        if (connection.frames.inFrame() && connection.frames.allRead()) {
            if (connection.frames.takeFrameBegun() || connection.awaiting() != Wait::Frame)
                connection.await(Wait::Frame, m_limits.bodyMs);
            return;
        }
        connection.await(
            socket->bytesToWrite() > 0 ? Wait::Output : Wait::Nothing, m_limits.idleMs);
        return;
    case httpConnection::Mode::Closed:
        connection.await(Wait::Output, m_limits.idleMs);
        return;
    }
}

void httpServer::slotConnected() { }

void httpServer::slotSocketError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error)
}

void httpServer::slotReadyRead()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    httpConnection *connection = httpConnection::of(socket);
    if (!connection)
        return;
    connection->moved(++m_moves);

    switch (connection->mode) {
    case httpConnection::Mode::Request:
        receiveRequest(socket, *connection, readEverything(socket));
        // Handled or refused: nothing of it is needed any more.
        if (connection->request.status() != httpRequestReader::Status::NeedMore)
            connection->request.discard();
        break;
    case httpConnection::Mode::WebSocket:
        // While a slice is due, what came waits in the socket.
        if (!connection->framesScheduled)
            handleFrames(socket, *connection);
        break;
    case httpConnection::Mode::Closed:
        readEverything(socket);
        break;
    }
    settle(socket, *connection);
}

// A page owed an answer is never closed for want of room: its frames may draw
// past the pages' total, which stays whole for the others.
void httpServer::settle(QTcpSocket *socket, httpConnection &connection)
{
    if (!connection.holdUnfinished()
        && !(isOwedPage(socket, connection) && connection.holdUnfinished(true)))
        refuseUnfinished(socket, connection);
    watch(socket, connection);
    if (socket->state() == QAbstractSocket::UnconnectedState && !connection.framesScheduled)
        release(socket, &connection);
}

// The page is forgotten at once; what it sent before it went is still handled,
// under no key, before its place and its room are free.
void httpServer::slotDisconnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    // The page's waits stay under its key: opened again under it, the page
    // gets the answers still owed to it.
    {
        QMutexLocker lock(&m_mutex);
        for (auto entry = m_connectionTable.begin(); entry != m_connectionTable.end(); ++entry) {
            if (entry.value() == socket) {
                m_connectionTable.erase(entry);
                break;
            }
        }
    }
    httpConnection *connection = httpConnection::of(socket);
    if (connection && framesLeft(socket, *connection))
        handleFramesLater(socket, *connection);
    else
        release(socket, connection);
}

void httpServer::release(QTcpSocket *socket, httpConnection *connection)
{
    if (connection) {
        if (connection->released)
            return;
        connection->released = true;
        connection->dropUnfinished();
    }
    socket->deleteLater();
    --m_openConnections;
    m_atCap = m_atCap && m_openConnections >= m_limits.maxConnections;
    // Its descriptor is closed once the disconnection has been handled.
    if (m_acceptRetry.isActive())
        QMetaObject::invokeMethod(this, &httpServer::resumeAccepting, Qt::QueuedConnection);
}

void httpServer::receiveRequest(
    QTcpSocket *socket, httpConnection &connection, const QByteArray &bytes)
{
    const httpRequestReader::Status status = connection.request.feed(bytes);
    if (status == httpRequestReader::Status::NeedMore)
        return;
    if (status == httpRequestReader::Status::Malformed) {
        closeConnection(socket, connection);
        return;
    }
    const httpRequest &request = connection.request.request();
    if (status == httpRequestReader::Status::Complete && isOpening(request)) {
        openWebSocket(socket, connection);
        return;
    }
    const QString onDisk = fileOnDisk(request, status);
    if (!onDisk.isEmpty()) {
        connection.mode = httpConnection::Mode::Closed; // the stream ends the connection
        if (fileStream::start(socket, onDisk, pageCache::contentType(onDisk)))
            return;
        qCDebug(lcUi).noquote() << "httpServer::receiveRequest() file not opened :" << onDisk;
    }
    answer(socket, connection, handleRequest(request, status));
}

QString httpServer::fileOnDisk(const httpRequest &request, httpRequestReader::Status status) const
{
    if (status != httpRequestReader::Status::Complete || request.method != "GET"
        || !isOwnHost(request.header("Host")))
        return {};
    const QString key = m_pagesFolder.fileKey(request.target);
    // Checked again now: a link put in its place since the start must not
    // lead out of the folder.
    return m_pageCache.isOnDisk(key) && m_pagesFolder.holds(key) ? key : QString();
}

// A refused opening gets no reply at all; the connection is closed.
void httpServer::openWebSocket(QTcpSocket *socket, httpConnection &connection)
{
    const httpRequest &request = connection.request.request();
    const QString key = webSocketHandshake::pageKey(request.target);
    const bool foreignOrigin
        = request.hasHeader("Origin") && !isOwnOrigin(request.header("Origin"));
    if (key.isEmpty() || !isOwnHost(request.header("Host")) || foreignOrigin
        || !placeForPage(key)) {
        closeConnection(socket, connection);
        return;
    }
    QByteArray reply;
    {
        QMutexLocker lock(&m_mutex);
        // A page opening again under its key takes the place of the earlier
        // one, and the answers still owed under the key.
        m_connectionTable.insert(key, socket);
        reply = webSocketHandshake::replyHandshake(request);
    }
    connection.mode = httpConnection::Mode::WebSocket;
    socket->setReadBufferSize(pageReadBuffer);
    if (socket->write(reply) != reply.size())
        qCDebug(lcUi).noquote() << "httpServer::openWebSocket() reply not written :"
                                << socket->errorString();
    connection.frames.append(connection.request.rest());
    handleFrames(socket, connection);
}

// A slice of the page's frames, in order. The socket is read only once
// everything taken from it has been read into frames, so a burst waits in the
// socket's bounded buffer; what is left goes on at the next turn of the event
// loop, after the editor and the other pages. A page gone away has its last
// frames handled the same way.
void httpServer::handleFrames(QTcpSocket *socket, httpConnection &connection)
{
    pageInput &input = connection.frames;
    QElapsedTimer turn;
    turn.start();
    const auto turnLeft = [&](int handled) {
        return handled == 0
            || (handled < m_limits.framesPerTurn && !turn.hasExpired(m_limits.turnMs));
    };
    for (int handled = 0; turnLeft(handled) && connection.mode == httpConnection::Mode::WebSocket;
         ++handled) {
        if (input.allRead() && !input.failed())
            input.append(readEverything(socket));
        QString message;
        if (!input.next(message))
            break;
        receiveFrame(message, socket);
    }
    if (connection.mode != httpConnection::Mode::WebSocket)
        return;
    if (framesLeft(socket, connection))
        handleFramesLater(socket, connection);
    else if (input.failed())
        closeConnection(socket, connection);
}

bool httpServer::framesLeft(QTcpSocket *socket, const httpConnection &connection) const
{
    if (connection.mode != httpConnection::Mode::WebSocket)
        return false;
    const pageInput &input = connection.frames;
    return input.hasMore() || (!input.failed() && socket->bytesAvailable() > 0);
}

void httpServer::handleFramesLater(QTcpSocket *socket, httpConnection &connection)
{
    if (connection.framesScheduled)
        return;
    connection.framesScheduled = true;
    // Queued on the connection: the call goes with it when it is deleted.
    QMetaObject::invokeMethod(
        &connection,
        [this, socket, &connection] {
            connection.framesScheduled = false;
            handleFrames(socket, connection);
            settle(socket, connection);
        },
        Qt::QueuedConnection);
}

void httpServer::receiveFrame(const QString &message, QTcpSocket *socket)
{
    // Unlocked: the handlers answer through slotSendHost from within.
    responseWebSocket(message, keyOf(socket));
}

bool httpServer::responseWebSocket(const QString &message, const QString &htmlType)
{
    Q_UNUSED(message)
    Q_UNUSED(htmlType)
    return false;
}

void httpServer::slotSendHost(const QString &message, const QString &htmlType)
{
    if (message.isEmpty() || htmlType.isEmpty())
        return;
    sendToKey(htmlType, webSocketHandshake::frame(message));
}

bool httpServer::sendToKey(const QString &key, const QByteArray &frame)
{
    QTcpSocket *socket = nullptr;
    QTcpSocket *unread = nullptr;
    bool written = false;
    {
        QMutexLocker lock(&m_mutex);
        const auto entry = m_connectionTable.constFind(key);
        if (entry == m_connectionTable.cend())
            return false;
        socket = entry.value();
        if (socket->bytesToWrite() + frame.size() > pageOutputCap)
            unread = socket;
        else
            written = socket->write(frame) == frame.size();
    }
    // Closing calls slotDisconnected, which takes the mutex: only after it is released.
    if (written) {
        if (httpConnection *connection = httpConnection::of(socket))
            watch(socket, *connection);
    }
    if (unread) {
        qCDebug(lcUi).noquote() << "httpServer::sendToKey() page" << key
                                << "reads nothing, connection closed";
        cutOff(unread);
    }
    return written;
}

void httpServer::answer(QTcpSocket *socket, httpConnection &connection, const QByteArray &reply)
{
    if (socket->write(reply) != reply.size())
        qCDebug(lcUi).noquote() << "httpServer::answer() reply not written :"
                                << socket->errorString();
    closeConnection(socket, connection);
}

// Whatever was written still goes out before the connection ends.
void httpServer::closeConnection(QTcpSocket *socket, httpConnection &connection)
{
    connection.mode = httpConnection::Mode::Closed;
    socket->disconnectFromHost();
}

QByteArray httpServer::handleRequest(
    const httpRequest &request, httpRequestReader::Status status) const
{
    // A page of another site cannot name this server in "Host" (a name that
    // resolves to the loopback does not pass), nor write from its origin.
    if (status == httpRequestReader::Status::MethodNotAllowed)
        return httpReply::status(httpReply::Status::MethodNotAllowed);
    if (status == httpRequestReader::Status::Ambiguous)
        return httpReply::status(httpReply::Status::BadRequest);
    if (!isOwnHost(request.header("Host")))
        return httpReply::status(httpReply::Status::Forbidden);
    if (request.method != "GET" && request.hasHeader("Origin")
        && !isOwnOrigin(request.header("Origin")))
        return httpReply::status(httpReply::Status::Forbidden);
    if (status == httpRequestReader::Status::LengthRequired)
        return httpReply::status(httpReply::Status::LengthRequired);
    if (status == httpRequestReader::Status::TooLarge)
        return httpReply::status(httpReply::Status::PayloadTooLarge);
    if (request.method == "GET")
        return replyGet(request.target);
    if (request.method == "POST")
        return replyPost(request);
    return replyDelete(request.target);
}

QByteArray httpServer::replyGet(const QByteArray &target) const
{
    const QString folder = m_pagesFolder.folderToList(target);
    return folder.isEmpty() ? replyFile(m_pagesFolder.fileKey(target)) : replyFolderListing(folder);
}

QByteArray httpServer::replyFile(const QString &key) const
{
    const QByteArray *bytes = m_pageCache.find(key);
    if (!bytes)
        return httpReply::status(httpReply::Status::NotFound);
    return httpReply::ok(pageCache::contentType(key), *bytes);
}

QByteArray httpServer::replyFolderListing(const QString &folder) const
{
    // The files the cache may hold: a link only when it stays inside.
    QJsonArray names;
    const QFileInfoList files
        = QDir(folder).entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &file : files) {
        if (!file.isSymLink() || m_pagesFolder.holds(file.filePath()))
            names.append(file.fileName());
    }
    const QJsonDocument listing(QJsonObject{{QStringLiteral("files"), names}});
    return httpReply::ok("text/plain", listing.toJson(QJsonDocument::Compact));
}

QByteArray httpServer::replyPost(const httpRequest &request) const
{
    const QString path = m_pagesFolder.writablePath(request.target);
    if (path.isEmpty())
        return httpReply::status(httpReply::Status::Forbidden);
    // What the folder holds is read into memory at the next start, up to the
    // cache's limits, and is the disk's: the quota bounds both.
    const QFileInfo replaced(path);
    const qint64 kept = m_pagesFolder.storedBytes() - (replaced.isFile() ? replaced.size() : 0);
    if (kept + request.body.size() > m_limits.pagesQuota) {
        qCDebug(lcUi).noquote() << "httpServer::replyPost() pages folder quota reached :" << path;
        return httpReply::status(httpReply::Status::InsufficientStorage);
    }
    if (!writeFile(path, request.body)) {
        qCDebug(lcUi).noquote() << "httpServer::replyPost() file not written :" << path;
        return httpReply::status(httpReply::Status::InternalServerError);
    }
    return httpReply::status(httpReply::Status::NoContent);
}

QByteArray httpServer::replyDelete(const QByteArray &target) const
{
    const QString path = m_pagesFolder.writablePath(target);
    if (path.isEmpty())
        return httpReply::status(httpReply::Status::Forbidden);
    if (!QFileInfo::exists(path))
        return httpReply::status(httpReply::Status::NotFound);
    if (!removeFile(path)) {
        qCDebug(lcUi).noquote() << "httpServer::replyDelete() file not removed :" << path;
        return httpReply::status(httpReply::Status::InternalServerError);
    }
    return httpReply::status(httpReply::Status::NoContent);
}

bool httpServer::isOwnHost(const QByteArray &host) const
{
    const QByteArray port = QByteArray::number(serverPort());
    return host == "127.0.0.1:" + port || host == "localhost:" + port;
}

bool httpServer::isOwnOrigin(const QByteArray &origin) const
{
    const QByteArray port = QByteArray::number(serverPort());
    return origin == "http://127.0.0.1:" + port || origin == "http://localhost:" + port;
}
