// Storing and recalling presets through the real process. The device's own
// scene-memory table has no internal memory, so the project could not take
// over a scene the device stores or edits: while online such a request is
// refused before it reaches the device. A recall the device makes always
// reaches the project.

#include "pagesOnlineFixture.h"

#include "device/notifications.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

namespace {

const QString recallFailure
    = QStringLiteral("Failed to recall the Preset due to a communication error. Confirm that the "
                     "device is connected properly and recall again.");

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
    // A recall in the editor alone ("dev" 0), or on the device as well.
    QJsonObject recall(int no, const char *dev = "0")
    {
        return ask(QStringLiteral(R"(<cmd cmd="recall_preset" no="%1" dev="%2"/>)")
                       .arg(no)
                       .arg(QLatin1String(dev)),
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
    // Stores the preset and answers the preset file it added.
    QString storeNewPreset(int no)
    {
        const QStringList before = presetFiles();
        EXPECT_EQ(storeResult(no), "ok") << stderrText();
        QStringList added = presetFiles();
        for (const QString &file : before)
            added.removeAll(file);
        EXPECT_EQ(added.size(), 1);
        return added.value(0);
    }
    // Presets the device holds already, so that it recalls them.
    void seedDeviceScenes(const QList<quint16> &numbers)
    {
        for (const quint16 no : numbers)
            sim.state().matrixScenes.insert(no, QByteArray(152, '\0'));
    }
};

// Presets 1 and 2 stored before the device came online. While online a
// store, whether over a stored preset or into an empty slot, and a change of
// a stored preset are each answered "ng" once, with their own message, and
// none reaches the device; device and project keep preset 1 as it was, which
// a recall then shows.
TEST_F(PresetStoreProcess, anOnlineStoreOrPresetChangeIsRefusedBeforeReachingTheDevice)
{
    startProcess(41390);
    setNetworkInfo();
    openPage();
    openPanel();
    ASSERT_FALSE(HasFatalFailure());
    setOutLevel("0.25");
    ASSERT_EQ(storeResult(1), "ok") << stderrText();
    const QString first = outLevel();
    setOutLevel("0.5");
    ASSERT_EQ(storeResult(2), "ok");
    synchronise();
    ASSERT_FALSE(HasFatalFailure());
    seedDeviceScenes({1, 2});
    setOutLevel("0.75");
    ASSERT_NE(outLevel(), first);

    const struct
    {
        const char *command, *reply, *message;
    } rows[] = {
        {R"(<cmd cmd="store_preset" no="1" option="0" label="P1"/>)", "store_preset_reply",
            "Failed to store the Preset."},
        {R"(<cmd cmd="store_preset" no="5" option="0" label="P5"/>)", "store_preset_reply",
            "Failed to store the Preset."},
        {R"(<cmd cmd="set_preset" no="1" option="0" label="Renamed" scheduler="1"/>)",
            "set_preset_reply", "Failed to set Preset information."},
        {R"(<cmd cmd="set_preset_gpi" no="1" gpi="1,1,1,1,0,0,0,0"/>)", "set_preset_gpi_reply",
            "Failed to set Preset information."},
        {R"(<cmd cmd="set_recall_filter" type="paste" no="1"/>)", "set_recall_filter_reply",
            "Failed to set Recall Filter information."},
    };
    const int scenes = received(0, 10);
    // Whatever the panel was told before the rows has arrived once the
    // marker's answer has.
    quietBehindMarker(panel);
    const int panelFrames = int(panel.frames().size());
    for (const auto &row : rows) {
        SCOPED_TRACE(row.command);
        const QString reply = QLatin1String(row.reply);
        const QList<QJsonObject> frames = exchange(QLatin1String(row.command), reply);
        EXPECT_TRUE(quietBehindMarker(page));
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames.first().value("cmd").toString(), reply);
        EXPECT_EQ(frames.first().value("result").toString(), "ng");
        EXPECT_EQ(frames.first().value("message").toString(), QLatin1String(row.message));
    }
    EXPECT_EQ(received(0, 10), scenes);
    EXPECT_TRUE(quietBehindMarker(panel));
    EXPECT_EQ(int(panel.frames().size()), panelFrames);

    const QJsonArray presets
        = ask(R"(<cmd cmd="enum_presets"/>)", QStringLiteral("enum_presets_reply"))
              .value("presets")
              .toArray();
    ASSERT_EQ(presets.size(), 2);
    EXPECT_EQ(presets.at(0).toObject().value("label").toString(), "P1");
    EXPECT_EQ(recall(1, "1").value("result").toString(), "ok");
    EXPECT_EQ(outLevel(), first);
    EXPECT_EQ(received(0, 10), scenes + 1);
    closeAndWait();
}

// The device drops the link instead of recalling: the page is answered "ng"
// once, and a request behind the recall is answered after it.
TEST_F(PresetStoreProcess, aRecallMeetingADroppedLinkIsAnsweredNgOnce)
{
    startProcess(41391);
    setNetworkInfo();
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(storeResult(3), "ok") << stderrText();
    synchronise();
    ASSERT_FALSE(HasFatalFailure());
    devsim::Fault drop;
    drop.kind = devsim::Fault::CloseLink;
    sim.faults().set(0, 10, drop);
    const auto recallReplies = [&] {
        QList<QJsonObject> found;
        for (const QString &frame : page.frames()) {
            const QJsonObject object = parsed(frame);
            if (object.value("cmd") == QLatin1String("recall_preset_reply"))
                found << object;
        }
        return found;
    };

    exchange(R"(<cmd cmd="recall_preset" no="3" dev="1"/>)", QStringLiteral("recall_preset_reply"));
    ASSERT_EQ(recallReplies().size(), 1);
    EXPECT_EQ(recallReplies().first().value("result").toString(), "ng");
    EXPECT_EQ(recallReplies().first().value("message").toString(), recallFailure);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, kAnswerWithin));
    exchange(R"(<cmd cmd="get_cur_preset"/>)", QStringLiteral("get_cur_preset_reply"));
    EXPECT_EQ(recallReplies().size(), 1);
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
    const QString firstFile = storeNewPreset(1);
    ASSERT_FALSE(firstFile.isEmpty());
    ASSERT_EQ(storeResult(2), "ok");
    ASSERT_EQ(currentPreset(), "2");
    ASSERT_TRUE(QFile::remove(QDir(deviceMemoryFolder()).filePath(firstFile)));

    EXPECT_EQ(recall(1),
        (QJsonObject{{"cmd", "recall_preset_reply"}, {"guid", processId}, {"no", "1"},
            {"result", "ng"}, {"message", "Failed to recall the Preset."}}));
    EXPECT_EQ(currentPreset(), "2");
    EXPECT_EQ(recall(2).value("result").toString(), "ok");
    closeAndWait();
}

// Online, the device has recalled a preset whose file the project no longer
// holds, on a page's request or from its own panel: it is the current preset
// all the same, and the page that asked hears "ok".
TEST_F(PresetStoreProcess, onlineARecallOfAPresetWhoseFileIsGoneMakesItCurrent)
{
    startProcess(41397);
    setNetworkInfo();
    openPage();
    openPanel();
    ASSERT_FALSE(HasFatalFailure());
    const QStringList files{storeNewPreset(1), storeNewPreset(2), storeNewPreset(3)};
    ASSERT_EQ(currentPreset(), "3");
    for (const QString &file : files.mid(0, 2))
        ASSERT_TRUE(QFile::remove(QDir(deviceMemoryFolder()).filePath(file)));
    synchronise();
    ASSERT_FALSE(HasFatalFailure());
    seedDeviceScenes({1, 2, 3});

    EXPECT_EQ(recall(1, "1"),
        (QJsonObject{{"cmd", "recall_preset_reply"}, {"guid", processId}, {"no", "1"},
            {"result", "ok"}, {"message", ""}}));
    EXPECT_EQ(currentPreset(), "1");

    // The device's own panel recalls preset 2.
    const QString nowTwo = QStringLiteral(R"("no":"2")");
    const int from = int(panel.frames().size());
    ASSERT_TRUE(sim.sendNotification(
        0, 10, devsim::notifications::matrixScene(0, 2, 0, {"EMERGENCY=OFF"})));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QStringList frames = panel.frames().mid(from);
            return std::any_of(frames.cbegin(), frames.cend(), [&](const QString &frame) {
                return frame.contains("get_cur_preset_reply") && frame.contains(nowTwo);
            });
        },
        kAnswerWithin))
        << stderrText();
    EXPECT_EQ(currentPreset(), "2");
    closeAndWait();
}

// The device keeps its answer to the first recall to itself until the reply
// watch runs out, and the recall behind it waits meanwhile; it carries out
// and announces each at once. Each page hears once, of its own preset.
TEST_F(PresetStoreProcess, twoPagesRecallingWhileTheFirstReplyIsWithheldEachHearOfTheirOwnPreset)
{
    startProcess(41398);
    setNetworkInfo();
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(storeResult(1), "ok") << stderrText();
    ASSERT_EQ(storeResult(2), "ok");
    synchronise();
    ASSERT_FALSE(HasFatalFailure());
    seedDeviceScenes({1, 2});
    pageclient::pageConnection first;
    pageclient::pageConnection second;
    openPage(first, "preset_a");
    openPage(second, "preset_b");
    ASSERT_FALSE(HasFatalFailure());
    devsim::Fault withheld;
    withheld.kind = devsim::Fault::Withhold;
    withheld.nth = 1;
    sim.faults().set(0, 10, withheld);
    const int recalls = received(0, 10);
    ASSERT_TRUE(first.sendFrame(R"(<cmd cmd="recall_preset" no="1" dev="1"/>)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received(0, 10) == recalls + 1; }, kAnswerWithin));
    ASSERT_TRUE(second.sendFrame(R"(<cmd cmd="recall_preset" no="2" dev="1"/>)"));
    ASSERT_TRUE(first.waitForFrames(1, kAnswerWithin));
    // Behind the first recall's reply watch, a session tick or two.
    ASSERT_TRUE(second.waitForFrames(1, 2 * kAnswerWithin));
    const struct
    {
        pageclient::pageConnection *page;
        const char *no;
    } pages[] = {{&first, "1"}, {&second, "2"}};
    for (const auto &expected : pages) {
        SCOPED_TRACE(expected.no);
        EXPECT_TRUE(quietBehindMarker(*expected.page));
        ASSERT_EQ(expected.page->frames().size(), 1);
        const QJsonObject reply = parsed(expected.page->frames().first());
        EXPECT_EQ(reply.value("cmd").toString(), "recall_preset_reply");
        EXPECT_EQ(reply.value("no").toString(), expected.no);
        EXPECT_EQ(reply.value("result").toString(), "ok");
    }
    EXPECT_EQ(received(0, 10), recalls + 2);
    EXPECT_EQ(currentPreset(), "2");
    first.close();
    second.close();
    closeAndWait();
}

} // namespace
