// The page server of the device process under many idle connections: the
// editor is still answered and a new page still served.

#include "hostLinkProcessFixture.h"
#include "pageConnection.h"

#include <QFile>

#include <sys/resource.h>

#include <memory>
#include <vector>

using namespace editorsim;

namespace {

using PageServerProcess = HostLinkProcess;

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
    ASSERT_TRUE(editor.send({native({{"command", "get_view_port"}})}));
    ASSERT_TRUE(waitForNativeReplies(1)) << stderrText();
    const quint16 port = nativeReplies().first().value(QStringLiteral("port")).toUShort();
    ASSERT_NE(port, 0);

    // None of them sends a byte; past the server's cap they are closed at once.
    std::vector<std::unique_ptr<pageclient::pageConnection>> idle;
    for (int i = 0; i < 2000; ++i) {
        idle.push_back(std::make_unique<pageclient::pageConnection>());
        ASSERT_TRUE(idle.back()->connectTo(port)) << i;
    }
    EXPECT_TRUE(idle.back()->waitClosed()) << stderrText();

    // The editor is answered meanwhile.
    const QList<TextMap> replies = repliesTo({});
    EXPECT_TRUE(replies.isEmpty());

    QFile index(programFolder() + QStringLiteral("/html/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray page = index.readAll();
    // A place freed by the first held connections serves a new page; the
    // server may take the new one before it sees the old ones go.
    for (int i = 0; i < 10; ++i)
        idle[i]->close();
    bool served = false;
    for (int attempt = 0; attempt < 20 && !served; ++attempt) {
        pageclient::pageConnection reader;
        ASSERT_TRUE(reader.connectTo(port));
        ASSERT_TRUE(reader.send(pageclient::httpRequestBytes("GET", "/index.html", port)));
        served = reader.waitForReply() && reader.reply().statusCode == 200
            && reader.reply().body == page;
    }
    EXPECT_TRUE(served) << stderrText();
    closeAndWait();
}

} // namespace
