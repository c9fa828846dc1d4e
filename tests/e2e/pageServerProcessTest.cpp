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
    // More only when the test outlasted the header deadline of the rest.
    EXPECT_GE(closedCount(silent), past);
    silent.clear();
    closeAndWait();
}

// The device holds back its answer to the page's read of the restore file
// while another program opens 130 pages: the page waiting for it keeps its
// place, though nothing moved on it for longest, the other program's pages
// opened first give up theirs, and the answer reaches the page once. A new
// page still gets in afterwards.
TEST_F(PageServerProcess, aPageOwedAnAnswerKeepsItsPlaceWhileAnotherProgramOpensPages)
{
    startProcess(41484);
    setNetworkInfo();
    openPage("waiting");
    ASSERT_FALSE(HasFatalFailure());
    pagePort = page.port();
    devsim::Fault hold;
    hold.kind = devsim::Fault::Hold;
    hold.nth = 1;
    sim.faults().set(2, 0, hold);
    ASSERT_TRUE(page.sendFrame(R"(<cmd cmd="get_restore_info" guid="G-1"/>)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(2, 0) == 1; }, kAnswerWithin))
        << stderrText();

    const int opened = 130;
    connectionList others;
    for (int i = 0; i < opened; ++i) {
        others.push_back(connected());
        ASSERT_TRUE(others.back()->open(
            pageclient::pageOpening::random("/ws/other" + QByteArray::number(i))))
            << i;
    }
    // 127 places for pages, the waiting page's among them.
    const int past = opened - 126;
    for (int i = 0; i < past; ++i)
        EXPECT_TRUE(others[i]->waitClosed()) << i;
    EXPECT_FALSE(page.isClosed());

    sim.releaseHeld();
    const QString reply = QStringLiteral("get_restore_info_reply");
    ASSERT_TRUE(page.waitForFrames(1, kAnswerWithin)) << stderrText();
    EXPECT_TRUE(quietBehindMarker(page));
    ASSERT_EQ(page.frames().size(), 1);
    const QJsonObject answered = parsed(page.frames().first());
    EXPECT_EQ(answered.value("cmd").toString(), reply);
    EXPECT_EQ(answered.value("guid").toString(), "G-1");

    pageclient::pageConnection later;
    openPage(later, "later");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(answer(later, R"(<cmd cmd="get_edit_mark"/>)").value("result").toString(), "ok");
    EXPECT_TRUE(others[past]->waitClosed());
    EXPECT_FALSE(page.isClosed());
    later.close();
    others.clear();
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

// In one write of the page: a preset store, answered once the model's report
// of it is delivered, then 5000 library writes, refused at once as no wall
// panel is configured, each answer naming its own write; the editor asks
// while they drain. The report, posted while the store was handled, is
// delivered once the first slice of the burst is, whatever the machine's
// pace: the server turns to its other work, the editor's requests among it,
// while a page's frames drain. The editor is answered, and the page gets
// every answer once, in order.
TEST_F(PageServerProcess, theEditorIsAnsweredWhileAPageBurstDrains)
{
    openAnsweredPage(41483, "area");
    ASSERT_FALSE(HasFatalFailure());
    const int count = 5000;
    const int slice = 16; // the most frames handled before the server turns to other work
    QByteArray burst
        = pageclient::frameBytes(R"(<cmd cmd="store_preset" no="7" option="0" label="Seven"/>)");
    for (int i = 0; i < count; ++i) {
        burst += pageclient::frameBytes(
            QStringLiteral(R"(<cmd cmd="set_pnl_lib" no="0" id="0" guid="%1" led="%2" )"
                           R"(inactive="0" inactive_led="1" inactive_time="5sec" lock="0"/>)")
                .arg(processId)
                .arg(i + 1));
    }
    const int from = int(page.frames().size());
    ASSERT_TRUE(page.send(burst, kAnswerWithin));
    const QString reply = QStringLiteral("get_project_modified_reply");
    EXPECT_EQ(
        askEditor(command(QStringLiteral("get_project_modified")), reply).value("command"), reply);

    ASSERT_TRUE(page.waitForFrames(from + count + 1, 6 * kAnswerWithin)) << page.frames().size();
    EXPECT_TRUE(quietBehindMarker(page));
    const QStringList frames = page.frames().mid(from);
    ASSERT_EQ(frames.size(), count + 1);
    int led = 0;
    int stored = -1;
    for (int i = 0; i < frames.size(); ++i) {
        const QJsonObject frame = parsed(frames.at(i));
        if (frame.value("cmd").toString() == "store_preset_reply") {
            EXPECT_EQ(frame.value("result").toString(), "ok");
            stored = i;
            continue;
        }
        ASSERT_EQ(frame.value("cmd").toString(), "set_pnl_lib_reply") << i;
        ASSERT_EQ(frame.value("led").toString(), QString::number(++led)) << i;
        ASSERT_EQ(frame.value("result").toString(), "ng") << i;
    }
    EXPECT_EQ(led, count);
    EXPECT_GE(stored, 0);
    EXPECT_LT(stored, slice) << "answered only once the first slice had been handled";
    closeAndWait();
}

} // namespace
