#include "pagesFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTest>

#include <sys/resource.h>
#include <unistd.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using connectionList = std::vector<std::unique_ptr<pageclient::pageConnection>>;

// The same pages served by a server with limits of the test's choosing.
class pageServerLimitsTest : public pagesFixture
{
protected:
    void restart(const pageServerLimits &limits)
    {
        server = std::make_unique<recordingServer>(
            nullptr, rootPath("html"), pageCacheLimits{}, limits);
        ASSERT_NE(port(), 0);
    }
    static pageServerLimits shortDeadlines()
    {
        pageServerLimits limits;
        limits.headerMs = 100;
        limits.bodyMs = 100;
        limits.idleMs = 100;
        return limits;
    }
    // The pages kept their place: each still has its frame answered.
    static void expectStillServed(const connectionList &pages, std::initializer_list<int> kept)
    {
        for (const int index : kept) {
            SCOPED_TRACE(index);
            pageclient::pageConnection &page = *pages[index];
            const int before = int(page.frames().size());
            ASSERT_TRUE(page.sendFrame("still"));
            EXPECT_TRUE(page.waitForFrames(before + 1));
            EXPECT_FALSE(page.isClosed());
        }
    }
    std::unique_ptr<pageclient::pageConnection> connected() const
    {
        auto page = std::make_unique<pageclient::pageConnection>();
        EXPECT_TRUE(page->connectTo(port()));
        return page;
    }
    // Whether the request gets the reply, tried again while the server has
    // not yet seen the connections go that free room for it.
    bool answeredOnceRoomIsFreed(const QByteArray &bytes, const QByteArray &reply) const
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (exchange(bytes).received == reply)
                return true;
        }
        return false;
    }
};

TEST_F(pageServerLimitsTest, anUnfinishedRequestOrFrameIsDroppedAtItsDeadline)
{
    restart(shortDeadlines());
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(port()) + "\r\n";
    const pageclient::pageOpening opening = pageclient::pageOpening::random("/ws/slow");
    const QByteArray openingBytes = opening.requestBytes(port());
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool opened; // the opening is completed first, then the bytes follow as frames
    } rows[] = {
        {"nothing sent", "", false},
        {"a request line alone", "GET /index.html HTTP/1.1\r\n", false},
        {"a header without its blank line", "GET /index.html HTTP/1.1\r\n" + host, false},
        {"a body short of its length",
            "POST /slow.txt HTTP/1.1\r\n" + host + "Content-Length: 10\r\n\r\nabc", false},
        {"an opening without its key bytes", openingBytes.chopped(8), false},
        {"a frame begun and not ended", QByteArray("\x00unfinished", 11), true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        pageclient::pageConnection page;
        ASSERT_TRUE(page.connectTo(port()));
        if (row.opened) {
            ASSERT_TRUE(page.open(opening));
        }
        if (!row.bytes.isEmpty()) {
            ASSERT_TRUE(page.send(row.bytes));
        }
        EXPECT_TRUE(page.waitClosed());
        EXPECT_EQ(page.received(), row.opened ? opening.expectedReply(port()) : QByteArray());
    }
    EXPECT_FALSE(QFileInfo::exists(rootPath("html/slow.txt")));
    EXPECT_TRUE(server->frames.isEmpty());
}

// The deadlines are those of something unfinished: a page at rest, its
// answers read, stays open past all of them.
TEST_F(pageServerLimitsTest, anOpenPageThatReadsItsAnswersStaysPastEveryDeadline)
{
    restart(shortDeadlines());
    const auto page = openPage("/ws/resting");
    ASSERT_TRUE(page->sendFrame("first"));
    ASSERT_TRUE(page->waitForFrames(1));
    // Opened after the page and silent, it is closed after the page's
    // deadlines would have passed.
    EXPECT_TRUE(connected()->waitClosed());
    EXPECT_FALSE(page->isClosed());
    ASSERT_TRUE(page->sendFrame("second"));
    ASSERT_TRUE(page->waitForFrames(2));
    EXPECT_EQ(page->frames(), QStringList({"re:first", "re:second"}));
}

// Any local program may hold connections without a word: at the cap the one
// begun first of those that have not finished a request makes room, however
// lately it moved, and an open page keeps its place however quiet it is.
TEST_F(pageServerLimitsTest, atTheCapTheUnfinishedRequestBegunFirstMakesRoomNeverAPage)
{
    pageServerLimits limits;
    limits.maxConnections = 4;
    limits.headerMs = 120000; // the held connections outlast the test
    restart(limits);
    const auto page = openPage("/ws/quiet");
    ASSERT_TRUE(page->sendFrame("hello"));
    ASSERT_TRUE(page->waitForFrames(1));
    connectionList silent;
    for (int i = 1; i < limits.maxConnections; ++i)
        silent.push_back(connected());
    // The first one moves last: still the one begun first.
    ASSERT_TRUE(silent[0]->send("GET /alpha.txt HTTP/1.1\r\n"));
    silent.push_back(connected());
    EXPECT_TRUE(silent[0]->waitClosed());

    for (int i = 0; i < 10; ++i)
        silent.push_back(connected());
    EXPECT_EQ(exchange(request("GET", "/alpha.txt")).received, okReply("text/plain", "a"));
    EXPECT_FALSE(page->isClosed());
    ASSERT_TRUE(page->sendFrame("again"));
    ASSERT_TRUE(page->waitForFrames(2));
    EXPECT_EQ(page->frames(), QStringList({"re:hello", "re:again"}));

    // A page always gets in, however many wait in silence.
    const auto another = openPage("/ws/preset");
    ASSERT_TRUE(another->sendFrame("in"));
    ASSERT_TRUE(another->waitForFrames(1));
    EXPECT_EQ(another->frames(), QStringList({"re:in"}));
    EXPECT_FALSE(page->isClosed());
}

// Pages take all places but one: the page taking the last one closes the page
// on which nothing moved longest, and the place left lets a request in.
TEST_F(pageServerLimitsTest, pagesLeaveOnePlaceForANewcomer)
{
    pageServerLimits limits;
    limits.maxConnections = 3;
    restart(limits);
    connectionList pages;
    pages.push_back(openPage("/ws/first"));
    pages.push_back(openPage("/ws/second"));
    // The first one moves again: the second is now idle longest.
    ASSERT_TRUE(pages[0]->sendFrame("again"));
    ASSERT_TRUE(pages[0]->waitForFrames(1));
    pages.push_back(openPage("/ws/third"));
    EXPECT_TRUE(pages[1]->waitClosed());

    EXPECT_EQ(exchange(request("GET", "/alpha.txt")).received, okReply("text/plain", "a"));
    expectStillServed(pages, {0, 2});
}

// A page owed an answer keeps its place however quiet it is: the page taking
// the last place closes the page idle longest among those owed nothing, and
// when every page is owed one the new page is refused without a reply, the
// place left free for a request. A page opening again under an owed key takes
// the place of its earlier connection, which is owed nothing any more.
TEST_F(pageServerLimitsTest, aPageOwedAnAnswerNeverGivesUpItsPlace)
{
    pageServerLimits limits;
    limits.maxConnections = 3;
    restart(limits);
    connectionList pages;
    pages.push_back(openPage("/ws/waiting"));
    pages.push_back(openPage("/ws/other"));
    server->owed.insert("waiting");
    pages.push_back(openPage("/ws/third"));
    EXPECT_TRUE(pages[1]->waitClosed());

    server->owed.insert("third");
    pageclient::pageConnection refused;
    ASSERT_TRUE(refused.connectTo(port()));
    ASSERT_TRUE(refused.send(pageclient::pageOpening::random("/ws/late").requestBytes(port())));
    EXPECT_TRUE(refused.waitClosed());
    EXPECT_TRUE(refused.received().isEmpty());
    EXPECT_EQ(exchange(request("GET", "/alpha.txt")).received, okReply("text/plain", "a"));
    expectStillServed(pages, {0, 2});

    const auto again = openPage("/ws/waiting");
    EXPECT_TRUE(pages[0]->waitClosed());
    ASSERT_TRUE(again->sendFrame("back"));
    ASSERT_TRUE(again->waitForFrames(1));
    EXPECT_EQ(again->frames(), QStringList({"re:back"}));
    EXPECT_FALSE(pages[2]->isClosed());
}

// Request bodies still arriving are bounded for all connections together:
// past the total a request is answered 503, while what fits in a connection's
// own allowance still passes. Pages have room of their own, which the bodies
// cannot take. The bodies' room comes back when the held connections go.
TEST_F(pageServerLimitsTest, unfinishedBodiesTogetherHoldNoMoreThanTheTotal)
{
    pageServerLimits limits;
    limits.unfinishedAllowance = 4 * 1024;
    limits.unfinishedTotal = 128 * 1024;
    limits.bodyMs = 120000; // the held bodies outlast the test
    restart(limits);
    const QByteArray head = "POST /held.txt HTTP/1.1\r\nHost: 127.0.0.1:"
        + QByteArray::number(port()) + "\r\nContent-Length: 8388608\r\n\r\n";
    const QByteArray part(32 * 1024, 'b');
    // Each holds about 28 KiB beyond its allowance: four fit in the total.
    const int fitting = int(limits.unfinishedTotal / (head.size() + part.size() - 4 * 1024));
    ASSERT_EQ(fitting, 4);
    const QByteArray unavailable(
        "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    connectionList senders;
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        senders.push_back(connected());
        ASSERT_TRUE(senders.back()->send(head + part));
        // Served behind it: the server has read the body begun before.
        ASSERT_EQ(exchange(request("GET", "/alpha.txt")).received, okReply("text/plain", "a"));
        if (i < fitting) {
            EXPECT_TRUE(senders.back()->received().isEmpty());
        } else {
            EXPECT_TRUE(senders.back()->waitForReply());
            EXPECT_EQ(senders.back()->received(), unavailable);
        }
    }

    // A page's frame far past the allowance still finds room.
    const auto page = openPage("/ws/preset");
    const QString large(100 * 1024, QLatin1Char('p'));
    ASSERT_TRUE(page->sendFrame(large));
    ASSERT_TRUE(page->waitForFrames(1));
    EXPECT_EQ(page->frames(), QStringList({"re:" + large}));

    senders.clear();
    const QByteArray body(64 * 1024, 'w');
    EXPECT_TRUE(answeredOnceRoomIsFreed(request("POST", "/written.txt", body), kNoContent));
    EXPECT_EQ(read("html/written.txt"), body);
    EXPECT_FALSE(QFileInfo::exists(rootPath("html/held.txt")));
}

// Pages' frames still arriving are bounded for all pages together: past the
// total, a page whose unfinished frame finds no room is closed, while the
// requests' room stays whole.
TEST_F(pageServerLimitsTest, unfinishedFramesTogetherHoldNoMoreThanThePagesTotal)
{
    pageServerLimits limits;
    limits.unfinishedAllowance = 4 * 1024;
    limits.pageFramesTotal = 128 * 1024;
    limits.bodyMs = 120000; // the held frames outlast the test
    restart(limits);
    const QByteArray part = QByteArray(1, '\0') + QByteArray(32 * 1024, 'f');
    // Each holds about 28 KiB beyond its allowance: four fit in the total.
    const int fitting = int(limits.pageFramesTotal / (part.size() - 4 * 1024));
    ASSERT_EQ(fitting, 4);
    connectionList pages;
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        pages.push_back(openPage("/ws/page" + QByteArray::number(i)));
        ASSERT_TRUE(pages.back()->send(part));
        // Served behind it: the server has read the frame begun before.
        ASSERT_EQ(exchange(request("GET", "/alpha.txt")).received, okReply("text/plain", "a"));
        if (i < fitting)
            EXPECT_FALSE(pages.back()->isClosed());
        else
            EXPECT_TRUE(pages.back()->waitClosed());
    }
    const QByteArray body(64 * 1024, 'w');
    EXPECT_EQ(exchange(request("POST", "/written.txt", body)).received, kNoContent);
    EXPECT_EQ(read("html/written.txt"), body);
    EXPECT_TRUE(server->frames.isEmpty());
}

// Pages owed nothing hold nearly all the pages' room with unfinished frames.
// A frame of 100 KiB is held unfinished well past the room left, since the
// page's socket is read 64 KiB at a time: the page owed an answer gets it
// handled all the same, while a page owed nothing sending it is closed.
TEST_F(pageServerLimitsTest, aPageOwedAnAnswerHasRoomForItsFramesWhenOthersHoldItAll)
{
    pageServerLimits limits;
    limits.unfinishedAllowance = 4 * 1024;
    limits.pageFramesTotal = 128 * 1024;
    limits.bodyMs = 120000; // the held frames outlast the test
    restart(limits);
    const auto waiting = openPage("/ws/waiting");
    server->owed.insert("waiting");
    const QByteArray part = QByteArray(1, '\0') + QByteArray(32 * 1024, 'f');
    connectionList holders;
    for (int i = 0; i < 4; ++i) {
        holders.push_back(openPage("/ws/holder" + QByteArray::number(i)));
        ASSERT_TRUE(holders.back()->send(part));
        // Served behind it: the server has read the frame begun before.
        ASSERT_EQ(exchange(request("GET", "/alpha.txt")).received, okReply("text/plain", "a"));
    }

    const QString large(100 * 1024, QLatin1Char('w'));
    ASSERT_TRUE(waiting->send(pageclient::frameBytes(large)));
    ASSERT_TRUE(waiting->waitForFrames(1));
    EXPECT_EQ(waiting->frames(), QStringList({"re:" + large}));
    EXPECT_FALSE(waiting->isClosed());

    const auto other = openPage("/ws/other");
    ASSERT_TRUE(other->send(pageclient::frameBytes(large)));
    EXPECT_TRUE(other->waitClosed());
    for (const auto &holder : holders)
        EXPECT_FALSE(holder->isClosed());
    ASSERT_EQ(server->frames.size(), 1);
    EXPECT_EQ(server->frames.first().second, "waiting");
}

// What a page sent before it closed is handled, in order, and then nothing of
// it is left: its place is free again. (The server answers nothing, so the
// closed page never refuses an answer and the connection ends by its close.)
TEST_F(pageServerLimitsTest, aPageClosedMidBurstHasItsFramesHandledThenLetsGoOfItsPlace)
{
    pageServerLimits limits;
    limits.maxConnections = 2;
    limits.headerMs = 120000; // the silent connection outlasts the test
    restart(limits);
    server->answering = false;
    QStringList burst;
    QByteArray bytes;
    for (int i = 0; i < 5000; ++i) {
        burst << QStringLiteral("frame %1").arg(i);
        bytes += pageclient::frameBytes(burst.last());
    }
    {
        const auto page = openPage("/ws/busy");
        ASSERT_TRUE(page->send(bytes));
        page->close();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->frames.size() >= burst.size(); }, 60000));
    QStringList handled;
    bool keyGone = false;
    for (const auto &[message, key] : std::as_const(server->frames)) {
        handled << message;
        // Once the close was seen the rest comes under no key.
        keyGone = keyGone || key.isEmpty();
        EXPECT_EQ(key, keyGone ? QString() : QStringLiteral("busy"));
    }
    EXPECT_EQ(handled, burst);

    // Both places are free: a silent connection is not closed for a request.
    const auto silent = connected();
    EXPECT_EQ(exchange(request("GET", "/alpha.txt")).received, okReply("text/plain", "a"));
    ASSERT_TRUE(silent->send(request("GET", "/alpha.txt")));
    EXPECT_TRUE(silent->waitForReply());
    EXPECT_EQ(silent->received(), okReply("text/plain", "a"));
    EXPECT_EQ(server->frames.size(), burst.size());
}

// The quota counts every file in the folder, hidden ones and those in
// sub-folders too, and a file rewritten counts only with its new size.
TEST_F(pageServerLimitsTest, aPostPastThePagesQuotaWritesNothing)
{
    qint64 stored = 0;
    QDirIterator files(rootPath("html"), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
        QDirIterator::Subdirectories);
    while (files.hasNext())
        stored += files.nextFileInfo().size();
    pageServerLimits limits;
    limits.pagesQuota = stored + 100;
    restart(limits);
    const QByteArray insufficient(
        "HTTP/1.1 507 Insufficient Storage\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    const struct
    {
        QByteArray target;
        QByteArray body;
        QByteArray reply;
    } steps[] = {
        {"/sub/first.txt", QByteArray(60, 'f'), kNoContent}, // 40 left
        {"/second.txt", QByteArray(41, 's'), insufficient},
        {"/.hidden2", QByteArray(40, 'h'), kNoContent}, // 0 left
        {"/third.txt", QByteArray(1, 't'), insufficient},
        {"/sub/first.txt", QByteArray(61, 'F'), insufficient},
        {"/sub/first.txt", QByteArray(20, 'F'), kNoContent}, // 40 left
        {"/second.txt", QByteArray(40, 's'), kNoContent},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.target.toStdString() + " " + std::to_string(step.body.size()));
        EXPECT_EQ(exchange(request("POST", step.target, step.body)).received, step.reply);
    }
    EXPECT_EQ(read("html/sub/first.txt"), QByteArray(20, 'F'));
    EXPECT_EQ(read("html/second.txt"), QByteArray(40, 's'));
    EXPECT_EQ(read("html/.hidden2"), QByteArray(40, 'h'));
    EXPECT_FALSE(QFileInfo::exists(rootPath("html/third.txt")));
}

// Descriptors of the test process taken by open files until the limit,
// lowered for the test, leaves exactly one for the page's own socket.
class descriptorsTaken
{
public:
    bool takeAllButOne()
    {
        if (getrlimit(RLIMIT_NOFILE, &m_saved) != 0)
            return false;
        const auto open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries
            | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        rlimit lowered = m_saved;
        lowered.rlim_cur = rlim_t(open.size() + 32);
        if (setrlimit(RLIMIT_NOFILE, &lowered) != 0)
            return false;
        m_lowered = true;
        for (int fd = dup(STDIN_FILENO); fd >= 0; fd = dup(STDIN_FILENO))
            m_fds.push_back(fd);
        if (m_fds.empty())
            return false;
        close(m_fds.back());
        m_fds.pop_back();
        return true;
    }
    void release()
    {
        for (const int fd : m_fds)
            close(fd);
        m_fds.clear();
        if (m_lowered)
            setrlimit(RLIMIT_NOFILE, &m_saved);
        m_lowered = false;
    }
    ~descriptorsTaken() { release(); }

private:
    rlimit m_saved {};
    bool m_lowered = false;
    std::vector<int> m_fds;
};

// Debug lines of the page server, as they are written.
QStringList g_lines;
void keepLine(QtMsgType, const QMessageLogContext &, const QString &text)
{
    g_lines.append(text);
}

TEST_F(pageServerLimitsTest, outOfDescriptorsTheServerPausesAndAcceptsOnceOneIsFree)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers' runtime opens descriptors of its own to check an object
    // it meets for the first time; with none left it reports a false fault.
    GTEST_SKIP() << "needs a build without sanitizers";
#endif
    pageServerLimits limits;
    limits.acceptRetryMs = 50;
    restart(limits);
    g_lines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepLine);
    const auto restoreHandler = qScopeGuard([previous] { qInstallMessageHandler(previous); });
    const auto failedAccepts = [] {
        return g_lines.filter(QStringLiteral("httpServer::acceptFailed()")).size();
    };

    descriptorsTaken taken;
    ASSERT_TRUE(taken.takeAllButOne());
    pageclient::pageConnection page;
    ASSERT_TRUE(page.connectTo(port()));
    ASSERT_TRUE(page.send(request("GET", "/alpha.txt")));
    // The server finds no descriptor for the connection waiting for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failedAccepts() > 0; }, 10000));
    taken.release();
    EXPECT_TRUE(page.waitForReply());
    EXPECT_EQ(page.received(), okReply("text/plain", "a"));
}

} // namespace
