#include "closedProxy.h"
#include "session/tcpClient.h"
#include "session/udpReceiver.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The test's own sockets play the device, which is never behind a proxy:
// every one of them sets NoProxy, so none asks for the system's proxies (a
// lookup on a thread of Qt's own, whose hand-over the thread sanitizer
// cannot follow).

// A loopback peer for TcpClient: accepts one connection.
struct LoopbackServer
{
    QTcpServer server;
    std::unique_ptr<QTcpSocket> peer;

    LoopbackServer()
    {
        server.setProxy(QNetworkProxy::NoProxy);
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
    }
    QTcpSocket *accept()
    {
        if (!server.hasPendingConnections() && !server.waitForNewConnection(5000))
            return nullptr;
        peer.reset(server.nextPendingConnection());
        return peer.get();
    }
};

} // namespace

TEST(TcpClient, ConnectsOnceSendsAndReceives)
{
    LoopbackServer server;
    TcpClient client;
    QSignalSpy connected(&client, &TcpClient::signalConnected);
    QSignalSpy received(&client, &TcpClient::signalRx);

    ASSERT_TRUE(client.connectTo(QHostAddress::LocalHost, server.server.serverPort()));
    EXPECT_EQ(connected.count(), 1);
    EXPECT_TRUE(client.connectTo(QHostAddress::LocalHost, server.server.serverPort()));
    QTcpSocket *peer = server.accept();
    ASSERT_NE(peer, nullptr);
    // Another client's connection behind it is the next the server sees: the
    // second connectTo made none.
    TcpClient marker;
    ASSERT_TRUE(marker.connectTo(QHostAddress::LocalHost, server.server.serverPort()));
    const quint16 markerPort = marker.findChild<QTcpSocket *>()->localPort();
    ASSERT_TRUE(server.server.hasPendingConnections() || server.server.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> next(server.server.nextPendingConnection());
    EXPECT_EQ(next->peerPort(), markerPort);
    EXPECT_EQ(connected.count(), 1);

    auto *socket = client.findChild<QTcpSocket *>();
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);

    QSignalSpy peerRead(peer, &QTcpSocket::readyRead);
    ASSERT_TRUE(client.send("\xC0\xC0"));
    ASSERT_TRUE(peerRead.wait(5000));
    EXPECT_EQ(peer->readAll(), QByteArray("\xC0\xC0"));

    peer->write("reply");
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toByteArray(), QByteArray("reply"));
}

// A send goes straight to the socket while nothing waits in Qt's buffer; what
// the kernel does not take at once waits there, and a later send must queue
// behind it rather than overtake it.
TEST(TcpClient, SendsLargerThanTheKernelTakesArriveWholeAndInOrder)
{
    LoopbackServer server;
    TcpClient client;
    ASSERT_TRUE(client.connectTo(QHostAddress::LocalHost, server.server.serverPort()));
    QTcpSocket *peer = server.accept();
    ASSERT_NE(peer, nullptr);

    QByteArray large(16 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 7 / 5);
    const QList<QByteArray> sends{"first", large, "after", large.left(70000), "marker"};
    QByteArray expected;
    for (const QByteArray &bytes : sends) {
        ASSERT_TRUE(client.send(bytes));
        expected += bytes;
    }
    // Both ends share this thread: what Qt buffered leaves as its loop turns.
    QByteArray arrived;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            arrived += peer->readAll();
            return arrived.size() >= expected.size();
        },
        30000));
    EXPECT_TRUE(arrived == expected);
}

TEST(TcpClient, DisconnectWhenNotConnectedDoesNothing)
{
    TcpClient client;
    QSignalSpy disconnected(&client, &TcpClient::signalDisconnected);
    EXPECT_TRUE(client.disconnectFrom());
    EXPECT_FALSE(client.send("x"));
    EXPECT_EQ(disconnected.count(), 0);
}

TEST(TcpClient, SendAfterThePeerClosedFails)
{
    LoopbackServer server;
    TcpClient client;
    QSignalSpy disconnected(&client, &TcpClient::signalDisconnected);
    ASSERT_TRUE(client.connectTo(QHostAddress::LocalHost, server.server.serverPort()));
    QTcpSocket *peer = server.accept();
    ASSERT_NE(peer, nullptr);
    peer->close();
    ASSERT_TRUE(disconnected.wait(5000));
    EXPECT_FALSE(client.send("late"));
}

TEST(TcpClient, BytesAfterDisconnectFromAreNotDelivered)
{
    LoopbackServer server;
    TcpClient client;
    QSignalSpy received(&client, &TcpClient::signalRx);
    ASSERT_TRUE(client.connectTo(QHostAddress::LocalHost, server.server.serverPort()));
    QTcpSocket *peer = server.accept();
    ASSERT_NE(peer, nullptr);
    EXPECT_TRUE(client.disconnectFrom());
    peer->write("after");
    peer->flush();
    // The next link's first bytes come behind them and are all that arrive.
    ASSERT_TRUE(client.connectTo(QHostAddress::LocalHost, server.server.serverPort()));
    QTcpSocket *next = server.accept();
    ASSERT_NE(next, nullptr);
    next->write("marker");
    next->flush();
    ASSERT_TRUE(received.wait(5000));
    ASSERT_EQ(received.count(), 1);
    EXPECT_EQ(received.first().value(0).toByteArray(), "marker");
}

TEST(TcpClient, ConnectToAClosedPortFailsAndReportsTheError)
{
    quint16 port;
    {
        QTcpServer probe;
        probe.setProxy(QNetworkProxy::NoProxy);
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    TcpClient client;
    QSignalSpy errors(&client, &TcpClient::signalError);
    EXPECT_FALSE(client.connectTo(QHostAddress::LocalHost, port));
    EXPECT_GE(errors.count(), 1);
}

TEST(UdpReceiver, PendingDatagramsComeOutWholeInOrderWithTheirSenders)
{
    UdpReceiver receiver;
    ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(receiver.isBound());
    QSignalSpy received(&receiver, &UdpReceiver::signalRx);

    QUdpSocket first;
    QUdpSocket second;
    first.setProxy(QNetworkProxy::NoProxy);
    second.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(first.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(second.bind(QHostAddress::LocalHost, 0));
    // The largest payload a loopback IPv4 datagram carries.
    QByteArray largest(65507, Qt::Uninitialized);
    for (qsizetype i = 0; i < largest.size(); ++i)
        largest[i] = char(i % 251);
    first.writeDatagram("one", QHostAddress::LocalHost, receiver.localPort());
    second.writeDatagram("two", QHostAddress::LocalHost, receiver.localPort());
    ASSERT_EQ(first.writeDatagram(largest, QHostAddress::LocalHost, receiver.localPort()),
        largest.size());
    while (received.count() < 3)
        ASSERT_TRUE(received.wait(5000));

    EXPECT_EQ(received.at(0).at(1).toByteArray(), QByteArray("one"));
    EXPECT_EQ(received.at(0).at(2).toInt(), first.localPort());
    EXPECT_EQ(received.at(1).at(1).toByteArray(), QByteArray("two"));
    EXPECT_EQ(received.at(1).at(2).toInt(), second.localPort());
    EXPECT_EQ(received.at(1).at(0).value<QHostAddress>(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_TRUE(received.at(2).at(1).toByteArray() == largest);
}

TEST(UdpReceiver, PortInUseIsNotShared)
{
    UdpReceiver owner;
    ASSERT_TRUE(owner.bind(QHostAddress::LocalHost, 0));
    UdpReceiver intruder;
    EXPECT_FALSE(intruder.bind(QHostAddress::LocalHost, owner.localPort()));

    QUdpSocket sharing; // Qt's default mode would have let this one in
    sharing.setProxy(QNetworkProxy::NoProxy);
    EXPECT_FALSE(sharing.bind(QHostAddress::LocalHost, owner.localPort()));

    EXPECT_TRUE(owner.close());
    EXPECT_FALSE(owner.isBound());
}

// The meter socket never goes to a proxy: with one, Qt sends even a loopback
// bind there and fails it when the proxy cannot relay UDP or cannot be reached.
TEST(UdpReceiver, BindsAndReceivesWhateverProxyTheApplicationHas)
{
    for (ClosedProxy::Setting setting : {ClosedProxy::SystemConfiguration,
             ClosedProxy::HttpApplicationProxy, ClosedProxy::Socks5ApplicationProxy}) {
        SCOPED_TRACE(ClosedProxy::name(setting));
        ClosedProxy proxy(setting);
        ASSERT_TRUE(proxy.isValid());
        UdpReceiver receiver;
        ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
        QSignalSpy received(&receiver, &UdpReceiver::signalRx);
        QUdpSocket device;
        device.setProxy(QNetworkProxy::NoProxy);
        ASSERT_EQ(device.writeDatagram("meters", QHostAddress::LocalHost, receiver.localPort()), 6);
        ASSERT_TRUE(received.wait(5000));
        EXPECT_EQ(received.at(0).at(1).toByteArray(), QByteArray("meters"));
    }
}
