/*
 * Tests the online scene operations through the real hub and model, with the real manager linked
 * to the simulated device and set online. Covered are recalls, clears, edits and stores. A store
 * reads preset files from the device's internal and external folders and writes them into the
 * model, putting back what it replaced if a write fails. Also covered are aborts, and whether each
 * operation can take over what the device reports for the scene memories it is given. The fixture
 * can swap the store and edit operations to use test memories and seed three preset files on the
 * device. It counts reports only after a later operation has reported, since operations run in
 * turn.
 */
#include "englishTranslation.h"
#include "files/sceneTableManager.h"
#include "onlineHubFixture.h"
#include "sceneRecords.h"
#include "sequencers/comseq_scene.h"

#include <QDir>
#include <QFile>

namespace {

// Expected codes in the unsigned form the reports carry.
constexpr quint32 failed = code(resultCode::failed);
constexpr quint32 aborted = code(resultCode::aborted);

class OnlineScene : public onlineHubTest
{
public:
    englishTranslation messages{":/Message"};

    void SetUp() override
    {
        onlineHubTest::SetUp();
        goOnline();
    }

    // Only the store and edit operations are replaced. Recall and clear keep the manager's own
    // factories.
    void useTestMemories()
    {
        auto &factory = manager().sequencerFactory();
        factory.setOperation(requestKind::set, "ntf_OnlineStore",
            [](comManager *m) { return std::make_unique<comseq_sceneStore>(m, testMemories()); });
        factory.setOperation(requestKind::set, "ntf_OnlineEdit",
            [](comManager *m) { return std::make_unique<comseq_sceneEdit>(m, testMemories()); });
    }
    // One preset in the internal folder and one in each of the first two external folders. The
    // contents are plain text so the model's copies can be compared byte for byte.
    void seedPresets()
    {
        sim.state().files.write(internalFolder + "HALL.PST", "internal bytes");
        sim.state().files.write(externalFolders.at(0) + "IOA.PST", "first external");
        sim.state().files.write(externalFolders.at(1) + "IOB.PST", "second external");
    }
    // Scene 3 by default, with state and mode 0 so the store runs normally.
    QVariantMap storeRequest(const QByteArray &item, quint16 number = 3)
    {
        return {{"scnNo", number}, {"scnState", 0}, {"scnMode", 0}, {"scnItem", item}};
    }
    // An empty map when the hub refuses the get, e.g. for a scene the model does not have.
    QVariantMap modelScene(quint16 number)
    {
        QVariantMap scene{{"scnNo", number}};
        return hub->get("cmd_ScnInfo", scene) ? scene : QVariantMap();
    }
    // An empty array when the hub refuses the get or holds no data for that preset.
    QByteArray modelPreset(const QString &memory, const QString &name)
    {
        QVariantMap preset{{"mem", memory}, {"name", name}};
        return hub->get("cmd_ScnPreset", preset) ? preset.value("PstData").toByteArray()
                                                 : QByteArray();
    }
    // The paths of the file reads the device received from a log index on.
    QStringList fileReadsFrom(int first)
    {
        QStringList paths;
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        for (int i = first; i < entries.size(); ++i) {
            const devsim::LogEntry &entry = entries.at(i);
            if (entry.kind == devsim::LogEntry::MessageIn && entry.is(2, 0))
                paths.append(entry.blocks.value(0).join(QLatin1Char(' ')));
        }
        return paths;
    }
    // Every report of the name, once an operation of another name asked for
    // behind it reported: operations run in turn, so no report of the name
    // can come later.
    QList<QVariantMap> settledReports(const QString &name)
    {
        // A clear is fenced with a recall and every other name with a clear, so the fence never
        // reports under the name being counted.
        const bool clearing = name == QLatin1String("ntf_OnlineClear");
        const QString marker = clearing ? "ntf_OnlineRecall" : "ntf_OnlineClear";
        // Each fails at once.
        QVariantMap request = clearing ? QVariantMap{{"scnNo", 1}, {"scnState", 5}}
                                       : QVariantMap{{"scnState", 0}};
        // The marker's own count before it is sent, so the wait below targets its new report.
        const int before = int(reports(marker).size());
        EXPECT_TRUE(manager().set(marker, request));
        EXPECT_FALSE(waitReport(marker, before + 1).isEmpty());
        return reports(name);
    }
};

// The exact English texts the failure reports must carry.
const char *storeError = "Failed to store the Preset due to a communication error. Confirm that "
                         "the device is connected properly and store again.";
const char *editError = "Failed to update the Preset information due to a communication error. "
                        "Confirm that the device is connected properly and update again.";
const char *recallError = "Failed to recall the Preset due to a communication error. Confirm that "
                          "the device is connected properly and recall again.";

} // namespace

// A recall still under way (scnState 1) reports success and leaves the current scene alone. A
// finished one (scnState 0) makes scene 4 current.
TEST_F(OnlineScene, aRecallUnderWayWritesNothingAndAFinishedOneRecalls)
{
    QVariantMap store{{"scnNo", 4u}, {"scnLabel", "Four"}};
    // The scene is put into the model while offline, and the manager is back online before the
    // recalls.
    manager().setOnline(false);
    ASSERT_TRUE(hub->set("cmd_ScnStore", store));
    manager().setOnline(true);
    QVariantMap before;
    ASSERT_TRUE(hub->get("cmd_CurScene", before));

    // runAtOnce completes before returning, so the reports are read without waiting.
    ASSERT_TRUE(manager().runAtOnce("ntf_OnlineRecall", {{"scnNo", 4}, {"scnState", 1}}));
    QVariantMap current;
    ASSERT_TRUE(hub->get("cmd_CurScene", current));
    EXPECT_EQ(current, before);
    ASSERT_EQ(reports("ntf_OnlineRecall").size(), 1);
    EXPECT_EQ(reports("ntf_OnlineRecall").first().value("result").toUInt(), 0u);
    EXPECT_EQ(reports("ntf_OnlineRecall").first().value("scnNo").toInt(), 4);

    ASSERT_TRUE(manager().runAtOnce("ntf_OnlineRecall", {{"scnNo", 4}, {"scnState", 0}}));
    ASSERT_TRUE(hub->get("cmd_CurScene", current));
    EXPECT_EQ(current.value("scnNo").toInt(), 4);
    EXPECT_EQ(reports("ntf_OnlineRecall").last().value("result").toUInt(), 0u);
}

// Each failure is one report, with its translated message.
TEST_F(OnlineScene, aFailureSendsOneReport)
{
    struct Case
    {
        const char *name;
        QVariantMap request;
        const char *message;
    };
    // Each request fails on its own: a clear without a scene number, an edit of a zero-filled
    // item, a recall in state 5, and a store against the default memories.
    const Case cases[] = {
        {"ntf_OnlineClear", {{"scnState", 0}}, ""},
        {"ntf_OnlineEdit", {{"scnNo", 1}, {"scnState", 0}, {"scnItem", QByteArray(1383, '\0')}},
            editError},
        {"ntf_OnlineRecall", {{"scnNo", 1}, {"scnState", 5}}, recallError},
        // The device's own table has no internal scene memory.
        {"ntf_OnlineStore",
            {{"scnNo", 3}, {"scnState", 0}, {"scnItem", sceneItem(3, "Hall", "HALL.PST")}},
            storeError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap request = c.request;
        const int before = int(reports(c.name).size());
        ASSERT_TRUE(manager().set(c.name, request));
        // Waiting first and fencing afterwards catches a second report that might follow the
        // first.
        waitReport(c.name, before + 1);
        // Only reports from this case are kept.
        const QList<QVariantMap> sent = settledReports(c.name).mid(before);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().value("result").toUInt(), failed);
        EXPECT_EQ(sent.first().value("progress").toInt(), 0);
        EXPECT_EQ(sent.first().value("message").toString(), QString::fromLatin1(c.message));
    }
}

TEST_F(OnlineScene, anEditTakesTheRequestsSceneNumber)
{
    QVariantMap store{{"scnNo", 7u}, {"scnLabel", "Old"}};
    manager().setOnline(false);
    ASSERT_TRUE(hub->set("cmd_ScnStore", store));
    manager().setOnline(true);
    // With test memories the edit can take over, so the model follows it.
    useTestMemories();
    QVariantMap edit{{"scnNo", 7}, {"scnState", 0}, {"scnItem", sceneItem(0, "Seven", "")}};
    ASSERT_TRUE(manager().set("ntf_OnlineEdit", edit));
    const QVariantMap report = waitReport("ntf_OnlineEdit");
    EXPECT_EQ(report.value("result").toUInt(), 0u);
    EXPECT_EQ(report.value("scnNo").toInt(), 7);
    EXPECT_EQ(modelScene(7).value("scnLabel").toString(), "Seven");
}

// The store driven by hand: its states between the device's answers, the
// order of its reads, and what it does with answers that are not its own.
TEST_F(OnlineScene, aStoreReadsItsFilesInOrderBeforeWritingTheModel)
{
    // The store is driven without the manager's queue. start() and each receive() return the state
    // the test checks: 1 while waiting for the first read, 2 for the second, and 0 once the last
    // read is in.
    seedPresets();
    const int first = sim.log().entries().size();
    comseq_sceneStore store(&manager(), testMemories());
    const QByteArray item = sceneItem(3, "Hall", "HALL.PST", {"IOA.PST", "IOB.PST"});
    EXPECT_EQ(store.start({requestKind::set, "ntf_OnlineStore", storeRequest(item), {}}), 1);

    const auto answer = [&](const QByteArray &bytes) {
        return store.receive("cmd_DevFileRead",
            {{{"comMngSeq_Key", store.key()}, {"result", 0}, {"filedata", bytes}}});
    };
    // An answer carrying another key is not this store's, and the state stays 1.
    EXPECT_EQ(store.receive("cmd_DevFileRead",
                  {{{"comMngSeq_Key", "{another}"}, {"result", 0}, {"filedata", "x"}}}),
        1);
    // An answer to a different command, even with the right key, also leaves the state at 1.
    EXPECT_EQ(
        store.receive("cmd_DevFileHash", {{{"comMngSeq_Key", store.key()}, {"result", 0}}}), 1);
    EXPECT_EQ(answer("internal bytes"), 1);
    EXPECT_EQ(answer("first external"), 2);
    // Until the last read arrives, nothing has been written to the model.
    EXPECT_TRUE(modelPreset("0", "HALL").isEmpty());
    EXPECT_TRUE(modelScene(3).value("scnLabel").toString().isEmpty());
    EXPECT_EQ(answer("second external"), 0);

    // The reads reach the simulator asynchronously, so the test waits until all three are logged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileReadsFrom(first).size() == 3; }, 10000));
    const QStringList reads = fileReadsFrom(first);
    const QStringList expected{internalFolder + "HALL.PST", externalFolders.at(0) + "IOA.PST",
        externalFolders.at(1) + "IOB.PST"};
    // Reads go internal first, then the external memories in order. Paths are matched as hex,
    // ignoring case.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(reads.at(i).contains(expected.at(i).toUtf8().toHex(), Qt::CaseInsensitive))
            << reads.at(i).toStdString();
}

// A full store brings the internal preset into memory 0 and the external one into the unit's
// memory 512. The scene becomes current, and ntf_ScnStore is sent before the store's own report.
TEST_F(OnlineScene, aStoredSceneAndItsPresetsReachTheModel)
{
    // The amplifier's external memory exists while an input unit is attached.
    QVariantMap unit{{"ioDevVenue", "Hall"},
        {"ioDevDevice", "{AAAAAAAA-2222-3333-4444-555555555555}"}, {"ioDevModel", "RV3P"},
        {"ioDevAddr", "512"}, {"extFileFolder", QAD_EDITOR_DIR}};
    // Adding the unit at address 512 is what gives the model the external memory "512".
    ASSERT_TRUE(hub->add("cmd_IODev", unit));
    seedPresets();
    useTestMemories();
    QVariantMap request = storeRequest(sceneItem(3, "Hall", "HALL.PST", {"IOA.PST"}));
    ASSERT_TRUE(manager().set("ntf_OnlineStore", request));

    const QVariantMap report = waitReport("ntf_OnlineStore");
    EXPECT_EQ(report.value("result").toUInt(), 0u);
    EXPECT_EQ(report.value("scnLabel").toString(), "Hall");
    EXPECT_EQ(modelPreset("0", "HALL"), "internal bytes");
    EXPECT_EQ(modelPreset("512", "IOA"), "first external");
    EXPECT_EQ(modelScene(3).value("scnLabel").toString(), "Hall");
    QVariantMap current;
    ASSERT_TRUE(hub->get("cmd_CurScene", current));
    EXPECT_EQ(current.value("scnNo").toInt(), 3);
    ASSERT_EQ(reports("ntf_ScnStore").size(), 1);
    EXPECT_EQ(reports("ntf_ScnStore").first().value("scnLabel").toString(), "Hall");
    EXPECT_LT(pages.names.indexOf("ntf_ScnStore"), pages.names.indexOf("ntf_OnlineStore"));
}

TEST_F(OnlineScene, aStoreThatCannotBeServedFailsBeforeReading)
{
    struct Case
    {
        const char *what;
        QByteArray item;
    };
    // Overwriting 44 bytes from offset 104 with 'A' removes the name's terminator, as the row's
    // label says.
    QByteArray unterminated = sceneItem(3, "Hall", "HALL.PST");
    std::memset(unterminated.data() + 104, 'A', 44);
    // Every item is one the store cannot serve, so it must fail with the store error before any
    // read.
    const Case cases[] = {
        {"a name in external slot 2 with two external memories",
            sceneItem(3, "Hall", "HALL.PST", {"IOA.PST", "IOB.PST", "IOC.PST"})},
        {"a name that leaves its folder", sceneItem(3, "Hall", "..\\x")},
        {"an external name that leaves its folder", sceneItem(3, "Hall", "HALL.PST", {"a/../b"})},
        {"a name without its terminator", unterminated},
        {"a name without a name part", sceneItem(3, "Hall", ".PST")},
        {"no internal preset", sceneItem(3, "Hall", "")},
    };
    seedPresets();
    useTestMemories();
    // Counts the store reports so each case waits for its own.
    int sent = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int first = sim.log().entries().size();
        QVariantMap request = storeRequest(c.item);
        ASSERT_TRUE(manager().set("ntf_OnlineStore", request));
        const QVariantMap report = waitReport("ntf_OnlineStore", ++sent);
        EXPECT_EQ(report.value("result").toUInt(), failed);
        EXPECT_EQ(report.value("message").toString(), QString::fromLatin1(storeError));
        EXPECT_TRUE(fileReadsFrom(first).isEmpty());
    }
    // Fencing shows no case sent a second report later.
    EXPECT_EQ(settledReports("ntf_OnlineStore").size(), sent);
    EXPECT_TRUE(modelScene(3).value("scnLabel").toString().isEmpty());
}

// With IOA.PST gone, the second read fails. The internal preset already read is not kept, and no
// scene is announced.
TEST_F(OnlineScene, aFailedReadLeavesTheModelAsItWas)
{
    seedPresets();
    sim.state().files.remove(externalFolders.at(0) + "IOA.PST");
    useTestMemories();
    QVariantMap request = storeRequest(sceneItem(3, "Hall", "HALL.PST", {"IOA.PST"}));
    ASSERT_TRUE(manager().set("ntf_OnlineStore", request));
    EXPECT_EQ(waitReport("ntf_OnlineStore").value("result").toUInt(), failed);
    EXPECT_EQ(settledReports("ntf_OnlineStore").size(), 1);
    EXPECT_TRUE(modelPreset("0", "HALL").isEmpty());
    EXPECT_TRUE(modelScene(3).value("scnLabel").toString().isEmpty());
    EXPECT_TRUE(reports("ntf_ScnStore").isEmpty());
}

// One case of a store whose external memory cannot be written.
struct SecondMemoryRefusesRow
{
    const char *label;
    bool firstHeldOne; // the first memory held a preset of its own at the number
};

void PrintTo(const SecondMemoryRefusesRow &row, std::ostream *out)
{
    *out << row.label;
}

class OnlineSceneSecondMemoryRefuses : public OnlineScene,
                                       public ::testing::WithParamInterface<SecondMemoryRefusesRow>
{
public:
    // Returns "failed" when the hub refuses the get, keeping that apart from an empty name.
    QString presetName(const QString &memory, quint16 number)
    {
        QVariantMap map{{"mem", memory}, {"scnNo", number}};
        return hub->get("cmd_ScnPstName", map) ? map.value("name").toString() : "failed";
    }
};

// The external memory of the attached input unit cannot write its files:
// their folder is a plain file. The internal preset is written, the external
// one refused, and the internal memory gets back what it held.
TEST_P(OnlineSceneSecondMemoryRefuses, putsBackThePresetsWrittenAndAddsNoScene)
{
    // The unit's folder lives under the work folder, named by the unit's id.
    const QString unitId = "{AAAAAAAA-2222-3333-4444-555555555555}";
    QVariantMap unit{{"ioDevVenue", "Hall"}, {"ioDevDevice", unitId}, {"ioDevModel", "RV3P"},
        {"ioDevAddr", "512"}, {"extFileFolder", QAD_EDITOR_DIR}};
    ASSERT_TRUE(hub->add("cmd_IODev", unit));
    const QString unitFolder = temp.filePath("work/" + unitId);
    // The folder is removed and a plain file of the same name created, so writes into the folder
    // fail.
    ASSERT_TRUE(QDir(unitFolder).removeRecursively());
    QFile blocker(unitFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    seedPresets();
    useTestMemories();
    // An older preset and filter at scene 3 in memory 0, which the failed store must put back.
    if (GetParam().firstHeldOne) {
        QVariantMap old{{"mem", "0"}, {"scnNo", 3}, {"name", "OLD"}, {"PstData", "old bytes"}};
        ASSERT_TRUE(manager().writeModel(requestKind::set, "cmd_ScnPreset", old));
        QVariantMap filter{{"mem", "0"}, {"scnNo", 3}, {"name", "OLD"}, {"PstData", "old filter"}};
        ASSERT_TRUE(manager().writeModel(requestKind::set, "cmd_ScnFilter", filter));
    }
    QVariantMap request = storeRequest(sceneItem(3, "Hall", "HALL.PST", {"IOA.PST"}));
    ASSERT_TRUE(manager().set("ntf_OnlineStore", request));

    const QVariantMap report = waitReport("ntf_OnlineStore");
    EXPECT_EQ(report.value("result").toUInt(), failed);
    EXPECT_EQ(report.value("message").toString(), QString::fromLatin1(storeError));
    EXPECT_TRUE(modelScene(3).value("scnLabel").toString().isEmpty());
    EXPECT_TRUE(reports("ntf_ScnStore").isEmpty());
    if (GetParam().firstHeldOne) {
        // The old name, bytes and filter are back, and the new preset is not left behind.
        EXPECT_EQ(presetName("0", 3), "OLD");
        EXPECT_EQ(modelPreset("0", "OLD"), "old bytes");
        QVariantMap filter{{"mem", "0"}, {"name", "OLD"}};
        ASSERT_TRUE(hub->get("cmd_ScnFilter", filter));
        EXPECT_EQ(filter.value("PstData").toByteArray(), "old filter");
        EXPECT_TRUE(modelPreset("0", "HALL").isEmpty());
    } else {
        // An empty name means memory 0 has no preset at scene 3 again.
        EXPECT_EQ(presetName("0", 3), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OnlineSceneSecondMemoryRefuses,
    ::testing::Values(SecondMemoryRefusesRow{"overAnEmptyNumber", false},
        SecondMemoryRefusesRow{"overAPresetOfTheFirstMemory", true}),
    [](const auto &info) { return std::string(info.param.label); });

TEST_F(OnlineScene, anAbortEndsAWaitingStore)
{
    comseq_sceneStore store(&manager(), testMemories());
    seedPresets();
    // Started by hand with only an internal preset, start() returns 2 and then waits.
    ASSERT_EQ(store.start({requestKind::set, "ntf_OnlineStore",
                  storeRequest(sceneItem(3, "Hall", "HALL.PST")), {}}),
        2);
    // The abort ends the store at once and sends exactly one report, with the aborted code.
    EXPECT_EQ(store.abort(), 0);
    ASSERT_EQ(reports("ntf_OnlineStore").size(), 1);
    EXPECT_EQ(reports("ntf_OnlineStore").first().value("result").toUInt(), aborted);
}

// The pages store a scene on the device; the device's own report of it
// brings the project along.
TEST_F(OnlineScene, aSceneStoredOnTheDeviceReachesTheProject)
{
    useTestMemories();
    seedPresets();
    // The simulator's own scene 5 item is what the device reports after the store.
    sim.state().matrixSceneItems.insert(5, sceneItem(5, "Echoed", "HALL.PST"));
    const int first = sim.log().entries().size();

    QVariantMap store{{"scnNo", 5u}, {"scnLabel", "Echoed"}, {"scnOption", 0},
        {"scnEnableScd", false}, {"pageId", 2}};
    ASSERT_TRUE(hub->set("cmd_ScnStore", store));
    EXPECT_EQ(waitReport("cmd_ScnStore").value("result").toUInt(), 0u);
    // The hub's store reached the device as the request under category 0, command 10.
    EXPECT_TRUE(requestsFrom(first).contains(qMakePair(0, 10)));

    // The device's report triggered the online store, which read the file into the model.
    EXPECT_EQ(waitReport("ntf_OnlineStore").value("result").toUInt(), 0u);
    EXPECT_EQ(modelPreset("0", "HALL"), "internal bytes");
    EXPECT_EQ(modelScene(5).value("scnLabel").toString(), "Echoed");
}

// With the device's own table, which has no internal scene memory, the
// project could take over neither a store nor an edit the device reports:
// each is refused before it reaches the device, and the stored scene stays
// as it was. A recall and a clear need no taking over and go on.
TEST_F(OnlineScene, aSceneChangeTheDevicesTableCannotFollowNeverReachesTheDevice)
{
    // Scene 4 is put into the model while offline, so the refused changes below have something to
    // leave unchanged.
    QVariantMap stored{{"scnNo", 4u}, {"scnLabel", "Four"}, {"scnOption", 0},
        {"scnEnableScd", false}, {"scnGPI", "2/2/2/2/2/2/2/2"}};
    manager().setOnline(false);
    ASSERT_TRUE(hub->set("cmd_ScnStore", stored));
    manager().setOnline(true);
    const QVariantMap before = modelScene(4);
    ASSERT_FALSE(before.isEmpty());
    // Cleared so that the checks at the end see only what this test caused.
    pages.clear();
    const int first = sim.log().entries().size();

    const QVariantMap change{{"scnNo", 4u}, {"scnLabel", "Changed"}, {"scnOption", 0},
        {"scnEnableScd", true}, {"scnGPI", "1/1/1/1/1/1/1/1"}, {"scnPNLPartial", "0"}};
    // The four commands that store or edit a scene, each refused by the hub before reaching the
    // device.
    for (const char *cmd : {"cmd_ScnStore", "cmd_ScnInfo", "cmd_ScnGpiOut", "cmd_ScnPanelPartial"}) {
        SCOPED_TRACE(cmd);
        EXPECT_FALSE(manager().canTakeOverScene(cmd));
        QVariantMap request = change;
        EXPECT_FALSE(hub->set(cmd, request));
    }
    // Commands that need no takeover stay allowed, including a plain parameter command.
    for (const char *cmd : {"cmd_ScnRecall", "cmd_ScnClear", "cmd_ScnWave", "cmd_Prm"})
        EXPECT_TRUE(manager().canTakeOverScene(cmd)) << cmd;
    // Fenced so that a late store report would still be seen.
    EXPECT_TRUE(settledReports("ntf_OnlineStore").isEmpty());
    EXPECT_FALSE(requestsFrom(first).contains(qMakePair(0, 10)));
    EXPECT_EQ(modelScene(4), before);
    EXPECT_FALSE(pages.names.contains("ntf_ScnInfo"));
    EXPECT_FALSE(pages.names.contains("ntf_ScnStore"));
}

// What each scene operation needs to take over what the device reports: a
// store reads its files from an internal scene memory with a device folder,
// beside external ones; an edit reads the scene back with an internal scene
// memory.
TEST_F(OnlineScene, aStoreOrEditTakesOverOnlyWithTheScenesMemories)
{
    const sceneMemories full = testMemories();
    sceneMemories noFolder = full;
    // Removing the folder of memory "0" leaves an internal memory without a device folder.
    noFolder.folders.remove("0");
    sceneMemories noExternal = full;
    noExternal.external.clear();
    // Store needs every memory. Edit needs only an internal one. Recall and clear take over in
    // every row.
    const struct
    {
        const char *what;
        sceneMemories memories;
        bool store, edit;
    } rows[] = {
        {"every memory", full, true, true},
        {"the device's own table", sceneMemories::product(), false, false},
        {"an internal memory without a folder", noFolder, false, true},
        {"no external memory", noExternal, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(comseq_sceneStore(&manager(), row.memories).canTakeOver(), row.store);
        EXPECT_EQ(comseq_sceneEdit(&manager(), row.memories).canTakeOver(), row.edit);
        EXPECT_TRUE(comseq_sceneRecall(&manager(), row.memories).canTakeOver());
        EXPECT_TRUE(comseq_sceneClear(&manager(), row.memories).canTakeOver());
    }
    // Once test memories are installed, the manager allows the four commands refused by the
    // device's own table.
    useTestMemories();
    for (const char *cmd : {"cmd_ScnStore", "cmd_ScnInfo", "cmd_ScnGpiOut", "cmd_ScnPanelPartial"})
        EXPECT_TRUE(manager().canTakeOverScene(cmd)) << cmd;
}
