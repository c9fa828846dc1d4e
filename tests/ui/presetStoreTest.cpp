// Storing, recalling, clearing and moving presets from pages over 127.0.0.1,
// offline on the real hub and parameter memories of the sample device; the
// device online as far as the hub can tell (the recording communication
// manager takes the device's requests and nothing completes them).

#include "presetPagesFixture.h"

#include <QTest>

namespace {

// The texts a page gets when a store or recall is refused; the malformed-command rows spell out
// the same texts.
const QString storeError = QStringLiteral("Failed to store the Preset.");
const QString recallError = QStringLiteral("Failed to recall the Preset.");
// Eight slash-separated ones, the partial flags a store into an empty slot starts with.
const QString eightOnes = QStringLiteral("1/1/1/1/1/1/1/1");

// Builds the whole text of a store reply, so tests compare frames character for character and the
// spacing after each comma matters. The members text goes in unquoted between guid and result, as
// members() writes it.
QString storeReply(const QString &members, const QString &result, const QString &message)
{
    // The three arguments are filled in one pass, so a "%1" passed as the message survives. The
    // device-report test relies on this: it builds storeReply(..., "ng", "%1") first and fills in
    // each end's message later with arg().
    return QStringLiteral(
        R"({"cmd":"store_preset_reply", "guid":"A", %1, "result":"%2", "message":"%3"})")
        .arg(members, result, message);
}

// The number is text and is echoed as given, so malformed numbers such as "+2" or an empty one
// come back exactly as they were sent.
QString recallReply(const QString &no, const QString &result, const QString &message)
{
    return QStringLiteral(
        R"({"cmd":"recall_preset_reply", "guid":"A", "no":"%1", "result":"%2", "message":"%3"})")
        .arg(no, result, message);
}

// The members of a preset as the model holds it after a store from a page.
QString members(const QString &no, const QString &label, const QString &option = "0",
    const QString &scheduler = "0")
{
    // Keys are written in alphabetical order, as the replies carry them. The label is inserted
    // verbatim, so the caller passes it in the form the page receives it, e.g. "Hall
    // &quot;A&quot;" rather than the decoded label.
    return QStringLiteral(R"("iphone":"","label":"%1","no":"%2","option":"%3","pnl":"",)"
                          R"("scheduler":"%4","status":"0")")
        .arg(label, no, option, scheduler);
}

// Adds a page named "second" to the fixture's pages (list, panel, other), so tests can check that
// each page is answered only for its own requests.
class PresetStore : public presetPagesFixture
{
protected:
    // A page that asks beside "list".
    std::unique_ptr<pageclient::pageConnection> second;

    // The base SetUp runs first because connectPage needs the view server it starts.
    void SetUp() override
    {
        presetPagesFixture::SetUp();
        second = connectPage("second");
    }
    // The null check covers a SetUp that stopped before the second page was connected; the page is
    // closed before the base fixture tears down the server.
    void TearDown() override
    {
        if (second)
            second->close();
        presetPagesFixture::TearDown();
    }

    // Tests inject device reports and completions through this handler's notify, as if they came
    // from the device. The same handler is used for recall and set_preset reports, and the waiting
    // pages are answered from them.
    ntvcmd *handler() { return view->commandHandler("store_preset"); }

    // A preset stored through the hub, once the preset list heard of it
    // (its copy and the new current preset).
    void storeQuietly(int number, const QString &label)
    {
        // The count is taken before the store so that the wait below counts only the frames this
        // store causes.
        const int before = int(panel->frames().size());
        ASSERT_TRUE(store(number, label));
        // Two frames: the copy of the store reply and the new current preset. Waiting for both
        // keeps them out of the counts that later tests take.
        ASSERT_TRUE(panel->waitForFrames(before + 2));
    }
    void protect(int number)
    {
        // The stored record is written back with scnOption 1, so the preset is protected and
        // refuses stores, clears and pastes.
        QVariantMap record = stored(number);
        record.insert("scnOption", 1u);
        const int before = int(other->frames().size());
        ASSERT_TRUE(hub->set("cmd_ScnInfo", record));
        // Waiting for the other page to hear the change means the model holds the protection
        // before the next command is sent.
        ASSERT_TRUE(other->waitForFrames(before + 1));
    }
    // The preset list's frame count once everything sent ahead of a marker
    // came (frames ahead of it count too).
    int settledPanel()
    {
        // The marker's result is ignored here; only the count after everything ahead of the marker
        // arrived matters.
        quietBehindMarker(*panel);
        return int(panel->frames().size());
    }
    // Labels of the stored presets by slot.
    QMap<QString, QString> presetLabels()
    {
        QVariantMap keys;
        QList<QVariantMap> records;
        // Every record getList returns is keyed by its scnNo as text, e.g. {"3": "Three"}; an
        // empty map means no preset is stored.
        EXPECT_TRUE(hub->getList("cmd_ScnInfo", keys, records));
        QMap<QString, QString> labels;
        for (const QVariantMap &record : records)
            labels.insert(record.value("scnNo").toString(), record.value("scnLabel").toString());
        return labels;
    }
    bool bufferFilled()
    {
        QVariantMap buffer;
        EXPECT_TRUE(hub->get("cmd_IsPstCopy", buffer));
        // isCopyBuf is false both when nothing was ever copied and after copying an empty slot.
        return buffer.value("isCopyBuf").toBool();
    }
    // Sends from a page and returns the one frame it gets in answer.
    QString askFrom(pageclient::pageConnection &page, const QString &command)
    {
        // The count is taken before sending so that the returned frame is the first one that
        // follows this command.
        const int before = int(page.frames().size());
        EXPECT_TRUE(page.sendFrame(command));
        EXPECT_TRUE(page.waitForFrames(before + 1));
        // The quiet check fails the test if a second frame follows the answer.
        EXPECT_TRUE(quietBehindMarker(page));
        return page.frames().value(before);
    }
    // Whether the preset list receives the text (among the current preset's
    // changes), once.
    bool panelReceives(const QString &json)
    {
        // Waits up to ten seconds for the text, then lets everything ahead of a marker arrive, so
        // a duplicate sent behind the first copy is counted too. It returns true only for exactly
        // one copy.
        if (!QTest::qWaitFor([&] { return panel->frames().contains(json); }, 10000))
            return false;
        settledPanel();
        return panel->frames().count(json) == 1;
    }
    // The preset list hears nothing more than it has.
    void expectPanelQuiet(int frames)
    {
        EXPECT_TRUE(quietBehindMarker(*panel));
        // The given count is normally taken with settledPanel(), so any frame since then fails the
        // test.
        EXPECT_EQ(int(panel->frames().size()), frames);
    }
    // Only the recording manager's status changes. No status notification is sent here, unlike the
    // test that sends ntf_DevStatus itself.
    void goOnline() { modules.com->status = deviceStatus::online; }
};

TEST_F(PresetStore, aStoreIntoAnEmptySlotTakesTheDefaultFlagsAndAnswersThePageAndTheList)
{
    // The attribute holds "&amp;quot;", which the XML parse turns into "&quot;". The reply echoes
    // that, and the model stores the decoded form, 'Hall "A"', as checked below.
    const QString reply = ask(
        R"(<cmd cmd="store_preset" no="3" option="0" scheduler="1" label="Hall &amp;quot;A&amp;quot;"/>)");
    const QString expected = storeReply(members("3", "Hall &quot;A&quot;", "0", "1"), "ok", "");
    EXPECT_EQ(reply, expected);
    // The panel's first frame is the same reply text the asking page got; the second is the
    // current preset's change.
    ASSERT_TRUE(panel->waitForFrames(2));
    EXPECT_EQ(panel->frames().first(), expected);
    EXPECT_TRUE(quietBehindMarker(*other));

    const QVariantMap record = stored(3);
    EXPECT_EQ(record.value("scnLabel").toString(), "Hall \"A\"");
    // A store into an empty slot takes these defaults, whatever the request sent, except the
    // scheduler flag, which follows scheduler="1".
    EXPECT_EQ(record.value("scnPNLPartial").toString(), eightOnes);
    EXPECT_EQ(record.value("scnSCPPartial").toString(), eightOnes);
    EXPECT_EQ(record.value("scnGPI").toString(), "2/2/2/2/2/2/2/2");
    EXPECT_EQ(record.value("scnMP3Partial").toString(), "1");
    EXPECT_TRUE(record.value("scnEnableScd").toBool());
}

// Over a stored preset the model keeps its record and takes only the
// settings anew.
TEST_F(PresetStore, aStoreOverAPresetKeepsItsRecordAndAProtectedOneIsRefused)
{
    storeQuietly(2, "Two");
    // Changes the GPI flags of preset 2 through the hub. Both the other page and the panel, as its
    // third frame, hear of it before the store over it.
    QVariantMap flags{{"scnNo", 2}, {"scnGPI", "0/0/0/0/0/0/0/1"}};
    ASSERT_TRUE(hub->set("cmd_ScnGpiOut", flags));
    ASSERT_TRUE(other->waitForFrames(1));
    ASSERT_TRUE(panel->waitForFrames(3));

    // The reply keeps the old label "Two" and option and scheduler "0", although the request asked
    // for "New" and scheduler 1: only the settings are taken anew.
    EXPECT_EQ(ask(R"(<cmd cmd="store_preset" no="2" option="0" scheduler="1" label="New"/>)"),
        storeReply(members("2", "Two"), "ok", ""));
    // The GPI flags set through the hub survive the store over the preset.
    EXPECT_EQ(stored(2).value("scnGPI").toString(), "0/0/0/0/0/0/0/1");

    protect(2);
    // The panel count is taken after protecting, so the protection's own frames are not held
    // against the refused store.
    const int panelBefore = settledPanel();
    const QJsonObject refused
        = parsed(ask(R"(<cmd cmd="store_preset" no="2" option="0" scheduler="0" label="x"/>)"));
    EXPECT_EQ(refused.value("result"), "ng");
    EXPECT_EQ(refused.value("message"), storeError);
    EXPECT_EQ(refused.value("no"), "2");
    // A refused store sends nothing to the preset list.
    expectPanelQuiet(panelBefore);
    EXPECT_EQ(stored(2).value("scnLabel").toString(), "Two");
}

TEST_F(PresetStore, twoPagesStoringInTurnEachGetTheirOwnReply)
{
    // Both commands are sent before any wait, so the two stores are under way together. Each page
    // must still receive exactly its own reply.
    ASSERT_TRUE(list->sendFrame(R"(<cmd cmd="store_preset" no="1" option="0" label="L"/>)"));
    ASSERT_TRUE(second->sendFrame(R"(<cmd cmd="store_preset" no="4" option="0" label="S"/>)"));
    ASSERT_TRUE(list->waitForFrames(1));
    ASSERT_TRUE(second->waitForFrames(1));
    EXPECT_TRUE(quietBehindMarker(*list));
    EXPECT_TRUE(quietBehindMarker(*second));
    EXPECT_EQ(list->frames(), QStringList{storeReply(members("1", "L"), "ok", "")});
    EXPECT_EQ(second->frames(), QStringList{storeReply(members("4", "S"), "ok", "")});
}

TEST_F(PresetStore, aStoreNobodyWaitsForReachesThePresetListOnly)
{
    // A store through the hub, with no page asking, reaches the preset list only, as its copy of a
    // store reply plus the current preset.
    ASSERT_TRUE(store(5, "Five"));
    ASSERT_TRUE(panel->waitForFrames(2));
    const QJsonObject copy = parsed(panel->frames().first());
    EXPECT_EQ(copy.value("cmd"), "store_preset_reply");
    EXPECT_EQ(copy.value("result"), "ok");
    EXPECT_EQ(copy.value("label"), "Five");
    EXPECT_TRUE(quietBehindMarker(*list));
    EXPECT_TRUE(other->frames().isEmpty());
    EXPECT_TRUE(second->frames().isEmpty());
}

TEST_F(PresetStore, aRecallAnswersThePageAndTheList)
{
    storeQuietly(2, "Two");
    storeQuietly(3, "Three");
    // Slot 3 was stored last and is current, so recalling 2 must move the current preset back, as
    // checked below.
    const QString expected = recallReply("2", "ok", "");
    EXPECT_EQ(ask(R"(<cmd cmd="recall_preset" no="2" dev="1"/>)"), expected);
    EXPECT_TRUE(panelReceives(expected));
    QVariantMap current;
    ASSERT_TRUE(hub->get("cmd_CurScene", current));
    EXPECT_EQ(current.value("scnNo").toUInt(), 2u);
}

TEST_F(PresetStore, aRecallThatCannotBeDoneIsRefusedAtOnce)
{
    storeQuietly(2, "Two");
    const int panelBefore = settledPanel();
    const struct
    {
        // attributes is pasted into the command as it stands. no is what the reply echoes: empty
        // when no attribute is sent.
        const char *title, *attributes, *no;
    } rows[] = {
        {"emptySlot", R"(no="7" dev="1")", "7"},
        {"outOfRange", R"(no="100000" dev="1")", "100000"},
        {"devInLetters", R"(no="2" dev="x")", "2"},
        {"devMissing", R"(no="2")", "2"},
        {"numberInLetters", R"(no="two" dev="1")", "two"},
        {"numberSigned", R"(no="+2" dev="1")", "+2"},
        {"noAttributes", "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        // Every row gets the same refusal text, and the panel stays quiet, so nothing is sent to
        // the preset list for a recall that cannot be done.
        EXPECT_EQ(ask(QStringLiteral(R"(<cmd cmd="recall_preset" %1/>)").arg(row.attributes)),
            recallReply(row.no, "ng", recallError));
    }
    expectPanelQuiet(panelBefore);
    QVariantMap current;
    ASSERT_TRUE(hub->get("cmd_CurScene", current));
    // The current preset is still 2 because every recall above was refused.
    EXPECT_EQ(current.value("scnNo").toUInt(), 2u); // from the store
}

// Online, the hub leaves a recall in the editor alone: nothing would ever
// complete it, and its entry would take the next recall's completion.
TEST_F(PresetStore, anOnlineRecallInTheEditorAloneIsRefusedAndTheNextRecallIsAnsweredToItsPage)
{
    storeQuietly(2, "Two");
    goOnline();
    // Clearing the log means the checks below see only the requests made in this test.
    log().clear();
    EXPECT_EQ(
        ask(R"(<cmd cmd="recall_preset" no="2" dev="0"/>)"), recallReply("2", "ng", recallError));
    // dev="0" asks for the recall in the editor alone. Online it is refused before any request
    // reaches the manager.
    EXPECT_FALSE(log().contains("com set cmd_ScnRecall"));

    ASSERT_TRUE(second->sendFrame(R"(<cmd cmd="recall_preset" no="2" dev="1"/>)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("com set cmd_ScnRecall"); }, 10000));
    // The recorded request carries enabled 1 and scnStoreRecall 0, so it is a page's own recall,
    // not the one that follows a store.
    EXPECT_EQ(modules.com->maps.last().value("enabled").toUInt(), 1u);
    EXPECT_EQ(modules.com->maps.last().value("scnStoreRecall").toUInt(), 0u);
    // The page gets nothing until the device's completion is injected below.
    EXPECT_TRUE(quietBehindMarker(*second)); // waits for the device

    // A completion for slot 2 answers only the page that is waiting, and the list, which has no
    // recall open, hears nothing.
    EXPECT_TRUE(handler()->notify("ntf_ScnRecall", {{"scnNo", 2u}, {"scnStoreRecall", 0u}}));
    ASSERT_TRUE(second->waitForFrames(1));
    EXPECT_EQ(second->frames(), QStringList{recallReply("2", "ok", "")});
    EXPECT_TRUE(quietBehindMarker(*list));
}

// The recall that follows an online store is the model's own: the page that
// waits for its recall is still answered afterwards.
TEST_F(PresetStore, aStoresOwnRecallLeavesAWaitingPageItsEntry)
{
    storeQuietly(2, "Two");
    goOnline();
    ASSERT_TRUE(list->sendFrame(R"(<cmd cmd="recall_preset" no="2" dev="1"/>)"));
    // The list's recall is now waiting for the device.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("com set cmd_ScnRecall"); }, 10000));

    // The manager is switched offline before the two sets through the hub below.
    modules.com->status = deviceStatus::offline;
    QVariantMap storeRecall{{"scnNo", 2u}, {"scnStoreRecall", true}};
    // A recall flagged as a store's own must leave the list's entry in place, so the list hears
    // nothing.
    ASSERT_TRUE(hub->set("cmd_ScnRecall", storeRecall));
    EXPECT_TRUE(quietBehindMarker(*list));

    QVariantMap recall = stored(2);
    recall.insert("scnStoreRecall", 0u);
    // The same slot's recall without the store flag is the one the list waited for, and it is
    // answered exactly once.
    ASSERT_TRUE(hub->set("cmd_ScnRecall", recall));
    ASSERT_TRUE(list->waitForFrames(1));
    EXPECT_EQ(list->frames(), QStringList{recallReply("2", "ok", "")});
    EXPECT_TRUE(quietBehindMarker(*list));
}

// Online the device carries the store and recall out; its failure, or the
// abort of the operation that takes its echo into the model, reaches the
// waiting page; results still under way and a success of the device's part
// do not.
TEST_F(PresetStore, reportsOfTheDeviceAnswerTheWaitingPage)
{
    storeQuietly(2, "Two");
    goOnline();
    const struct
    {
        const char *command, *completion, *report;
        // The expected answer keeps a "%1" that each end's message fills in. The store rows show
        // an empty label and scheduler "1", not the stored preset's "Two".
        QString answer;
    } rows[] = {
        {R"(<cmd cmd="store_preset" no="2" option="0" label="x"/>)", "ntf_ScnStore", "cmd_ScnStore",
            storeReply(members("2", "", "0", "1"), "ng", "%1")},
        {R"(<cmd cmd="store_preset" no="2" option="0" label="x"/>)", "ntf_ScnStore",
            "ntf_OnlineStore", storeReply(members("2", "", "0", "1"), "ng", "%1")},
        {R"(<cmd cmd="recall_preset" no="2" dev="1"/>)", "ntf_ScnRecall", "cmd_ScnRecall",
            recallReply("2", "ng", "%1")},
        {R"(<cmd cmd="recall_preset" no="2" dev="1"/>)", "ntf_ScnRecall", "ntf_OnlineRecall",
            recallReply("2", "ng", "%1")},
    };
    const struct
    {
        quint32 result;
        const char *message;
    } ends[] = {{0x80000000u, "device said no"}, {0x80000001u, "aborted"}};
    for (const auto &row : rows) {
        for (const auto &end : ends) {
            // The result is printed in base 16, so a trace reads e.g. "cmd_ScnStore 80000000".
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(row.report).arg(end.result, 0, 16).toStdString());
            const int panelBefore = settledPanel();
            const int before = int(list->frames().size());
            // The recording manager's list of requests grows by one once the command reached the
            // device side, and only then are reports injected.
            const int requests = int(modules.com->maps.size());
            ASSERT_TRUE(list->sendFrame(row.command));
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return int(modules.com->maps.size()) > requests; }, 10000));

            // A report with result 0 and a completion with result 1 come first; neither may answer
            // the page, as the quiet check right after shows.
            EXPECT_TRUE(handler()->notify(row.report, {{"scnNo", 2u}, {"result", 0u}}));
            EXPECT_TRUE(handler()->notify(
                row.completion, {{"scnNo", 2u}, {"scnStoreRecall", 0u}, {"result", 1u}}));
            EXPECT_TRUE(quietBehindMarker(*list));

            EXPECT_TRUE(handler()->notify(
                row.report, {{"scnNo", 2u}, {"result", end.result}, {"message", end.message}}));
            // Only the failing report answers the page, with one frame carrying its message.
            ASSERT_TRUE(list->waitForFrames(before + 1));
            EXPECT_EQ(list->frames().last(), row.answer.arg(end.message));
            EXPECT_TRUE(quietBehindMarker(*list));
            EXPECT_EQ(int(list->frames().size()), before + 1);
            // A failure reaches the asking page alone; the preset list's count is unchanged.
            EXPECT_EQ(int(panel->frames().size()), panelBefore);
        }
    }
}

// Pages wait for the reports about their own preset: a report about
// another preset, or one that comes after its request was answered, reaches
// none of them.
TEST_F(PresetStore, eachPageIsAnsweredByTheReportsAboutItsOwnPreset)
{
    storeQuietly(2, "Two");
    storeQuietly(3, "Three");
    goOnline();
    const struct
    {
        const char *command, *completion, *failure, *reply;
    } rows[] = {
        {R"(<cmd cmd="store_preset" no="%1" option="0" label="x"/>)", "ntf_ScnStore",
            "ntf_OnlineStore", "store_preset_reply"},
        {R"(<cmd cmd="recall_preset" no="%1" dev="1"/>)", "ntf_ScnRecall", "cmd_ScnRecall",
            "recall_preset_reply"},
        {R"(<cmd cmd="set_preset" no="%1" option="0" scheduler="1" label="x"/>)", "ntf_ScnInfo",
            "cmd_ScnInfo", "set_preset_reply"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.reply);
        const int listBefore = int(list->frames().size());
        const int secondBefore = int(second->frames().size());
        const int requests = int(modules.com->maps.size());
        // The list asks about preset 2 and the second page about preset 3, with the same command,
        // so only the slot number tells the two waiting entries apart.
        ASSERT_TRUE(list->sendFrame(QString(row.command).arg(2)));
        ASSERT_TRUE(second->sendFrame(QString(row.command).arg(3)));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return int(modules.com->maps.size()) == requests + 2; }, 10000));

        // The device refuses the later request, and says so twice.
        const QVariantMap failure{{"scnNo", 3u}, {"result", 0x80000000u}, {"message", "no"}};
        EXPECT_TRUE(handler()->notify(row.failure, failure));
        // The failure is sent twice. The second page must get one frame, and the list, waiting on
        // another slot, none.
        EXPECT_TRUE(handler()->notify(row.failure, failure));
        ASSERT_TRUE(second->waitForFrames(secondBefore + 1));
        EXPECT_TRUE(quietBehindMarker(*list));

        QVariantMap done = stored(2);
        done.insert("scnStoreRecall", 0u);
        // The completion for slot 2, flagged as no store's recall, answers the list with ok.
        EXPECT_TRUE(handler()->notify(row.completion, done));
        ASSERT_TRUE(list->waitForFrames(listBefore + 1));
        for (auto *page : {list.get(), second.get()})
            EXPECT_TRUE(quietBehindMarker(*page));

        // Exactly one frame each: the repeated failure answered nobody twice, and the completion
        // did not reach the second page.
        ASSERT_EQ(int(list->frames().size()), listBefore + 1);
        const QJsonObject first = parsed(list->frames().last());
        EXPECT_EQ(first.value("cmd"), row.reply);
        EXPECT_EQ(first.value("no"), "2");
        EXPECT_EQ(first.value("result"), "ok");
        ASSERT_EQ(int(second->frames().size()), secondBefore + 1);
        const QJsonObject later = parsed(second->frames().last());
        EXPECT_EQ(later.value("cmd"), row.reply);
        EXPECT_EQ(later.value("no"), "3");
        EXPECT_EQ(later.value("result"), "ng");
        EXPECT_EQ(later.value("message"), "no");
    }
}

// While online a store, recall or edit is answered once the device's echo
// reached the model. When the device leaves online its echoes are no longer
// taken: the pages still waiting are answered then, and a report of those
// requests that comes later answers nobody, not the next page.
TEST_F(PresetStore, pagesWaitingForTheDevicesEchoAreAnsweredWhenItLeavesOnline)
{
    storeQuietly(2, "Two");
    storeQuietly(3, "Three");
    goOnline();
    // The count is taken after going online, so the wait below needs exactly the three new
    // requests.
    const int requests = int(modules.com->maps.size());
    ASSERT_TRUE(list->sendFrame(R"(<cmd cmd="store_preset" no="2" option="0" label="x"/>)"));
    ASSERT_TRUE(second->sendFrame(R"(<cmd cmd="recall_preset" no="3" dev="1"/>)"));
    ASSERT_TRUE(list->sendFrame(
        R"(<cmd cmd="set_preset" no="3" option="0" scheduler="1" label="x"/>)"));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return int(modules.com->maps.size()) == requests + 3; }, 10000));
    // A status notification with devStatus 2 answers none of the waiting pages.
    hub->notify("ntf_DevStatus", {{{"devStatus", 2u}}});
    EXPECT_TRUE(quietBehindMarker(*list));
    EXPECT_TRUE(list->frames().isEmpty());

    modules.com->status = deviceStatus::offline;
    // Once the manager reads offline and devStatus 1 is notified, every waiting request is
    // answered with ng: the list's store and set, and the second page's recall.
    hub->notify("ntf_DevStatus", {{{"devStatus", 1u}}});
    ASSERT_TRUE(list->waitForFrames(2));
    ASSERT_TRUE(second->waitForFrames(1));
    // The lost store and recall answer with the translated "Scene:StoreError" and
    // "Scene:RecallError" texts, not with a device message.
    const QString lost = QCoreApplication::translate("QObject", "Scene:StoreError");
    EXPECT_EQ(list->frames().first(), storeReply(members("2", "", "0", "1"), "ng", lost));
    EXPECT_EQ(parsed(list->frames().last()).value("cmd"), "set_preset_reply");
    EXPECT_EQ(parsed(list->frames().last()).value("no"), "3");
    EXPECT_EQ(parsed(list->frames().last()).value("result"), "ng");
    EXPECT_EQ(second->frames(),
        QStringList{recallReply(
            "3", "ng", QCoreApplication::translate("QObject", "Scene:RecallError"))});

    // The model does the next store itself and answers it; the device's
    // late failure of the first finds nobody.
    ASSERT_TRUE(list->sendFrame(R"(<cmd cmd="store_preset" no="2" option="0" label="x"/>)"));
    // Offline, the new store is answered ok by the model itself; it is the list's third frame.
    ASSERT_TRUE(list->waitForFrames(3));
    EXPECT_EQ(parsed(list->frames().last()).value("result"), "ok");
    EXPECT_TRUE(handler()->notify(
        "cmd_ScnStore", {{"scnNo", 2u}, {"result", 0x80000000u}, {"message", "late"}}));
    for (auto *page : {list.get(), second.get()})
        EXPECT_TRUE(quietBehindMarker(*page));
    EXPECT_EQ(list->frames().size(), 3);
    EXPECT_EQ(second->frames().size(), 1);
}

// A request refused at once must not take the entry of a page that still
// waits for the same completion.
TEST_F(PresetStore, aRefusedRequestLeavesAnotherPagesEntryAlone)
{
    storeQuietly(2, "Two");
    goOnline();
    ASSERT_TRUE(list->sendFrame(R"(<cmd cmd="store_preset" no="2" option="0" label="x"/>)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("com set cmd_ScnStore"); }, 10000));
    // A store with number "x" is refused at once. It must not take the list's pending store entry,
    // as the completion below shows.
    EXPECT_EQ(
        parsed(askFrom(*second, R"(<cmd cmd="store_preset" no="x" option="0"/>)")).value("result"),
        "ng");
    ASSERT_TRUE(list->sendFrame(R"(<cmd cmd="recall_preset" no="2" dev="1"/>)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return log().contains("com set cmd_ScnRecall"); }, 10000));
    // Online, an editor-only recall is refused at once and must leave the list's pending recall
    // entry alone.
    EXPECT_EQ(
        parsed(askFrom(*second, R"(<cmd cmd="recall_preset" no="2" dev="0"/>)")).value("result"),
        "ng");

    QVariantMap record = stored(2);
    // The store completion and then the recall completion answer the list in that order, each
    // once.
    EXPECT_TRUE(handler()->notify("ntf_ScnStore", record));
    record.insert("scnStoreRecall", 0u);
    EXPECT_TRUE(handler()->notify("ntf_ScnRecall", record));
    ASSERT_TRUE(list->waitForFrames(2));
    EXPECT_EQ(list->frames(),
        QStringList({storeReply(members("2", "Two"), "ok", ""), recallReply("2", "ok", "")}));
    EXPECT_TRUE(quietBehindMarker(*second));
    // The second page holds just its two refusals.
    EXPECT_EQ(second->frames().size(), 2);
}

TEST_F(PresetStore, clearAnswersAtOnce)
{
    storeQuietly(2, "Two");
    storeQuietly(3, "Three");
    protect(3);
    // Clear replies are compared as whole text, with the number echoed as sent.
    const QString reply = QStringLiteral(
        R"({"cmd":"clear_preset_reply", "guid":"A", "no":"%1", "result":"%2", "message":"%3"})");

    int panelBefore = settledPanel();
    // A protected preset is refused with setError, and the panel count and the label stay as they
    // were.
    EXPECT_EQ(ask(R"(<cmd cmd="clear_preset" no="3"/>)"), reply.arg("3", "ng", setError));
    expectPanelQuiet(panelBefore);
    EXPECT_EQ(stored(3).value("scnLabel").toString(), "Three");

    // Clearing a stored slot and an empty slot both answer ok, and the panel gets one copy each,
    // so panelBefore grows by one per row.
    for (const char *no : {"2", "9"}) { // stored, empty
        SCOPED_TRACE(no);
        const QString expected = reply.arg(no, "ok", "");
        EXPECT_EQ(ask(QStringLiteral(R"(<cmd cmd="clear_preset" no="%1"/>)").arg(no)), expected);
        ASSERT_TRUE(panel->waitForFrames(panelBefore + 1));
        EXPECT_EQ(panel->frames().last(), expected);
        expectPanelQuiet(++panelBefore);
    }
    // Only the protected preset is left.
    EXPECT_EQ(presetLabels(), (QMap<QString, QString>{{"3", "Three"}}));
}

// This template has no space after the first comma, unlike the others, and replies are compared as
// whole text.
const QString cutReply = QStringLiteral(
    R"({"cmd":"cut_preset_reply","guid":"A", "no":"%1", "result":"%2", "message":"%3"})");
const QString copyReply = QStringLiteral(
    R"({"cmd":"copy_preset_reply", "guid":"A", "no":"%1", "result":"%2", "message":"%3"})");
// Paste and insert replies carry the slot's members after the message, filled in as %3.
const QString pasteReply = QStringLiteral(
    R"({"cmd":"paste_preset_reply", "guid":"A", "result":"%1", "message":"%2", %3})");
const QString insertReply = QStringLiteral(
    R"({"cmd":"insert_preset_reply", "guid":"A", "result":"%1", "message":"%2", %3})");
const QString bufferReply = QStringLiteral(
    R"({"cmd":"has_preset_buffer_reply", "guid":"A", "result":"%1", "message":"%2"})");
// An empty slot as the preset replies show it.
const QString emptySlot = QStringLiteral(
    R"("iphone":"","label":"","no":"%1","option":"0","pnl":"","scheduler":"1","status":"0")");

TEST_F(PresetStore, cutGoesToThePageAndTheListCopyToThePageOnly)
{
    storeQuietly(1, "One");
    storeQuietly(2, "Two");
    int panelBefore = settledPanel();

    // A copy answers only the asking page; the preset list hears nothing of it.
    EXPECT_EQ(ask(R"(<cmd cmd="copy_preset" no="2"/>)"), copyReply.arg("2", "ok", ""));
    expectPanelQuiet(panelBefore);
    EXPECT_EQ(ask(R"(<cmd cmd="has_preset_buffer"/>)"), bufferReply.arg("ok", ""));

    const QString cut = cutReply.arg("1", "ok", "");
    EXPECT_EQ(ask(R"(<cmd cmd="cut_preset" no="1"/>)"), cut);
    // A cut, unlike a copy, also reaches the preset list, once.
    EXPECT_TRUE(panelReceives(cut));
    // The later preset moved down into the cut one's slot.
    EXPECT_EQ(presetLabels(), (QMap<QString, QString>{{"1", "Two"}}));
}

TEST_F(PresetStore, copyOfAnEmptySlotEmptiesTheBuffer)
{
    storeQuietly(1, "One");
    ASSERT_EQ(ask(R"(<cmd cmd="copy_preset" no="1"/>)"), copyReply.arg("1", "ok", ""));
    // Copying empty slot 6 after slot 1 leaves the buffer empty, so has_preset_buffer then answers
    // ng.
    EXPECT_EQ(ask(R"(<cmd cmd="copy_preset" no="6"/>)"), copyReply.arg("6", "ok", ""));
    EXPECT_EQ(ask(R"(<cmd cmd="has_preset_buffer"/>)"), bufferReply.arg("ng", ""));
}

TEST_F(PresetStore, pasteWritesTheBufferIntoTheSlot)
{
    storeQuietly(1, "One");
    ASSERT_EQ(ask(R"(<cmd cmd="copy_preset" no="1"/>)"), copyReply.arg("1", "ok", ""));
    EXPECT_EQ(
        ask(R"(<cmd cmd="paste_preset" no="5"/>)"), pasteReply.arg("ok", "", members("5", "One")));
    // The source slot keeps its preset.
    EXPECT_EQ(presetLabels(), (QMap<QString, QString>{{"1", "One"}, {"5", "One"}}));
}

// A slot as a paste from an empty buffer shows it.
const QString noData = QStringLiteral(
    R"("iphone":"","label":"[No Data]","no":"%1","option":"0","pnl":"","scheduler":"1","status":"0")");

// One case of a paste or insert from an empty buffer, with the labels expected afterwards.
struct emptyBufferRow
{
    const char *title;
    const char *command; // %1 stands for the "no" attribute
    // Points at pasteReply or insertReply, which take the same three arguments.
    const QString *reply;
    const char *no;
    bool copiedEmpty; // the buffer emptied by copying an empty slot, else never filled
    QMap<QString, QString> after; // the presets' labels by slot
};

// Lets googletest print a row by its title instead of its bytes.
void PrintTo(const emptyBufferRow &row, std::ostream *out)
{
    *out << row.title;
}

// Runs the PresetStore fixture once per row given below.
class EmptyPresetBuffer : public PresetStore, public testing::WithParamInterface<emptyBufferRow>
{};

// An empty buffer pastes nothing: the slot is cleared (an insert only makes
// room), and the page and the preset list see it as "[No Data]".
TEST_P(EmptyPresetBuffer, pasteClearsTheSlotAndInsertMakesRoom)
{
    const emptyBufferRow &row = GetParam();
    storeQuietly(1, "One");
    storeQuietly(4, "Four");
    // Copying slot 1 and then empty slot 6 fills the buffer and empties it again. Without this the
    // buffer was never filled.
    if (row.copiedEmpty) {
        ASSERT_EQ(ask(R"(<cmd cmd="copy_preset" no="1"/>)"), copyReply.arg("1", "ok", ""));
        ASSERT_EQ(ask(R"(<cmd cmd="copy_preset" no="6"/>)"), copyReply.arg("6", "ok", ""));
    }
    // Either command's reply shows the slot as noData, e.g. "no":"4" with label "[No Data]".
    const QString reply = row.reply->arg("ok", "", noData.arg(row.no));
    EXPECT_EQ(ask(QString::fromLatin1(row.command).arg(row.no)), reply);
    EXPECT_TRUE(panelReceives(reply));
    // For example, inserting at 1 after the copies clears slot 1 and moves One from 1 to 2 and
    // Four from 4 to 5. Inserting at empty slot 2 moves only Four, to 5.
    EXPECT_EQ(presetLabels(), row.after);
    // The buffer is still empty afterwards.
    EXPECT_FALSE(bufferFilled());
}

// Test names use each row's title, so titles must be distinct and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, EmptyPresetBuffer,
    testing::Values(emptyBufferRow{"pasteOntoAPreset", R"(<cmd cmd="paste_preset" no="%1"/>)",
                        &pasteReply, "4", false, {{"1", "One"}}},
        emptyBufferRow{"pasteOntoAPresetAfterCopyingAnEmptySlot",
            R"(<cmd cmd="paste_preset" no="%1"/>)", &pasteReply, "1", true, {{"4", "Four"}}},
        emptyBufferRow{"pasteIntoAnEmptySlot", R"(<cmd cmd="paste_preset" no="%1"/>)", &pasteReply,
            "6", false, {{"1", "One"}, {"4", "Four"}}},
        emptyBufferRow{"insertBeforeAPreset", R"(<cmd cmd="insert_preset" no="%1"/>)",
            &insertReply, "1", true, {{"2", "One"}, {"5", "Four"}}},
        emptyBufferRow{"insertAtAnEmptySlot", R"(<cmd cmd="insert_preset" no="%1"/>)",
            &insertReply, "2", false, {{"1", "One"}, {"5", "Four"}}}),
    [](const testing::TestParamInfo<emptyBufferRow> &info) { return std::string(info.param.title); });

// A protected preset stays as it is, whatever the buffer holds.
TEST_F(PresetStore, anEmptyBufferPastedOntoAProtectedPresetIsRefused)
{
    storeQuietly(2, "Two");
    protect(2);
    const int panelBefore = settledPanel();
    // Even with nothing to paste, the protected slot is refused with setError, and the reply shows
    // it as noData.
    EXPECT_EQ(ask(R"(<cmd cmd="paste_preset" no="2"/>)"),
        pasteReply.arg("ng", setError, noData.arg("2")));
    expectPanelQuiet(panelBefore);
    EXPECT_EQ(stored(2).value("scnLabel").toString(), "Two");
}

TEST_F(PresetStore, pasteOntoAProtectedPresetIsRefusedAndShowsItUnchanged)
{
    storeQuietly(1, "One");
    storeQuietly(2, "Two");
    protect(2);
    ASSERT_EQ(ask(R"(<cmd cmd="copy_preset" no="1"/>)"), copyReply.arg("1", "ok", ""));
    const int panelBefore = settledPanel();
    // The refusal shows the protected slot as stored: label "Two" and option "1".
    EXPECT_EQ(ask(R"(<cmd cmd="paste_preset" no="2"/>)"),
        pasteReply.arg("ng", setError, members("2", "Two", "1")));
    expectPanelQuiet(panelBefore);
    EXPECT_EQ(stored(2).value("scnLabel").toString(), "Two");
}

TEST_F(PresetStore, insertMovesThePresetsUpAndNeedsTheLastSlotFree)
{
    storeQuietly(1, "One");
    storeQuietly(2, "Two");
    ASSERT_EQ(ask(R"(<cmd cmd="copy_preset" no="2"/>)"), copyReply.arg("2", "ok", ""));
    // Inserting the copy of 2 at slot 1 moves One and Two up by one, giving {1: Two, 2: One, 3:
    // Two}.
    const QString inserted = insertReply.arg("ok", "", members("1", "Two"));
    EXPECT_EQ(ask(R"(<cmd cmd="insert_preset" no="1"/>)"), inserted);
    EXPECT_TRUE(panelReceives(inserted));
    EXPECT_EQ(presetLabels(), (QMap<QString, QString>{{"1", "Two"}, {"2", "One"}, {"3", "Two"}}));

    // This test takes slot 99 as the last one. With it occupied, an insert is refused and no label
    // moves.
    storeQuietly(99, "Last");
    const QMap<QString, QString> before = presetLabels();
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="insert_preset" no="1"/>)")).value("result"), "ng");
    EXPECT_EQ(presetLabels(), before);
}

struct malformedRow
{
    // Also the reply's command name without "_reply".
    const char *title; // the command
    const char *command; // %1 stands for the "no" attribute
    const char *message;
};

void PrintTo(const malformedRow &row, std::ostream *out)
{
    *out << row.title;
}

class MalformedPresetCommand : public PresetStore, public testing::WithParamInterface<malformedRow>
{
};

// Without a number, with letters, with a sign, with spaces around a slot's
// number, or with a number far too long for any slot, nothing is written and
// the page hears "ng".
TEST_P(MalformedPresetCommand, isRefusedAndWritesNothing)
{
    const malformedRow &row = GetParam();
    storeQuietly(0, "Zero");
    storeQuietly(1, "One");
    // The buffer is filled first, so each refused cut or copy can be seen to leave it filled.
    ASSERT_EQ(ask(R"(<cmd cmd="copy_preset" no="1"/>)"), copyReply.arg("1", "ok", ""));
    const QMap<QString, QString> before = presetLabels();
    const QVariantMap zero = stored(0);
    const int panelBefore = settledPanel();
    // 614,400 sevens, far longer than any slot number.
    const QString hugeNumber(600 * 1024, QLatin1Char('7'));
    for (const QString &no : {QString(), QStringLiteral("one"), QStringLiteral("+1"),
             QStringLiteral("-0"), QStringLiteral(" 1 "), QStringLiteral("1 "), hugeNumber}) {
        // Only the first eight characters go into the trace, so the long number does not flood the
        // output.
        SCOPED_TRACE(no.left(8).toStdString());
        // QString() is null, and a null number leaves the command without any no attribute.
        const QString attributes = no.isNull() ? QString() : QStringLiteral(R"(no="%1")").arg(no);
        const QString reply = ask(QString::fromLatin1(row.command).arg(attributes));
        const QJsonObject object = parsed(reply);
        EXPECT_EQ(object.value("result"), "ng");
        EXPECT_EQ(object.value("message").toString(), QString::fromLatin1(row.message));
        EXPECT_EQ(object.value("cmd").toString(), QString::fromLatin1(row.title) + "_reply");
        // No refused command may fill or empty the buffer.
        EXPECT_TRUE(bufferFilled());
    }
    expectPanelQuiet(panelBefore);
    EXPECT_EQ(presetLabels(), before);
    // Slot 0's whole record is compared, so an invalid number that read as 0 would show up here.
    EXPECT_EQ(stored(0), zero);
    QVariantMap current;
    ASSERT_TRUE(hub->get("cmd_CurScene", current));
    // The current preset is still 1, from the last store.
    EXPECT_EQ(current.value("scnNo").toUInt(), 1u);
}

// Each command has its own refusal text: clear, paste and insert share the set message, and cut
// and copy share the get message.
INSTANTIATE_TEST_SUITE_P(Rows, MalformedPresetCommand,
    testing::Values(malformedRow{"store_preset",
                        R"(<cmd cmd="store_preset" %1 option="0" scheduler="1" label="x"/>)",
                        "Failed to store the Preset."},
        malformedRow{"recall_preset", R"(<cmd cmd="recall_preset" %1 dev="1"/>)",
            "Failed to recall the Preset."},
        malformedRow{
            "clear_preset", R"(<cmd cmd="clear_preset" %1/>)", "Failed to set Preset information."},
        malformedRow{
            "cut_preset", R"(<cmd cmd="cut_preset" %1/>)", "Failed to get Preset information."},
        malformedRow{
            "copy_preset", R"(<cmd cmd="copy_preset" %1/>)", "Failed to get Preset information."},
        malformedRow{
            "paste_preset", R"(<cmd cmd="paste_preset" %1/>)", "Failed to set Preset information."},
        malformedRow{"insert_preset", R"(<cmd cmd="insert_preset" %1/>)",
            "Failed to set Preset information."}),
    [](const testing::TestParamInfo<malformedRow> &info) { return std::string(info.param.title); });

// A slot's number written with leading zeros names that slot.
TEST_F(PresetStore, aNumberWithLeadingZerosNamesItsSlot)
{
    // Forty zeros and then a 3: 41 characters that still name slot 3.
    const QString paddedThree = QString(40, QLatin1Char('0')) + QLatin1Char('3');
    // "00" reads as option 0 and "01" turns the scheduler on, as checked below.
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="store_preset" no="03" option="00" scheduler="01" label="Three"/>)"))
                  .value("result"),
        "ok");
    EXPECT_EQ(presetLabels(), (QMap<QString, QString>{{"3", "Three"}}));
    EXPECT_EQ(stored(3).value("scnOption").toUInt(), 0u);
    EXPECT_TRUE(stored(3).value("scnEnableScd").toBool());
    // The reply echoes the number as sent, zeros included.
    EXPECT_EQ(ask(QStringLiteral(R"(<cmd cmd="copy_preset" no="%1"/>)").arg(paddedThree)),
        copyReply.arg(paddedThree, "ok", ""));
    // The paste's reply shows "005" as its number, while the model stores the preset in slot 5.
    EXPECT_EQ(ask(R"(<cmd cmd="paste_preset" no="005"/>)"),
        pasteReply.arg("ok", "", members("005", "Three", "0", "1")));
    EXPECT_EQ(ask(R"(<cmd cmd="clear_preset" no="0003"/>)"),
        QStringLiteral(R"({"cmd":"clear_preset_reply", "guid":"A", "no":"0003", "result":"ok", "message":""})"));
    // Clearing "0003" removed slot 3, so only the paste in slot 5 remains.
    EXPECT_EQ(presetLabels(), (QMap<QString, QString>{{"5", "Three"}}));
}

// The option must read as a number too: letters would store an unprotected
// preset the page never asked for.
TEST_F(PresetStore, aStoreWithAnOptionInLettersIsRefused)
{
    // The option "one" is refused with the store text, and no preset is stored.
    EXPECT_EQ(
        parsed(ask(R"(<cmd cmd="store_preset" no="1" option="one" label="x"/>)")).value("message"),
        storeError);
    EXPECT_TRUE(presetLabels().isEmpty());
}

} // namespace
