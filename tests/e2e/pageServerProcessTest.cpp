// The page server of the real process under what another local program, or a
// page, can do to it: the open page keeps its place and its room, and the
// editor stays answered while a page's burst of frames drains.

#include "pagesOnlineFixture.h"

#include <memory>
#include <vector>

namespace {

using connectionList = std::vector<std::unique_ptr<pageclient::pageConnection>>;

class PageServerProcess : public PagesOnline
{
protected:
    quint16 pagePort = 0;

    // The process with a page open under `key` that has been answered once.
    void openAnsweredPage(quint16 linkPort, const QByteArray &key)
    {
        startProcess(linkPort);
        openPage(key);
        ASSERT_FALSE(HasFatalFailure());
        pagePort = page.port();
        ASSERT_TRUE(quietBehindMarker(page));
    }

    std::unique_ptr<pageclient::pageConnection> connected() const
    {
        auto connection = std::make_unique<pageclient::pageConnection>();
        EXPECT_TRUE(connection->connectTo(pagePort));
        return connection;
    }

    static int closedCount(const connectionList &connections)
    {
        int closed = 0;
        for (const auto &connection : connections)
            closed += connection->isClosed();
        return closed;
    }
};

TEST_F(PageServerProcess, aQuietPageKeepsItsPlaceWhileAnotherProgramHoldsSilentConnections)
{
    openAnsweredPage(41481, "preset");
    ASSERT_FALSE(HasFatalFailure());
    connectionList silent;
    for (int i = 0; i < 200; ++i)
        silent.push_back(connected());
    // 128 places, the page's among them: each silent one past the rest took
    // the place of the one begun first.
    const int past = 200 - 127;
    EXPECT_TRUE(QTest::qWaitFor([&] { return closedCount(silent) >= past; }, kAnswerWithin));
    for (int i = 0; i < past; ++i)
        EXPECT_TRUE(silent[i]->isClosed()) << i;

    EXPECT_FALSE(page.isClosed());
    EXPECT_TRUE(quietBehindMarker(page));
    EXPECT_EQ(closedCount(silent), past);
    silent.clear();
    closeAndWait();
}

// Nine bodies of 8 MiB held unfinished: eight short of their last byte, the
// ninth sent so far that the requests' room has 8 KiB left, less than the
// page's frame needs beyond its own allowance.
TEST_F(PageServerProcess, aPageFrameFindsRoomWhileSlowBodiesHoldTheirs)
{
    openAnsweredPage(41482, "preset");
    ASSERT_FALSE(HasFatalFailure());
    const qint64 room = 64 * 1024 * 1024;
    const qint64 allowance = 64 * 1024;
    const qint64 bodyLength = 8 * 1024 * 1024;
    const QByteArray head
        = "POST /held.txt HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(pagePort)
        + "\r\nContent-Length: " + QByteArray::number(bodyLength) + "\r\n\r\n";
    const QByteArray almostWhole(bodyLength - 1, 'b');
    const qint64 lastPart
        = room + 9 * allowance - 9 * head.size() - 8 * almostWhole.size() - 8 * 1024;
    ASSERT_GT(lastPart, 0);
    connectionList senders;
    for (int i = 0; i < 9; ++i) {
        senders.push_back(connected());
        ASSERT_TRUE(senders.back()->send(
            head + (i < 8 ? almostWhole : almostWhole.left(lastPart)), kAnswerWithin));
    }
    // Served behind them: the server has read the bodies.
    pageclient::pageConnection marker;
    ASSERT_TRUE(marker.connectTo(pagePort));
    ASSERT_TRUE(marker.send(pageclient::httpRequestBytes("GET", "/", pagePort, std::nullopt)));
    ASSERT_TRUE(marker.waitForReply(kAnswerWithin));

    // In two writes, so that the server holds it unfinished past the page's
    // own allowance.
    const QByteArray large
        = pageclient::frameBytes(QStringLiteral(R"(<cmd cmd="get_edit_mark" pad="%1"/>)")
                                     .arg(QString(100 * 1024, QLatin1Char('p'))));
    const int before = int(page.frames().size());
    ASSERT_TRUE(page.sendInPieces(large, {80 * 1024}));
    ASSERT_TRUE(page.waitForFrames(before + 1, kAnswerWithin)) << stderrText();
    EXPECT_EQ(parsed(page.frames().at(before)).value("cmd").toString(), "get_edit_mark_reply");
    EXPECT_FALSE(page.isClosed());
    for (int i = 0; i < 9; ++i) {
        EXPECT_FALSE(senders[i]->isClosed()) << i;
        EXPECT_TRUE(senders[i]->received().isEmpty()) << i;
    }
    senders.clear();
    closeAndWait();
}

// 5000 library writes in one write of the page, refused at once as no wall
// panel is configured, each answer naming its own write: the editor's request,
// sent once the page's first answer came, is answered before the page's last
// one, and the page gets every answer once, in order.
TEST_F(PageServerProcess, theEditorIsAnsweredWhileAPageBurstDrains)
{
    openAnsweredPage(41483, "area");
    ASSERT_FALSE(HasFatalFailure());
    const int count = 5000;
    QByteArray burst;
    for (int i = 0; i < count; ++i) {
        burst += pageclient::frameBytes(
            QStringLiteral(R"(<cmd cmd="set_pnl_lib" no="0" id="0" guid="%1" led="%2" )"
                           R"(inactive="0" inactive_led="1" inactive_time="5sec" lock="0"/>)")
                .arg(processId)
                .arg(i + 1));
    }
    const int from = int(page.frames().size());
    ASSERT_TRUE(page.send(burst, kAnswerWithin));
    ASSERT_TRUE(page.waitForFrames(from + 1, kAnswerWithin));

    const int before = int(editor.link().messages().size());
    ASSERT_TRUE(editor.send({command(QStringLiteral("get_project_modified"))}));
    ASSERT_TRUE(editor.waitForMessages(before + 1, kAnswerWithin)) << stderrText();
    EXPECT_EQ(editor.link().messages().at(before).value("command"), "get_project_modified_reply");
    EXPECT_LT(int(page.frames().size()), from + count);

    ASSERT_TRUE(page.waitForFrames(from + count, 6 * kAnswerWithin)) << page.frames().size();
    const QStringList replies = page.frames().mid(from);
    for (int i = 0; i < count; ++i) {
        const QJsonObject reply = parsed(replies.at(i));
        ASSERT_EQ(reply.value("cmd").toString(), "set_pnl_lib_reply") << i;
        ASSERT_EQ(reply.value("led").toString(), QString::number(i + 1)) << i;
        ASSERT_EQ(reply.value("result").toString(), "ng") << i;
    }
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

} // namespace
