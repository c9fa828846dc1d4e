/*
 * Drives one client TCP connection by turning the event loop until a condition holds or the time
 * runs out, so a server in the same thread keeps running. Every read is added to m_received. Until
 * the handshake is decided the buffer is compared with the expected reply. Afterwards only new
 * bytes go to the frame decoder and into m_frames. open sends the request and then waits, and
 * waitForHandshake also serves an opening sent by hand. The connection is aborted when the
 * received bytes pass kReceivedCap or a frame passes the decoder's cap.
 */
#include "pageConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkProxy>
#include <QTimer>

namespace pageclient {

pageConnection::pageConnection(QObject *parent)
    : QObject(parent)
{
    // No proxy, so a proxy set for the system or the application cannot stand between the client
    // and the loopback server.
    m_socket.setProxy(QNetworkProxy::NoProxy);
    connect(&m_socket, &QTcpSocket::readyRead, this, &pageConnection::onReadyRead);
    connect(&m_socket, &QTcpSocket::disconnected, this, &pageConnection::onDisconnected);
}

pageConnection::~pageConnection()
{
    // The socket is the first member and goes last: nothing of ours may be
    // called while it aborts.
    m_socket.disconnect(this);
    m_socket.abort();
}

bool pageConnection::connectTo(quint16 port, int ms, const QHostAddress &address)
{
    m_port = port;
    m_socket.connectToHost(address, port);
    // Either outcome ends the wait: a refused connection returns to Unconnected without using up
    // the time.
    waitFor(
        [this] {
            return m_socket.state() == QAbstractSocket::ConnectedState
                || m_socket.state() == QAbstractSocket::UnconnectedState;
        },
        ms);
    return m_socket.state() == QAbstractSocket::ConnectedState;
}

bool pageConnection::writeAndDrain(const QByteArray &bytes, int ms)
{
    if (m_socket.state() != QAbstractSocket::ConnectedState)
        return false;
    // A short write counts as failure; the remaining bytes are not written.
    if (m_socket.write(bytes) != bytes.size())
        return false;
    m_socket.flush();
    // A close while draining ends the wait early, but the result is true only if every byte has
    // left.
    return waitFor([this] { return m_socket.bytesToWrite() == 0 || m_closed; }, ms)
        && m_socket.bytesToWrite() == 0;
}

bool pageConnection::send(const QByteArray &bytes, int ms)
{
    return writeAndDrain(bytes, ms);
}

bool pageConnection::sendInPieces(const QByteArray &bytes, const QList<qsizetype> &cuts, int ms)
{
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        // Cuts must rise strictly and lie inside the bytes; e.g. cuts 3 and 7 on 10 bytes send
        // 0–2, 3–6 and 7–9, while a cut of 0 or 10 is refused.
        if (cut <= from || cut >= bytes.size())
            return false;
        if (!writeAndDrain(bytes.mid(from, cut - from), ms))
            return false;
        // A condition that never holds turns the event loop for the whole gap, so the server reads
        // this piece on its own.
        waitFor([] { return false; }, kPieceGapMs);
        from = cut;
    }
    return writeAndDrain(bytes.mid(from), ms);
}

bool pageConnection::waitForReply(int ms)
{
    // reply() parses the whole buffer again on each check, with the current closed flag.
    return waitFor([this] { return m_closed || reply().complete; }, ms);
}

bool pageConnection::waitClosed(int ms)
{
    return waitFor([this] { return m_closed; }, ms);
}

void pageConnection::close()
{
    m_socket.disconnectFromHost();
}

bool pageConnection::open(const pageOpening &opening, int ms)
{
    if (!send(opening.requestBytes(m_port), ms))
        return false;
    return waitForHandshake(opening.expectedReply(m_port), ms);
}

bool pageConnection::waitForHandshake(const QByteArray &expectedReply, int ms)
{
    m_expectedHandshake = expectedReply;
    // Bytes already received are checked first, since the reply may have come before this call.
    checkHandshake();
    waitFor([this] { return m_handshakeDone || m_handshakeFailed || m_closed; }, ms);
    return m_handshakeDone;
}

bool pageConnection::sendFrame(const QString &message, int ms)
{
    return send(frameBytes(message), ms);
}

bool pageConnection::waitForFrames(int count, int ms)
{
    return waitFor([this, count] { return m_frames.size() >= count; }, ms);
}

bool pageConnection::quietBefore(const QString &marker, const QString &answerMark, int ms)
{
    const qsizetype before = m_frames.size();
    const auto answer = [this, before, &answerMark] {
        for (qsizetype i = before; i < m_frames.size(); ++i) {
            if (m_frames.at(i).contains(answerMark))
                return i;
        }
        return qsizetype(-1);
    };
    // The answer is searched only among frames after the old end, so earlier frames cannot match.
    if (!sendFrame(marker, ms) || !waitFor([&] { return answer() >= 0; }, ms))
        return false;
    const qsizetype at = answer();
    // Only the answer is removed; frames that came ahead of it stay for the test to see.
    m_frames.removeAt(at);
    return at == before;
}

void pageConnection::onReadyRead()
{
    const QByteArray bytes = m_socket.readAll();
    // After an overflow, bytes still read are dropped and nothing more is parsed.
    if (bytes.isEmpty() || m_overflowed)
        return;
    // The check comes before appending, so m_received never holds more than kReceivedCap bytes.
    if (m_received.size() + bytes.size() > kReceivedCap) {
        m_overflowed = true;
        m_socket.abort();
        return;
    }
    m_received += bytes;
    // After the handshake only the new bytes go to the decoder, which keeps a frame split across
    // reads.
    if (m_handshakeDone)
        takeFrames(bytes);
    else
        checkHandshake();
}

void pageConnection::onDisconnected()
{
    // Bytes still buffered are read first, so whatever came with the close is parsed before closed
    // is emitted.
    onReadyRead();
    m_closed = true;
    emit closed();
}

void pageConnection::checkHandshake()
{
    if (m_handshakeDone || m_handshakeFailed || m_expectedHandshake.isEmpty()
        || m_received.size() < m_expectedHandshake.size())
        return;
    // The comparison is byte for byte, so any difference in header order, value or digest fails
    // the handshake for good.
    if (!m_received.startsWith(m_expectedHandshake)) {
        m_handshakeFailed = true;
        return;
    }
    m_handshakeDone = true;
    // Bytes past the expected reply came in the same reads and are decoded as frames.
    takeFrames(m_received.mid(m_expectedHandshake.size()));
}

void pageConnection::takeFrames(const QByteArray &bytes)
{
    QStringList messages;
    // Messages completed before the cap was passed are still recorded and emitted before the
    // socket is aborted.
    const bool fine = m_decoder.feed(bytes, messages);
    for (const QString &message : messages) {
        m_frames << message;
        emit frameArrived(message);
    }
    if (!fine)
        m_socket.abort();
}

bool pageConnection::waitFor(const std::function<bool()> &condition, int ms)
{
    // Like QTest::qWaitFor, without its sleeps: each turn waits for the next
    // event, and the timer is one.
    QDeadlineTimer deadline(ms);
    bool timedOut = false;
    // The timer wakes processEvents when nothing else arrives, so a wait with no events still
    // ends; the deadline covers a timer that fires late.
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &timer, [&timedOut] { timedOut = true; });
    timer.start(ms);
    while (!condition()) {
        if (timedOut || deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Objects scheduled with deleteLater are also deleted during the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

} // namespace pageclient
