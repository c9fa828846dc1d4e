/*
 * Runs the WebSocket endpoint over real TCP connections against the fixture's recordingServer
 * (server, port(), openPage()) and checks both sides of each exchange. A page sends its opening
 * and frames through pageOpening and pageConnection, and its received bytes and decoded frames are
 * compared with what is expected. The server records each frame it takes in server->frames as a
 * (message, key) pair. In these tests the server answers every frame with "re:" plus the message,
 * and slotSendHost pushes text to whichever page holds a key. Because the fixture's server
 * outlives each row, rows clear server->frames before they run.
 */
#include "pagesFixture.h"

#include <QtTest/QTest>

namespace {

using webSocketEndpointTest = pagesFixture;
using pageclient::frameBytes;
using pageclient::pageConnection;
using pageclient::pageOpening;

// Builds the expected server->frames for messages all taken under one key, in order;
// framesUnder("preset", {"a", "b"}) gives [("a", "preset"), ("b", "preset")].
QList<QPair<QString, QString>> framesUnder(const QString &key, const QStringList &messages)
{
    QList<QPair<QString, QString>> frames;
    for (const QString &message : messages)
        frames.append({message, key});
    return frames;
}

// The start of a frame longer than the server takes.
QByteArray overCap()
{
    // One zero byte opens a frame and 1048577 'a' bytes follow with no end byte, so the frame is
    // still unfinished when it passes the server's cap.
    return QByteArray(1, '\0') + QByteArray(1024 * 1024 + 1, 'a');
}

// The page-side list each message should produce, given the server's "re:" answer.
QStringList replies(const QStringList &messages)
{
    QStringList echoed;
    for (const QString &message : messages)
        echoed << QStringLiteral("re:") + message;
    return echoed;
}

// Each row pairs a Key1 with the digest the reply must carry, and Key2 and the key bytes stay
// fixed, so only Key1 changes the challenge.
TEST_F(webSocketEndpointTest, answersTheOpeningWithTheExactHandshake)
{
    const struct
    {
        QByteArray key1;
        QByteArray digest;
    } rows[] = {
        {"4 @1  46546xW%0l 1 5", "OGpLUyd5OkcqQ28sV3hhLQ=="},
        // A key without spaces adds nothing to the challenge.
        {"123456", "XUUtB9aGbiJC7yWHvWvNzQ=="},
        // Only the low 32 bits of the number count.
        {"99999999999 1", "kcCVcGJ0x3x4/Q/tZsA7FA=="},
    };
    const QByteArray p = QByteArray::number(port());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.key1.toStdString());
        pageOpening opening;
        opening.key1 = row.key1;
        opening.key2 = QByteArray("12998 5 Y3 1  .P00");
        opening.key3 = "^n:ds[4U";
        // The whole reply is the status line, the headers, a blank line, the digest, CRLF, and
        // then the two bytes 00 FF.
        const QByteArray expected = "HTTP/1.1 101 Web Socket Protocol Handshake\r\n"
                                    "Upgrade: WebSocket\r\nConnection: Upgrade\r\n"
                                    "WebSocket-Origin: http://127.0.0.1:"
            + p + "\r\nWebSocket-Location: ws://127.0.0.1:" + p + "/ws/preset\r\n\r\n" + row.digest
            + "\r\n" + QByteArray("\x00\xff", 2);
        // This checks the client helper against the literal bytes before the server is compared
        // with the helper, so a fault in expectedReply can't hide a server fault.
        EXPECT_EQ(opening.expectedReply(port()), expected);

        // Each row uses a new connection, which must still be open after a correct handshake.
        pageConnection page;
        ASSERT_TRUE(page.connectTo(port()));
        EXPECT_TRUE(page.open(opening));
        EXPECT_EQ(page.received(), expected);
        EXPECT_FALSE(page.isClosed());
    }
}

// The cuts fall 8 and 3 bytes before the end, so the headers arrive first and the trailing key
// bytes follow in pieces of 5 and 3. The server has to wait for all of them and answer only once.
TEST_F(webSocketEndpointTest, answersOnceWhenTheKeyBytesComeInALaterRead)
{
    const pageOpening opening = pageOpening::random("/ws/preset");
    const QByteArray bytes = opening.requestBytes(port());
    pageConnection page;
    ASSERT_TRUE(page.connectTo(port()));
    ASSERT_TRUE(page.sendInPieces(bytes, {bytes.size() - 8, bytes.size() - 3}));
    EXPECT_TRUE(page.waitForHandshake(opening.expectedReply(port())));
    // A second answer would come before the marker's.
    EXPECT_TRUE(page.quietBefore("marker", "re:marker"));
    // Exactly one reply followed by the marker's answer shows that the server neither answered
    // early nor answered twice.
    EXPECT_EQ(page.received(), opening.expectedReply(port()) + frameBytes("re:marker"));
}

// Only the last path segment names the page, and its query stays part of the key.
TEST_F(webSocketEndpointTest, registersThePageUnderTheLastSegmentOfItsTarget)
{
    const struct
    {
        QByteArray target;
        QString key;
    } rows[] = {
        {"/ws/preset", "preset"},
        {"/preset", "preset"},
        {"/ws/preset?x=1", "preset?x=1"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.target.toStdString());
        server->frames.clear();
        const auto page = openPage(row.target);
        ASSERT_TRUE(page->sendFrame("hello"));
        ASSERT_TRUE(page->waitForFrames(1));
        EXPECT_EQ(server->frames, framesUnder(row.key, {"hello"}));

        // A push under the derived key must reach this page, after the answer to its own frame.
        server->slotSendHost("pushed", row.key);
        ASSERT_TRUE(page->waitForFrames(2));
        EXPECT_EQ(page->frames(), QStringList({"re:hello", "pushed"}));
    }
}

// The page registered first has to survive every refused opening that follows.
TEST_F(webSocketEndpointTest, refusesAnOpeningSilentlyAndKeepsTheRegisteredPage)
{
    const auto registered = openPage("/ws/preset");
    const struct
    {
        const char *name;
        QByteArray target;
        std::optional<QByteArray> host;
        std::optional<QByteArray> origin;
    } rows[] = {
        {"empty key", "/ws/", pageclient::kDefaultHost, pageclient::kDefaultOrigin},
        {"foreign origin", "/ws/preset", pageclient::kDefaultHost, "http://evil.example"},
        {"origin on another port", "/ws/preset", pageclient::kDefaultHost, "http://127.0.0.1:1"},
        {"foreign host", "/ws/preset", "evil.example:{port}", pageclient::kDefaultOrigin},
        {"no host", "/ws/preset", std::nullopt, pageclient::kDefaultOrigin},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pageOpening opening = pageOpening::random(row.target);
        // A std::nullopt host or origin leaves that header out of the request.
        opening.host = row.host;
        opening.origin = row.origin;
        pageConnection page;
        ASSERT_TRUE(page.connectTo(port()));
        page.send(opening.requestBytes(port()));
        EXPECT_TRUE(page.waitClosed());
        // The refusal is silent: the connection closes without any reply bytes.
        EXPECT_EQ(page.received(), QByteArray());
    }
    server->slotSendHost("still here", "preset");
    ASSERT_TRUE(registered->waitForFrames(1));
    EXPECT_EQ(registered->frames(), QStringList{"still here"});
}

TEST_F(webSocketEndpointTest, opensWithoutOriginAndTakesFramesSentWithTheOpening)
{
    pageOpening opening = pageOpening::random("/ws/gpi");
    opening.origin = std::nullopt;
    pageConnection page;
    ASSERT_TRUE(page.connectTo(port()));
    // The frame travels in the same write as the opening, so the bytes after the key must reach
    // the frame reader and not be dropped.
    ASSERT_TRUE(page.send(opening.requestBytes(port()) + frameBytes("first")));
    EXPECT_TRUE(page.waitForHandshake(opening.expectedReply(port())));
    ASSERT_TRUE(page.waitForFrames(1));
    EXPECT_EQ(page.frames(), QStringList{"re:first"});
    EXPECT_EQ(server->frames, framesUnder("gpi", {"first"}));
}

// "/other/preset" ends in the same segment, so the later page takes the key "preset" from the
// earlier one.
TEST_F(webSocketEndpointTest, aLaterOpeningUnderTheSameKeyTakesItsPlace)
{
    const auto earlier = openPage("/ws/preset");
    const auto later = openPage("/other/preset");

    server->slotSendHost("to the page", "preset");
    ASSERT_TRUE(later->waitForFrames(1));

    // The earlier page still talks, under no key, and nothing reaches it.
    ASSERT_TRUE(earlier->sendFrame("from earlier"));
    // Waiting until the earlier frame is recorded fixes the order of the two entries in
    // server->frames.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server->frames.isEmpty(); }, 10000));
    ASSERT_TRUE(later->sendFrame("from later"));
    ASSERT_TRUE(later->waitForFrames(2));
    // The earlier page's frame is still taken, but it is recorded under the empty key.
    EXPECT_EQ(
        server->frames, framesUnder("", {"from earlier"}) + framesUnder("preset", {"from later"}));

    // The earlier connection ending (the server closes it for a frame over
    // the cap) leaves the later one registered.
    earlier->send(overCap());
    ASSERT_TRUE(earlier->waitClosed());
    // The close is the last thing on the earlier connection: whatever the
    // server sent it before came ahead of it.
    EXPECT_TRUE(earlier->frames().isEmpty());
    server->slotSendHost("again", "preset");
    ASSERT_TRUE(later->waitForFrames(3));
    EXPECT_EQ(later->frames(), QStringList({"to the page", "re:from later", "again"}));
}

// Each row feeds the server one byte stream cut where its reads end, and every complete frame must
// be taken once, in order.
TEST_F(webSocketEndpointTest, dispatchesEveryCompleteFrameOfTheStreamOnce)
{
    const struct
    {
        const char *name;
        QList<QByteArray> reads;
        QStringList messages;
    } rows[] = {
        {"one frame over three reads", {QByteArray("\x00sp", 3), "li", "t\xff"}, {"split"}},
        {"two frames in one read", {QByteArray("\x00one\xff\x00two\xff", 10)}, {"one", "two"}},
        {"a frame and the start of the next", {QByteArray("\x00one\xff\x00tw", 8), "o\xff"},
            {"one", "two"}},
        {"a new start drops the unfinished frame",
            {QByteArray("\x00lost", 5), QByteArray("\x00kept\xff", 6)}, {"kept"}},
        {"bytes outside a frame are skipped", {QByteArray("xy\x00ok\xff", 6)}, {"ok"}},
        {"the old closing frame does nothing",
            {QByteArray("\xff\x00", 2),
                QByteArray("\x00"
                           "after\xff",
                    7)},
            {"after"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        server->frames.clear();
        const auto page = openPage("/ws/preset");
        QByteArray stream;
        QList<qsizetype> cuts;
        // The cuts are the running totals of the read sizes. For reads of 3, 2 and 2 bytes they
        // are {3, 5, 7}, and the last is dropped because the final piece runs to the end of the
        // stream.
        for (const QByteArray &read : row.reads) {
            stream += read;
            cuts << stream.size();
        }
        cuts.removeLast();
        ASSERT_TRUE(page->sendInPieces(stream, cuts));
        ASSERT_TRUE(page->waitForFrames(int(row.messages.size())));
        EXPECT_EQ(server->frames, framesUnder("preset", row.messages));
        // The marker's answer arriving with nothing ahead of it shows that no extra frame was
        // dispatched.
        EXPECT_TRUE(page->quietBefore("marker", "re:marker"));
        EXPECT_EQ(page->frames(), replies(row.messages));
    }
}

// The largest count of frames the server handled between two passes of the
// event loop: a call that posts itself again each time it runs comes once a
// pass.
class passSampler : public QObject
{
public:
    // m_server is held by reference, so the server must outlive the sampler. The first sample runs
    // at construction to set the baseline.
    explicit passSampler(const recordingServer &server)
        : m_server(server)
    {
        sample();
    }
    qsizetype largest() const { return m_largest; }

private:
    // Each run compares the frame count with the count at the previous run and then posts itself
    // again, so it runs once per pass. A count that goes from 100 to 164 raises m_largest to at
    // least 64.
    void sample()
    {
        m_largest = qMax(m_largest, m_server.frames.size() - m_last);
        m_last = m_server.frames.size();
        QMetaObject::invokeMethod(
            this, [this] { sample(); }, Qt::QueuedConnection);
    }

    const recordingServer &m_server;
    qsizetype m_last = 0;
    qsizetype m_largest = 0;
};

// A page's burst is handled a slice at a time: another page's frame sent
// behind it is answered before the burst's last frame, and every frame of the
// burst, and of a second burst sent while the first still waits, is handled
// once and in order.
TEST_F(webSocketEndpointTest, aBurstOfFramesLetsAnotherPageInAndKeepsItsOrder)
{
    // The sampler is built before the pages so that it sees every pass of the burst.
    const passSampler passes(*server);
    const auto busy = openPage("/ws/busy");
    const auto other = openPage("/ws/other");
    // There are two bursts of 5000 frames, 10000 in all, both sent by the busy page before
    // anything is answered.
    const int count = 5000;
    QStringList bursts[2];
    QByteArray bytes[2];
    for (int b = 0; b < 2; ++b) {
        for (int i = 0; i < count; ++i) {
            bursts[b] << QStringLiteral("burst %1 frame %2").arg(b).arg(i);
            bytes[b] += frameBytes(bursts[b].last());
        }
    }
    ASSERT_TRUE(busy->send(bytes[0]));
    ASSERT_TRUE(busy->send(bytes[1]));
    // Fewer than one burst handled at this point shows that the bursts are still pending when the
    // other page's frame goes out.
    ASSERT_LT(server->frames.size(), count);
    ASSERT_TRUE(other->sendFrame("between"));
    ASSERT_TRUE(other->waitForFrames(1));
    // The other page got its answer while the busy page still lacked some of its replies, so it
    // really was let in mid-burst.
    EXPECT_LT(busy->frames().size(), 2 * count);

    ASSERT_TRUE(busy->waitForFrames(2 * count, 60000));
    // A slice of the burst's page in a pass, another begun by its socket, and
    // the other page's frame.
    EXPECT_LE(passes.largest(), 2 * pageServerLimits().framesPerTurn + 1);
    EXPECT_TRUE(busy->quietBefore("marker", "re:marker"));
    EXPECT_EQ(busy->frames(), replies(bursts[0] + bursts[1]));
    EXPECT_EQ(other->frames(), QStringList{"re:between"});
    // removeAll both checks that "between" was taken exactly once and removes it, so the rest must
    // be the busy page's frames in order.
    EXPECT_EQ(server->frames.removeAll(QPair<QString, QString>("between", "other")), 1);
    EXPECT_EQ(server->frames, framesUnder("busy", bursts[0] + bursts[1] + QStringList{"marker"}));
}

TEST_F(webSocketEndpointTest, takesNoFrameBeforeAnOpening)
{
    pageConnection page;
    ASSERT_TRUE(page.connectTo(port()));
    // A frame sent before any opening must close the connection with no reply and no record.
    page.send(frameBytes("too early"));
    EXPECT_TRUE(page.waitClosed());
    EXPECT_EQ(page.received(), QByteArray());
    EXPECT_TRUE(server->frames.isEmpty());
}

TEST_F(webSocketEndpointTest, carriesNonAsciiTextBothWays)
{
    // The text mixes two-, three- and four-byte UTF-8 characters.
    const QString message = QString::fromUtf8("Grüße – 日本語 – 🎵");
    const auto page = openPage("/ws/preset");
    ASSERT_TRUE(page->sendFrame(message));
    ASSERT_TRUE(page->waitForFrames(1));
    EXPECT_EQ(server->frames, framesUnder("preset", {message}));
    EXPECT_EQ(page->frames(), QStringList{"re:" + message});
}

TEST_F(webSocketEndpointTest, sendsOnlyToThePageOfTheKey)
{
    const auto preset = openPage("/ws/preset");
    const auto gpi = openPage("/ws/gpi");
    // The page for gpi must see only "for gpi": neither the unknown key, the empty message nor the
    // empty key adds a frame to it.
    server->slotSendHost("for nobody", "area");
    server->slotSendHost("", "gpi");
    server->slotSendHost("no key", "");
    server->slotSendHost("for gpi", "gpi");
    ASSERT_TRUE(gpi->waitForFrames(1));
    EXPECT_TRUE(gpi->quietBefore("marker", "re:marker"));
    EXPECT_EQ(gpi->frames(), QStringList{"for gpi"});
    EXPECT_TRUE(preset->frames().isEmpty());
}

TEST_F(webSocketEndpointTest, closesAPageOverTheFrameCap)
{
    // A frame past the cap closes the page and is never recorded.
    const auto page = openPage("/ws/preset");
    page->send(overCap());
    EXPECT_TRUE(page->waitClosed());
    EXPECT_TRUE(server->frames.isEmpty());
}

TEST_F(webSocketEndpointTest, closesAPageThatLetsItsOutputPileUp)
{
    const auto page = openPage("/ws/preset");
    // Nothing leaves before the event loop turns, so the output piles up.
    const QString megabyte(1024 * 1024, QLatin1Char('x'));
    // Nine 1 MiB pushes are queued before the loop turns. The server drops the page once its
    // output piles up, so fewer than eight of them arrive.
    for (int i = 0; i < 9; ++i)
        server->slotSendHost(megabyte, "preset");
    EXPECT_TRUE(page->waitClosed());
    EXPECT_LT(page->frames().size(), 8);
    // Its key is gone with it.
    const qsizetype received = page->frames().size();
    server->slotSendHost("after", "preset");
    EXPECT_EQ(page->frames().size(), received);
}

TEST_F(webSocketEndpointTest, endsEveryConnectionWhenDestroyed)
{
    // Four kinds of connection are covered: a fully opened page, a half-sent request, a bare
    // accepted connection, and a later page.
    const auto opened = openPage("/ws/preset");
    pageConnection halfway;
    ASSERT_TRUE(halfway.connectTo(port()));
    ASSERT_TRUE(halfway.send("GET /index.html HTTP/1.1\r\n"));
    pageConnection accepted;
    ASSERT_TRUE(accepted.connectTo(port()));
    // Connections are taken in the order they came: once a page opened
    // behind them is answered, the server holds both, and half a request got
    // nothing.
    const auto marker = openPage("/ws/marker");
    EXPECT_TRUE(halfway.received().isEmpty());

    // Destroying the server must close every connection it holds, whatever stage that connection
    // reached.
    server.reset();
    EXPECT_TRUE(opened->waitClosed());
    EXPECT_TRUE(marker->waitClosed());
    EXPECT_TRUE(halfway.waitClosed());
    EXPECT_TRUE(accepted.waitClosed());
}

} // namespace
