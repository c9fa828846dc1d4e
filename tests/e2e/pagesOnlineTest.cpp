// The synchronisation page against the real process: the editor simulator
// starts it and sets the network information, the page client opens the
// WebSocket under "online", and the device simulator plays the amplifier.

#include "pagesOnlineFixture.h"

namespace {

// Connected, nothing running: the abort is answered by the communication
// manager at once; then the way online with progress, and offline again.
TEST_F(PagesOnline, takesTheDeviceOnlineWithProgressAndOfflineAgain)
{
    startProcess(41210);
    setNetworkInfo();
    openPage();
    ASSERT_FALSE(HasFatalFailure());

    const QList<QJsonObject> aborted
        = exchange(R"(<cmd cmd="abort_online"/>)", QStringLiteral("abort_online_reply"));
    EXPECT_EQ(aborted,
        (QList<QJsonObject>{{{"cmd", "abort_online_reply"}, {"guid", processId}, {"result", "ok"},
            {"message", ""}}}));

    const QList<QJsonObject> online
        = exchange(QStringLiteral(R"(<cmd cmd="online" direction="to dev" structure="%1"/>)")
                       .arg(venueStructure()),
            QStringLiteral("online_reply"));
    ASSERT_GE(online.size(), 2);
    QStringList progress;
    for (const QJsonObject &frame : online.mid(0, online.size() - 1)) {
        EXPECT_EQ(frame.value("cmd").toString(), "online_progress");
        EXPECT_EQ(frame.value("guid").toString(), processId);
        progress << frame.value("val").toString();
    }
    EXPECT_EQ(progress.last(), "1") << progress.join(' ').toStdString();
    EXPECT_EQ(online.last(),
        (QJsonObject{{"cmd", "online_reply"}, {"guid", processId}, {"direction", "to dev"},
            {"connection", ""}, {"message", ""}, {"result", "ok"}}));

    // The device went into sync mode and back, and took the venue's label.
    EXPECT_GE(received(0, 4), 2);
    devsim::ParamAddress label;
    label.cpt = 1;
    label.prmNo = 2;
    EXPECT_EQ(sim.state().parameters.valueText(label), "Stage left");

    EXPECT_EQ(exchange(R"(<cmd cmd="offline"/>)", QStringLiteral("offline_reply")),
        (QList<QJsonObject>{
            {{"cmd", "offline_reply"}, {"guid", processId}, {"message", ""}, {"result", "ok"}}}));
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

// Without network information the hub refuses at once: one reply, nothing after.
TEST_F(PagesOnline, withoutAConnectionTheRequestIsAnsweredOnceWithTheFailure)
{
    startProcess(41211);
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const QList<QJsonObject> frames
        = exchange(QStringLiteral(R"(<cmd cmd="online" direction="to dev" structure="%1"/>)")
                       .arg(venueStructure()),
            QStringLiteral("online_reply"));
    EXPECT_TRUE(quietBehindMarker(page));
    EXPECT_EQ(frames,
        (QList<QJsonObject>{{{"cmd", "online_reply"}, {"guid", processId}, {"direction", "to dev"},
            {"connection", ""}, {"message", compoundError}, {"result", "ng"}}}));
    EXPECT_EQ(page.frames().size(), 1);
    EXPECT_EQ(received(), 0);
    closeAndWait();
}

} // namespace
