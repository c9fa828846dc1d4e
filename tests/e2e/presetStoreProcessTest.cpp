// Storing and recalling presets through the real process while online: the
// device's own scene-memory table has no internal memory, so the store the
// device carried out cannot be taken into the project and the page hears
// that once.

#include "pagesOnlineFixture.h"

#include <QJsonArray>

namespace {

const QString storeFailure
    = QStringLiteral("Failed to store the Preset due to a communication error. Confirm that the "
                     "device is connected properly and store again.");

class PresetStoreProcess : public PagesOnline
{
protected:
    pageclient::pageConnection panel;

    void TearDown() override
    {
        panel.close();
        PagesOnline::TearDown();
    }
    void openPanel()
    {
        ASSERT_TRUE(panel.connectTo(page.port()));
        ASSERT_TRUE(panel.open(pageclient::pageOpening::random("/ws/preset_panel")));
    }
};

TEST_F(PresetStoreProcess, anOnlineStoreIsAnsweredOnceWithTheStoreFailure)
{
    goOnline(41390);
    openPanel();
    ASSERT_FALSE(HasFatalFailure());
    const int stores = received(0, 10);
    const int before = int(page.frames().size());
    const QList<QJsonObject> frames
        = exchange(R"(<cmd cmd="store_preset" no="3" option="0" scheduler="1" label="Hall"/>)",
            QStringLiteral("store_preset_reply"));
    EXPECT_TRUE(quietBehindMarker(page));
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(int(page.frames().size()), before + 1);
    EXPECT_EQ(frames.first().value("result").toString(), "ng");
    EXPECT_EQ(frames.first().value("message").toString(), storeFailure);
    EXPECT_EQ(received(0, 10), stores + 1);
    EXPECT_TRUE(quietBehindMarker(panel));
    EXPECT_TRUE(panel.frames().isEmpty());

    // A recall in the editor alone would never be completed while online.
    const QList<QJsonObject> recall = exchange(
        R"(<cmd cmd="recall_preset" no="3" dev="0"/>)", QStringLiteral("recall_preset_reply"));
    EXPECT_EQ(recall,
        (QList<QJsonObject>{{{"cmd", "recall_preset_reply"}, {"guid", processId}, {"no", "3"},
            {"result", "ng"}, {"message", "Failed to recall the Preset."}}}));
    EXPECT_TRUE(quietBehindMarker(page));
    closeAndWait();
}

// The device drops the link instead of storing: the page is answered "ng"
// once, and a request behind the store is answered after it.
TEST_F(PresetStoreProcess, aStoreMeetingADroppedLinkIsAnsweredNgOnce)
{
    goOnline(41391);
    ASSERT_FALSE(HasFatalFailure());
    devsim::Fault drop;
    drop.kind = devsim::Fault::CloseLink;
    sim.faults().set(0, 10, drop);
    const auto storeReplies = [&] {
        QList<QJsonObject> found;
        for (const QString &frame : page.frames()) {
            const QJsonObject object = parsed(frame);
            if (object.value("cmd") == QLatin1String("store_preset_reply"))
                found << object;
        }
        return found;
    };

    exchange(R"(<cmd cmd="store_preset" no="3" option="0" scheduler="1" label="Hall"/>)",
        QStringLiteral("store_preset_reply"));
    ASSERT_EQ(storeReplies().size(), 1);
    EXPECT_EQ(storeReplies().first().value("result").toString(), "ng");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, kAnswerWithin));
    exchange(R"(<cmd cmd="get_cur_preset"/>)", QStringLiteral("get_cur_preset_reply"));
    EXPECT_EQ(storeReplies().size(), 1);
    closeAndWait();
}

// Offline, as a new user tries it: a preset stored, the buffer emptied by
// copying an empty slot, and the paste clears the preset's slot, which the
// page and the preset list see as "[No Data]".
TEST_F(PresetStoreProcess, pastingAnEmptyBufferClearsTheSlot)
{
    startProcess(41392);
    openPage();
    openPanel();
    ASSERT_FALSE(HasFatalFailure());
    // The page's answer to a command, among whatever else came meanwhile.
    const auto ask = [&](const QString &command, const QString &reply) {
        for (const QJsonObject &frame : exchange(command, reply)) {
            if (frame.value("cmd").toString() == reply)
                return frame;
        }
        return QJsonObject();
    };
    ASSERT_EQ(ask(R"(<cmd cmd="store_preset" no="3" option="0" scheduler="1" label="Keep"/>)",
                  QStringLiteral("store_preset_reply"))
                  .value("result"),
        "ok")
        << stderrText();
    EXPECT_EQ(ask(R"(<cmd cmd="copy_preset" no="5"/>)", QStringLiteral("copy_preset_reply"))
                  .value("result"),
        "ok");

    const int panelBefore = int(panel.frames().size());
    const QJsonObject expected{{"cmd", "paste_preset_reply"}, {"guid", processId},
        {"result", "ok"}, {"message", ""}, {"no", "3"}, {"label", "[No Data]"}, {"option", "0"},
        {"status", "0"}, {"pnl", ""}, {"iphone", ""}, {"scheduler", "1"}};
    EXPECT_EQ(ask(R"(<cmd cmd="paste_preset" no="3"/>)", QStringLiteral("paste_preset_reply")),
        expected);
    EXPECT_TRUE(quietBehindMarker(panel));
    QList<QJsonObject> panelFrames;
    for (const QString &frame : panel.frames().mid(panelBefore))
        panelFrames << parsed(frame);
    EXPECT_TRUE(panelFrames.contains(expected));

    EXPECT_EQ(ask(R"(<cmd cmd="enum_presets"/>)", QStringLiteral("enum_presets_reply"))
                  .value("presets")
                  .toArray(),
        QJsonArray());
    closeAndWait();
}

// The device keeps its answer to the first store to itself until the reply
// watch runs out, and the store behind it waits meanwhile; it echoes each
// store at once, and the project cannot take either. Each page hears once,
// of its own preset.
TEST_F(PresetStoreProcess, twoPagesStoringWhileTheFirstReplyIsWithheldEachHearOfTheirOwnPreset)
{
    goOnline(41392);
    ASSERT_FALSE(HasFatalFailure());
    pageclient::pageConnection first;
    pageclient::pageConnection second;
    openPage(first, "preset_a");
    openPage(second, "preset_b");
    ASSERT_FALSE(HasFatalFailure());
    devsim::Fault withheld;
    withheld.kind = devsim::Fault::Withhold;
    withheld.nth = 1;
    sim.faults().set(0, 10, withheld);
    const int stores = received(0, 10);
    ASSERT_TRUE(first.sendFrame(R"(<cmd cmd="store_preset" no="1" option="0" label="A"/>)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(0, 10) == stores + 1; }, kAnswerWithin));
    ASSERT_TRUE(second.sendFrame(R"(<cmd cmd="store_preset" no="2" option="0" label="B"/>)"));
    ASSERT_TRUE(first.waitForFrames(1, kAnswerWithin));
    // Behind the first store's reply watch, a session tick or two.
    ASSERT_TRUE(second.waitForFrames(1, 2 * kAnswerWithin));
    const struct
    {
        pageclient::pageConnection *page;
        const char *no;
    } pages[] = {{&first, "1"}, {&second, "2"}};
    for (const auto &expected : pages) {
        EXPECT_TRUE(quietBehindMarker(*expected.page));
        ASSERT_EQ(expected.page->frames().size(), 1);
        const QJsonObject reply = parsed(expected.page->frames().first());
        EXPECT_EQ(reply.value("cmd").toString(), "store_preset_reply");
        EXPECT_EQ(reply.value("no").toString(), expected.no);
        EXPECT_EQ(reply.value("result").toString(), "ng");
        EXPECT_EQ(reply.value("message").toString(), storeFailure);
    }
    EXPECT_EQ(received(0, 10), stores + 2);
    first.close();
    second.close();
    closeAndWait();
}

} // namespace
