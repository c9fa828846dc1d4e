// The page client's connection over a real loopback socket, against a plain
// QTcpServer that records each read it gets and answers what it is told: what
// the client sends whole, batched or in pieces reaches a server as such, and
// what comes back is read as a reply, a handshake and frames.

#include "pageConnection.h"

#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using namespace pageclient;

namespace {

// Upper bound in milliseconds for every wait in these tests: the client's connect, the server
// accepting it, and each qWaitFor on reads or frames.
constexpr int kWait = 10000;

// Each test starts connected: SetUp listens on loopback, connects the client and waits until the
// accepted socket is in m_peer. Every readyRead on that socket appends what it read as one entry
// of m_reads, so a test sees both the bytes and how they were split into reads.
class PageConnectionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_server.setProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(m_server.listen(QHostAddress::LocalHost));
        // Hooked up before the client connects, so the accepted socket and its reads are captured
        // from the first byte on.
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            m_peer = m_server.nextPendingConnection();
            QObject::connect(
                m_peer, &QTcpSocket::readyRead, m_peer, [this] { m_reads << m_peer->readAll(); });
        });
        ASSERT_TRUE(m_client.connectTo(m_server.serverPort(), kWait));
        // connectTo can return before the server's newConnection handler has run in the event
        // loop, so this waits until m_peer is set.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !m_peer.isNull(); }, kWait));
    }

    QByteArray allRead() const { return m_reads.join(); }
    bool waitForRead(qsizetype bytes)
    {
        // At least, not exactly: true once the reads together hold `bytes` or more, false after
        // kWait.
        return QTest::qWaitFor([&] { return allRead().size() >= bytes; }, kWait);
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_peer;
    QList<QByteArray> m_reads;
    pageConnection m_client;
};

TEST_F(PageConnectionTest, PiecesArriveAsSeparateReadsAndBatchesAsOne)
{
    const QByteArray batch = frameBytes("one") + frameBytes("two");
    ASSERT_TRUE(m_client.send(batch));
    ASSERT_TRUE(waitForRead(batch.size()));
    // Both frames went out in one send, so they must arrive as one read, not one per frame.
    EXPECT_EQ(m_reads, QList<QByteArray>{batch});

    m_reads.clear();
    const QByteArray frame = frameBytes("three");
    ASSERT_TRUE(m_client.sendInPieces(frame, {1, 4}));
    ASSERT_TRUE(waitForRead(frame.size()));
    // The cuts {1, 4} are offsets into the frame: pieces 0..1, 1..4 and 4..end, each reaching the
    // server as its own read.
    EXPECT_EQ(m_reads, (QList<QByteArray>{frame.left(1), frame.mid(1, 3), frame.mid(4)}));

    EXPECT_FALSE(m_client.sendInPieces(frame, {3, 2})) << "cuts out of order are refused";
}

TEST_F(PageConnectionTest, OpensOnTheExactHandshakeAndReadsTheFramesAfterIt)
{
    const pageOpening opening = pageOpening::random("/ws/preset");
    const QByteArray request = opening.requestBytes(m_client.port());
    // The handshake and the first frames come in one write, the rest later.
    QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [&] {
        // Answers only once the server holds exactly the request; the answer ends with two bytes
        // of the "ä" frame, so the client must keep a partial frame until the rest comes.
        if (allRead() == request)
            m_peer->write(opening.expectedReply(m_client.port()) + frameBytes("a")
                + frameBytes("\u00e4").left(2));
    });
    ASSERT_TRUE(m_client.open(opening));
    EXPECT_EQ(allRead(), request);
    ASSERT_TRUE(m_client.waitForFrames(1));
    EXPECT_EQ(m_client.frames(), QStringList{"a"});

    m_peer->write(frameBytes("\u00e4").mid(2) + frameBytes("b"));
    ASSERT_TRUE(m_client.waitForFrames(3));
    // A frame behind them: the split one was read once, nothing came between.
    m_peer->write(frameBytes("c"));
    ASSERT_TRUE(m_client.waitForFrames(4));
    EXPECT_EQ(m_client.frames(), (QStringList{"a", "\u00e4", "b", "c"}));
    EXPECT_EQ(m_client.strayBytes(), 0);
}

TEST_F(PageConnectionTest, AHandshakeThatDiffersByOneByteIsNoOpening)
{
    const pageOpening opening = pageOpening::random("/ws/preset");
    QByteArray wrong = opening.expectedReply(m_client.port());
    // Flips the fifth byte from the end to 'B' if it was 'A', otherwise to 'A', so it always
    // differs from the expected reply.
    wrong[wrong.size() - 5] = wrong.at(wrong.size() - 5) == 'A' ? 'B' : 'A';
    QObject::connect(m_peer, &QTcpSocket::readyRead, m_peer, [&] { m_peer->write(wrong); });
    EXPECT_FALSE(m_client.open(opening));
    EXPECT_TRUE(m_client.handshakeFailed());
    EXPECT_EQ(m_client.received(), wrong);
    EXPECT_TRUE(m_client.frames().isEmpty());
}

TEST_F(PageConnectionTest, WaitsForTheWholeReplyOrTheClose)
{
    ASSERT_TRUE(m_client.send(httpRequestBytes("GET", "/", m_client.port())));
    ASSERT_TRUE(waitForRead(1));
    m_peer->write("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nab");
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_client.received().endsWith("ab"); }, kWait));
    // Content-Length is 4 and only "ab" has come, so the reply stays incomplete until "cd"
    // arrives.
    EXPECT_FALSE(m_client.reply().complete);
    m_peer->write("cd");
    ASSERT_TRUE(m_client.waitForReply());
    EXPECT_EQ(m_client.reply().body, "abcd");
    EXPECT_FALSE(m_client.isClosed());

    m_peer->write("x");
    m_peer->disconnectFromHost();
    ASSERT_TRUE(m_client.waitClosed());
    // Bytes after a complete body are still kept in received.
    EXPECT_TRUE(m_client.received().endsWith("abcdx"));
    EXPECT_FALSE(m_client.send("more"));
}

} // namespace
