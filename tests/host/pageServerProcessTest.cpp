// The page server of the device process under many idle connections: the
// editor is still answered and a new page still served.

#include "hostLinkProcessFixture.h"
#include "pageConnection.h"

#include <QFile>
#include <QTest>

#include <sys/resource.h>

#include <memory>
#include <vector>

using namespace editorsim;

namespace {

using connectionList = std::vector<std::unique_ptr<pageclient::pageConnection>>;

class PageServerProcess : public HostLinkProcess
{
protected:
    // The page server's port, asked the editor's way; 0 when none came.
    quint16 viewPort()
    {
        const int before = int(nativeReplies().size());
        EXPECT_TRUE(editor.send({native({{"command", "get_view_port"}})}));
        EXPECT_TRUE(waitForNativeReplies(before + 1)) << stderrText();
        return nativeReplies().value(before).value(QStringLiteral("port")).toUShort();
    }
};

TEST_F(PageServerProcess, TwoThousandIdleConnectionsLeaveTheEditorAndANewPageServed)
{
    // The process gets the common soft limit of 1,024 descriptors, fewer than
    // the connections; the test keeps its own higher one for its side.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_cur < rlim_t(2100)) {
        if (saved.rlim_max < rlim_t(2100))
            GTEST_SKIP() << "the test needs 2,100 descriptors of its own";
        saved.rlim_cur = 2100;
    }
    rlimit lowered = saved;
    lowered.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    start(41290);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    const quint16 port = viewPort();
    ASSERT_NE(port, 0);

    // None of them sends a byte; past the server's cap the one idle longest
    // is closed for each new one.
    connectionList idle;
    for (int i = 0; i < 2000; ++i) {
        idle.push_back(std::make_unique<pageclient::pageConnection>());
        ASSERT_TRUE(idle.back()->connectTo(port)) << i;
    }
    EXPECT_TRUE(idle.front()->waitClosed()) << stderrText();

    // The editor is answered meanwhile.
    const QList<TextMap> replies = repliesTo({});
    EXPECT_TRUE(replies.isEmpty());

    QFile index(programFolder() + QStringLiteral("/html/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    pageclient::pageConnection reader;
    ASSERT_TRUE(reader.connectTo(port));
    ASSERT_TRUE(reader.send(pageclient::httpRequestBytes("GET", "/index.html", port)));
    ASSERT_TRUE(reader.waitForReply()) << stderrText();
    EXPECT_EQ(reader.reply().statusCode, 200);
    EXPECT_EQ(reader.reply().body, index.readAll());
    closeAndWait();
}

// Any local program may open WebSockets and leave them silent; the editor's
// page still opens and is answered.
TEST_F(PageServerProcess, APageOpensWhileTwoHundredIdleWebSocketsAreHeld)
{
    start(41291);
    const quint16 port = viewPort();
    ASSERT_NE(port, 0);

    connectionList idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(std::make_unique<pageclient::pageConnection>());
        ASSERT_TRUE(idle.back()->connectTo(port)) << i;
        ASSERT_TRUE(idle.back()->open(pageclient::pageOpening::random(
            "/ws/idle" + QByteArray::number(i)))) << i << stderrText();
    }
    EXPECT_TRUE(idle.front()->waitClosed());

    pageclient::pageConnection page;
    ASSERT_TRUE(page.connectTo(port));
    ASSERT_TRUE(page.open(pageclient::pageOpening::random("/ws/preset"))) << stderrText();
    ASSERT_TRUE(page.sendFrame(QStringLiteral(R"(<cmd cmd="get_cur_preset"/>)")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return page.frames().join('\n').contains("get_cur_preset_reply"); }, kAnswerWithin))
        << stderrText();
    EXPECT_FALSE(idle.back()->isClosed());
    closeAndWait();
}

} // namespace
