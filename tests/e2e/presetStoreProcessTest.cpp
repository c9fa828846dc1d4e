// Storing and recalling presets through the real process while online: the
// device's own scene-memory table has no internal memory, so the store the
// device carried out cannot be taken into the project and the page hears
// that once.

#include "pagesOnlineFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace {

const QString storeFailure
    = QStringLiteral("Failed to store the Preset due to a communication error. Confirm that the "
                     "device is connected properly and store again.");

// The first output's level, a setting every preset of the device memory holds.
const QString outLevelId = QStringLiteral("EDITOR/0/20012/OutLevel_0_0");
const QString unitId = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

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

    // The page's answer to a command, among whatever else came meanwhile.
    QJsonObject ask(const QString &command, const QString &reply)
    {
        for (const QJsonObject &frame : exchange(command, reply)) {
            if (frame.value("cmd").toString() == reply)
                return frame;
        }
        return QJsonObject();
    }
    QString storeResult(int no)
    {
        return ask(
            QStringLiteral(R"(<cmd cmd="store_preset" no="%1" option="0" label="P%1"/>)").arg(no),
            QStringLiteral("store_preset_reply"))
            .value("result")
            .toString();
    }
    QJsonObject recall(int no)
    {
        return ask(QStringLiteral(R"(<cmd cmd="recall_preset" no="%1" dev="0"/>)").arg(no),
            QStringLiteral("recall_preset_reply"));
    }
    QString currentPreset()
    {
        return ask(QStringLiteral(R"(<cmd cmd="get_cur_preset"/>)"),
            QStringLiteral("get_cur_preset_reply"))
            .value("no")
            .toString();
    }

    // The editor's request and its reply.
    editorsim::HostMessage editorRequest(const editorsim::HostMessage &message)
    {
        return askEditor(
            message, message.value(QStringLiteral("command")) + QStringLiteral("_reply"));
    }
    void setOutLevel(const QString &position)
    {
        const editorsim::HostMessage reply = editorRequest(
            {{"command", "set_prm"}, {"id", outLevelId}, {"value", position}, {"setPrmType", "0"}});
        ASSERT_EQ(reply.value("result"), "ok");
    }
    QString outLevel()
    {
        return editorRequest({{"command", "get_prm"}, {"id", outLevelId}}).value("value");
    }

    QString deviceMemoryFolder() const
    {
        return work.filePath(QStringLiteral("work/") + processId + QStringLiteral("/0"));
    }
    QStringList presetFiles() const
    {
        return QDir(deviceMemoryFolder()).entryList({"*.pst"}, QDir::Files);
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
    ASSERT_EQ(ask(R"(<cmd cmd="store_preset" no="3" option="0" scheduler="1" label="Keep"/>)",
                  QStringLiteral("store_preset_reply"))
                  .value("result"),
        "ok")
        << stderrText();
    EXPECT_EQ(ask(R"(<cmd cmd="copy_preset" no="5"/>)", QStringLiteral("copy_preset_reply"))
                  .value("result"),
        "ok");

    const int panelBefore = int(panel.frames().size());
    const QJsonObject expected{{"cmd", "paste_preset_reply"}, {"guid", processId}, {"result", "ok"},
        {"message", ""}, {"no", "3"}, {"label", "[No Data]"}, {"option", "0"}, {"status", "0"},
        {"pnl", ""}, {"iphone", ""}, {"scheduler", "1"}};
    EXPECT_EQ(
        ask(R"(<cmd cmd="paste_preset" no="3"/>)", QStringLiteral("paste_preset_reply")), expected);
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

// Offline, with a unit appended by the editor: overwriting a preset that the
// unit's memory cannot write is refused, and the device memory holds the
// preset as it was, so a recall brings back what the first store took.
TEST_F(PresetStoreProcess, anOverwriteTheUnitsMemoryRefusesLeavesTheDevicePresetAsItWas)
{
    startProcess(41393);
    ASSERT_FALSE(HasFatalFailure());
    const editorsim::TextMap appended = replyTo({{"command", "append_device"}, {"no", "1"},
        {"id", unitId}, {"type", "RV3P"}, {"address", "512"},
        {"native",
            editorsim::writeKeyValueText(
                {{QStringLiteral("extFileDir"), QStringLiteral(QAD_EDITOR_DIR)}})}});
    ASSERT_EQ(appended.value("<result>"), "ok") << stderrText();
    openPage();
    ASSERT_FALSE(HasFatalFailure());

    setOutLevel("1");
    ASSERT_EQ(storeResult(3), "ok") << stderrText();
    const QString stored = outLevel();
    setOutLevel("0");
    ASSERT_NE(outLevel(), stored);

    // The unit's memory folder becomes a plain file.
    const QDir unitFolder(work.filePath(QStringLiteral("work/") + unitId));
    const QStringList memoryFolders = unitFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(memoryFolders.size(), 1);
    const QString unitMemory = unitFolder.filePath(memoryFolders.first());
    ASSERT_TRUE(QDir(unitMemory).removeRecursively());
    QFile plain(unitMemory);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly) && plain.write("not a folder") > 0);
    plain.close();

    EXPECT_EQ(storeResult(3), "ng");
    EXPECT_EQ(recall(3).value("result").toString(), "ok");
    EXPECT_EQ(outLevel(), stored);
    closeAndWait();
}

// Offline: a listed preset whose file is gone recalls nothing, so the recall
// answers "ng" and the earlier preset stays current.
TEST_F(PresetStoreProcess, aRecallOfAPresetWhoseFileIsGoneAnswersNgAndKeepsTheCurrentPreset)
{
    startProcess(41394);
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList before = presetFiles();
    ASSERT_EQ(storeResult(1), "ok") << stderrText();
    QStringList firstFiles = presetFiles();
    for (const QString &file : before)
        firstFiles.removeAll(file);
    ASSERT_EQ(firstFiles.size(), 1);
    ASSERT_EQ(storeResult(2), "ok");
    ASSERT_EQ(currentPreset(), "2");
    ASSERT_TRUE(QFile::remove(QDir(deviceMemoryFolder()).filePath(firstFiles.first())));

    EXPECT_EQ(recall(1),
        (QJsonObject{{"cmd", "recall_preset_reply"}, {"guid", processId}, {"no", "1"},
            {"result", "ng"}, {"message", "Failed to recall the Preset."}}));
    EXPECT_EQ(currentPreset(), "2");
    EXPECT_EQ(recall(2).value("result").toString(), "ok");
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
