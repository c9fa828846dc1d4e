// The recall-filter and player-library updates of a scene, run by the real
// communication manager and device link against the simulated device, online,
// under a model that answers what each case needs.
#include "comManager.h"
#include "device/deviceSimulator.h"
#include "englishTranslation.h"
#include "files/cvtFile_libraryList.h"
#include "md5.h"
#include "singleRequestOperation.h"
#include "testHub.h"

#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <tuple>

namespace {

using devsim::Fault;

// These are the request names the operations start under. wkPartial is the model command that
// holds a scene's working recall filters.
const QString scnPartial = QStringLiteral("cmd_ScnPartial");
const QString scnWave = QStringLiteral("cmd_ScnWave");
const QString wkPartial = QStringLiteral("cmd_WkPartial");
// The library file is written to this device path. The path below receives the list that the same
// conversion produces.
const QString libraryPath = QStringLiteral(R"(h:\VENUE00\SCENE\ZOR\Library\MP3.DAT)");
const QString libraryListPath = QStringLiteral(R"(h:\EDITOR\MP3_APP.DAT)");
// Only this scene gets the test's filters from the model. Any other scene gets an empty list.
constexpr quint16 sceneNo = 3;
// A scene whose recall filters the model refuses, whatever the test set.
constexpr quint16 refusedScene = 4;

// Results are compared as unsigned codes. A report with running is a step in progress, and 0 with
// progress 100 is the successful end.
constexpr quint32 running = code(resultCode::running);
constexpr quint32 failed = code(resultCode::failed);
constexpr quint32 aborted = code(resultCode::aborted);

// One report of an operation: result, progress, message.
using Report = std::tuple<quint32, int, QString>;
using Wire = QList<QPair<int, int>>;

// The model the operations read from and write to.
class sceneModel : public testHub
{
public:
    // getList hands these out for sceneNo only.
    QList<QVariantMap> filters;
    // When set, getList still appends the filters but returns false.
    bool refuseFilters = false;
    bool refuseCommit = false;
    // When empty, cmd_Mp3LibDat still answers true but without a data key. The operation then
    // fails at progress 16.
    std::optional<QByteArray> library;
    // cmd_ScnInfo fills the map either way and returns this flag as its result.
    bool sceneReadable = true;
    // Holds the keys of every wkPartial setList, including refused ones, so a test can see whether
    // a commit was attempted.
    QList<QVariantMap> commits;

    // A request for refusedScene fails before the list is touched. For other scenes the list gets
    // sceneNo's filters or nothing. The call then succeeds unless refuseFilters is set.
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        if (cmd != wkPartial)
            return testHub::getList(cmd, keys, list);
        if (keys.value("scnNo").toUInt() == refusedScene)
            return false;
        if (keys.value("scnNo").toUInt() == sceneNo)
            list.append(filters);
        return !refuseFilters;
    }
    // The commit carries only keys, so it succeeds only with an empty list and when refuseCommit
    // is not set.
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        if (cmd != wkPartial)
            return testHub::setList(cmd, keys, list);
        commits.append(keys);
        return list.isEmpty() && !refuseCommit;
    }
    bool get(const QString &cmd, QVariantMap &map) override
    {
        if (cmd == QLatin1String("cmd_Mp3LibDat")) {
            if (library)
                map.insert("data", *library);
            return true;
        }
        if (cmd == QLatin1String("cmd_ScnInfo")) {
            map.insert(
                {{"scnLabel", "Hall"}, {"scnOption", "0"}, {"scnEnableScd", "0"}, {"scnMP3", "1"}});
            return sceneReadable;
        }
        return testHub::get(cmd, map);
    }
};

// A player library of the model with one song.
QByteArray libraryDocument(const QByteArray &song)
{
    // The song goes base64-encoded into the item's data attribute. Tests convert the same document
    // with cvtFile_libraryList to learn the bytes the device must end up with.
    return R"(<vMemMp3Player><item id="1" deleteKey="scnMp3Key" data=")" + song.toBase64()
        + R"("/></vMemMp3Player>)";
}

// mem is the memory number as text. name becomes the device file name, so "{B}" gives "{B}.RFT" in
// these tests. An empty PstData asks for deletion.
QVariantMap filter(const QString &memory, const QString &name, const QByteArray &data)
{
    return {{"mem", memory}, {"name", name}, {"PstData", data}};
}

QString partialError()
{
    // Failing recall-filter reports carry this translated text rather than the key.
    return comSequencer::translate("Scene:PartialError");
}

// Each test gets its own simulator, model and manager, already online.
class SceneFiles : public ::testing::Test
{
protected:
    // The translation must be loaded before any report text is compared, because the expected
    // messages are English.
    englishTranslation messages{":/Message"};
    devsim::DeviceSimulator sim;
    // The fixture creates the model here and deletes it in TearDown.
    sceneModel *model = new sceneModel;
    comManager *manager = nullptr;
    // These marks are set by request, so wire and finalReports see only the latest request.
    int firstLogEntry = 0;
    int firstReport = 0;

    void SetUp() override
    {
        ASSERT_TRUE(messages.loaded());
        ASSERT_TRUE(sim.listen());
        Timing timing;
        // A short manager tick keeps the operations quick. The connect and disconnect waits allow
        // three seconds.
        timing.comManagerTickMs = 2;
        timing.sessionTickMs = scaledMs(500);
        timing.connectWaitMs = 3000;
        timing.disconnectWaitMs = 3000;
        manager = new comManager(model, timing);
        goOnline();
    }
    void TearDown() override { delete model; }

    // Online the way a synchronisation leaves the device, without running one.
    void goOnline()
    {
        ASSERT_TRUE(manager->storeConnectionInfo(
            "127.0.0.1", "00:00:00:00:00:01", "127.0.0.1", "00:00:00:00:00:02", sim.port()));
        // Set cmd_SyncSetup is mapped to a modeOperation, so the goOnline request below only
        // switches the device to online.
        manager->sequencerFactory().setOperation(requestKind::set, "cmd_SyncSetup",
            [](comManager *m) { return std::make_unique<modeOperation>(m); });
        QVariantMap online{{"goOnline", true}};
        ASSERT_TRUE(manager->set("cmd_SyncSetup", online));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return manager->getDevStatus() == deviceStatus::online; }, 10000));
        // The mode switch must itself end with result 0, or every test would start from a failed
        // state.
        ASSERT_TRUE(model->waitReport("cmd_SyncSetup").value("result").toUInt() == 0);
    }

    // Both marks are taken before the request is sent, so nothing that the request causes falls
    // before them. Only scnNo goes in the request, and it defaults to sceneNo.
    bool request(const QString &name, quint16 scene = sceneNo)
    {
        firstLogEntry = int(sim.log().entries().size());
        firstReport = int(reports(name).size());
        QVariantMap map{{"scnNo", scene}};
        return manager->set(name, map);
    }

    // Each report's first list map becomes a triple. A report without a list gives (0, 0, "").
    QList<Report> reports(const QString &name) const
    {
        QList<Report> found;
        for (const testHub::Report &report : model->reports(name)) {
            const QVariantMap map = report.list.value(0);
            found.append({map.value("result").toUInt(), map.value("progress").toInt(),
                map.value("message").toString()});
        }
        return found;
    }
    // The reports of the last request, once one of them ended it.
    QList<Report> finalReports(const QString &name)
    {
        // Waits up to ten seconds for the last report since the mark to be something other than
        // running. On timeout it records a failure but still returns what arrived.
        const bool ended = QTest::qWaitFor(
            [&] {
                const QList<Report> found = reports(name).mid(firstReport);
                return !found.isEmpty() && std::get<0>(found.last()) != running;
            },
            10000);
        EXPECT_TRUE(ended);
        return reports(name).mid(firstReport);
    }

    // The requests the device received since the operation was asked for,
    // keep-alives left out.
    Wire wire()
    {
        // Only incoming messages are kept, in the order the device received them.
        Wire seen;
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        for (int i = firstLogEntry; i < entries.size(); ++i) {
            const devsim::LogEntry &entry = entries.at(i);
            if (entry.kind == devsim::LogEntry::MessageIn && !entry.is(0xF0, 5))
                seen.append({entry.category, entry.command});
        }
        return seen;
    }
    QStringList lastRequestParams(int category, int command)
    {
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        // Scans from the newest entry back to the mark and returns the first parameter block of
        // the latest matching request. It returns an empty list if there is none; the library test
        // expects "u8:0", "u16:6" for the sync request.
        for (int i = int(entries.size()) - 1; i >= firstLogEntry; --i) {
            if (entries.at(i).kind == devsim::LogEntry::MessageIn
                && entries.at(i).is(quint16(category), quint16(command)))
                return entries.at(i).blocks.value(0);
        }
        return {};
    }

    void fault(int category, int command, Fault::Kind kind, int nth = 0)
    {
        Fault f;
        f.kind = kind;
        f.nth = nth;
        // Each fault waits one second. This is the window that the Delay cases use to act while a
        // request is pending.
        f.delayMs = 1000;
        // nth is passed as given. In the library failure rows, 1 and 2 distinguish the library
        // write from the list write, which share the command (2, 1).
        sim.faults().set(quint16(category), quint16(command), f);
    }
};

} // namespace

// Gives failure messages readable triples, with the result in hex.
void PrintTo(const Report &report, std::ostream *out)
{
    *out << "(" << std::hex << std::get<0>(report) << std::dec << ", " << std::get<1>(report)
         << ", \"" << std::get<2>(report).toStdString() << "\")";
}

// The device's recall-filter files after each case, and the exact order of
// reports and requests that got them there.
TEST_F(SceneFiles, recallFiltersAreDeletedComparedAndWrittenThenCommittedInTheModel)
{
    // Each phase has fixed progress: deletion 25, digest 50, write 75, and success ends at 100.
    const Report deleting{running, 25, "Delete scene partial file"};
    const Report digesting{running, 50, "Get scene partial MD5"};
    const Report writing{running, 75, "Update scene partial file"};
    const Report complete{0, 100, "Complete"};
    const QByteArray bytes("recall filter B");
    // onDevice is written before the request. In afterwards, a null array means the file must not
    // exist.
    struct Row
    {
        const char *what;
        QList<QVariantMap> filters;
        QMap<QString, QByteArray> onDevice; // before
        QList<Report> reports;
        Wire wire;
        QMap<QString, QByteArray> afterwards; // a null array: no such file
    };
    // In the first row, {A} is empty and is deleted with (2, 2). {B} is digested with (2, 4),
    // matches, and is not written, so no writing report appears. The fourth row still sends a
    // deletion for a file the device never had. The last row shows every deletion going out before
    // any digest, and every digest before any write.
    const Row rows[] = {
        {"one empty and one equal filter", {filter("512", "{A}", {}), filter("512", "{B}", bytes)},
            {{"{A}.RFT", "old A"}, {"{B}.RFT", bytes}}, {deleting, digesting, complete},
            {{2, 2}, {2, 4}}, {{"{A}.RFT", {}}, {"{B}.RFT", bytes}}},
        {"a filter the device lacks", {filter("512", "{B}", bytes)}, {},
            {digesting, writing, complete}, {{2, 4}, {2, 1}}, {{"{B}.RFT", bytes}}},
        {"a filter that differs", {filter("512", "{B}", bytes)}, {{"{B}.RFT", "stale"}},
            {digesting, writing, complete}, {{2, 4}, {2, 1}}, {{"{B}.RFT", bytes}}},
        {"an empty filter the device lacks", {filter("512", "{A}", {})}, {}, {deleting, complete},
            {{2, 2}}, {{"{A}.RFT", {}}}},
        {"two deletions and two writes, each phase reported once",
            {filter("512", "{A}", {}), filter("512", "{B}", bytes), filter("512", "{C}", {}),
                filter("512", "{D}", "D")},
            {{"{A}.RFT", "a"}, {"{C}.RFT", "c"}}, {deleting, digesting, writing, complete},
            {{2, 2}, {2, 2}, {2, 4}, {2, 4}, {2, 1}, {2, 1}},
            {{"{A}.RFT", {}}, {"{B}.RFT", bytes}, {"{C}.RFT", {}}, {"{D}.RFT", "D"}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        for (auto file = row.onDevice.cbegin(); file != row.onDevice.cend(); ++file)
            ASSERT_TRUE(sim.state().files.write(file.key(), file.value()));
        model->filters = row.filters;
        ASSERT_TRUE(request(scnPartial));
        const QList<Report> found = finalReports(scnPartial);
        EXPECT_EQ(found, row.reports);
        EXPECT_EQ(wire(), row.wire);
        for (auto file = row.afterwards.cbegin(); file != row.afterwards.cend(); ++file) {
            SCOPED_TRACE(file.key().toStdString());
            // A non-null expected value means the file must exist with exactly those bytes.
            EXPECT_EQ(sim.state().files.contains(file.key()), !file.value().isNull());
            if (!file.value().isNull()) {
                EXPECT_EQ(sim.state().files.read(file.key()), file.value());
            }
        }
        // Every successful row ends with a commit of sceneNo in the model.
        ASSERT_FALSE(model->commits.isEmpty());
        EXPECT_EQ(model->commits.last().value("scnNo").toUInt(), sceneNo);
        // Commits and all device files are cleared, so one row's results cannot satisfy the next.
        model->commits.clear();
        for (const QString &path : sim.state().files.paths())
            sim.state().files.remove(path);
    }
}

// Nothing leaves for the device, and the model keeps its filters, when the
// request or its files cannot be handled; a preset name or memory that would
// make no path of the memory's folder counts among them.
TEST_F(SceneFiles, aRecallFilterUpdateThatCannotStartFailsAtOnceWithNothingSent)
{
    struct Row
    {
        const char *what;
        QList<QVariantMap> filters;
        bool refuseFilters;
    };
    // This filter lacks the PstData key altogether, which differs from the empty data that asks
    // for deletion.
    QVariantMap noData = filter("512", "{B}", "x");
    noData.remove("PstData");
    // The second row shows that every filter is checked before anything is sent. The good deletion
    // of {A} does not go out when a later name is bad.
    const Row rows[] = {
        {"a preset name that climbs out of the folder", {filter("512", "..\\x", "x")}, false},
        {"the same, behind a good one", {filter("512", "{A}", {}), filter("512", "a/b", {})},
            false},
        {"a memory without a device folder", {filter("0", "{A}", "x")}, false},
        {"a filter without its data", {noData}, false},
        {"the model refusing its filters", {}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        model->filters = row.filters;
        model->refuseFilters = row.refuseFilters;
        ASSERT_TRUE(request(scnPartial));
        const QList<Report> found = finalReports(scnPartial);
        // A refusal before the start is a single failed report at progress 0.
        EXPECT_EQ(found, QList<Report>({{failed, 0, partialError()}}));
        EXPECT_TRUE(wire().isEmpty());
        // No commit is attempted, so the model keeps its working filters.
        EXPECT_TRUE(model->commits.isEmpty());
    }
    // This guards the comparisons above. Without it, an untranslated key would equal an
    // untranslated key and the test would pass on an unloaded translation.
    EXPECT_FALSE(partialError().startsWith("Scene:"));
}

// A scene without recall filters has nothing to send, yet its update ends
// like any other: the model's working filters become the scene's and the
// end is reported, so whoever waits for it hears.
TEST_F(SceneFiles, aSceneWithoutRecallFiltersSendsNothingAndReportsItsEnd)
{
    // getList gives scene 5 an empty list with success.
    constexpr quint16 withoutFilters = sceneNo + 2;
    ASSERT_TRUE(request(scnPartial, withoutFilters));
    EXPECT_EQ(finalReports(scnPartial), QList<Report>({{0u, 100, "Complete"}}));
    EXPECT_TRUE(wire().isEmpty());
    // Even with nothing sent, the working filters are committed exactly once, for the scene asked
    // for.
    ASSERT_EQ(model->commits.size(), 1);
    EXPECT_EQ(model->commits.first().value("scnNo").toUInt(), withoutFilters);

    // The operation has ended: the next request runs.
    model->filters = {filter("512", "{A}", {})};
    ASSERT_TRUE(request(scnPartial));
    EXPECT_EQ(std::get<1>(finalReports(scnPartial).last()), 100);
}

// A failure after the start carries the progress of the phase it ended in;
// the files handled before it stay as they are.
TEST_F(SceneFiles, aRecallFilterUpdateThatFailsOnTheWayReportsItsPhase)
{
    const QByteArray bytes("recall filter B");
    struct Row
    {
        const char *what;
        int category;
        int command;
        QList<QVariantMap> filters;
        bool refuseCommit;
        // The progress of the phase in which the failure is expected to be reported.
        int progress;
    };
    const Row rows[] = {
        {"the device refusing a deletion", 2, 2, {filter("512", "{A}", {})}, false, 25},
        {"the device refusing a digest", 2, 4, {filter("512", "{B}", bytes)}, false, 50},
        {"the device refusing a write", 2, 1, {filter("512", "{B}", bytes)}, false, 75},
        {"the model refusing the commit", -1, -1, {filter("512", "{B}", bytes)}, true, 75},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Faults are cleared between rows, so only the row's own fault applies.
        sim.faults().clearAll();
        if (row.category >= 0)
            fault(row.category, row.command, Fault::NegativeResult);
        model->filters = row.filters;
        model->refuseCommit = row.refuseCommit;
        ASSERT_TRUE(request(scnPartial));
        const QList<Report> found = finalReports(scnPartial);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_EQ(found.last(), Report(failed, row.progress, partialError()));
        // The commit is attempted only when every device step succeeded. That happens only in the
        // row where the model itself refuses it.
        EXPECT_EQ(model->commits.size(), row.refuseCommit ? 1 : 0);
        model->commits.clear();
    }
    // The write of the last case went through before the commit failed.
    EXPECT_EQ(sim.state().files.read("{B}.RFT"), bytes);
}

// Only the reply to the request under way, carrying the operation's key,
// moves it on: a failed digest of someone else's changes nothing.
TEST_F(SceneFiles, aDigestReplyOfAnotherOperationIsIgnored)
{
    const QByteArray bytes("recall filter B");
    // The file already matches, so a successful digest alone completes the update.
    ASSERT_TRUE(sim.state().files.write("{B}.RFT", bytes));
    model->filters = {filter("512", "{B}", bytes)};
    // The digest reply is delayed so that the foreign reply below arrives while the real digest is
    // pending.
    fault(2, 4, Fault::Delay);
    ASSERT_TRUE(request(scnPartial));
    // The first report shows that the operation is under way and its digest has been asked for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !reports(scnPartial).isEmpty(); }, 10000));
    // This reply has a failed result and a key that is not the operation's. If it were taken as
    // the answer, the update would fail at 50.
    manager->notify("cmd_DevFileHash",
        {{{"comMngSeq_Key", "{00000000-0000-0000-0000-000000000001}"}, {"fileDevPath", "{B}.RFT"},
            {"result", failed}, {"devErrCode", 0}}});
    EXPECT_EQ(finalReports(scnPartial),
        QList<Report>({{running, 50, "Get scene partial MD5"}, {0, 100, "Complete"}}));
    EXPECT_EQ(wire(), Wire({{2, 4}}));
}

// The library the converter makes of the model's, and its list.
struct builtLibrary
{
    QByteArray file;
    QByteArray list;
};

builtLibrary convert(const QByteArray &document)
{
    builtLibrary built;
    // A conversion failure is recorded, and the built value is still returned.
    EXPECT_TRUE(cvtFile_libraryList().toDevice(document, built.file, built.list));
    return built;
}

TEST_F(SceneFiles, thePlayerLibraryReachesTheDeviceOnlyWhenItsDiffers)
{
    const QList<Report> allPhases{{running, 16, "Get scene wave player library"},
        {running, 33, "Update scene wave player library"},
        {running, 50, "Update scene wave player support"}, {running, 66, "File synchronizing"},
        {running, 83, "Edit scene info"}, {0, 100, "Complete"}};
    // The expected requests are the digest, the library write, the list write, the file
    // synchronisation (0, 5) and the scene information (0, 10).
    const Wire allRequests{{2, 4}, {2, 1}, {2, 1}, {0, 5}, {0, 10}};
    model->library = libraryDocument("song one");
    const builtLibrary built = convert(*model->library);
    struct Row
    {
        const char *what;
        std::optional<QByteArray> onDevice;
        QList<Report> reports;
        Wire wire;
    };
    const Row rows[] = {
        {"no library on the device", std::nullopt, allPhases, allRequests},
        {"another library on the device", QByteArray("older library"), allPhases, allRequests},
        {"the same library on the device", built.file,
            {allPhases.first(), allPhases.at(4), allPhases.last()}, {{2, 4}, {0, 10}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The device's files, sync modes and scenes are cleared, so each row starts from only its
        // own onDevice file.
        sim.state().files.remove(libraryPath);
        sim.state().files.remove(libraryListPath);
        sim.state().fileSyncModes.clear();
        sim.state().matrixScenes.clear();
        if (row.onDevice) {
            ASSERT_TRUE(sim.state().files.write(libraryPath, *row.onDevice));
        }
        ASSERT_TRUE(request(scnWave));
        const QList<Report> found = finalReports(scnWave);
        EXPECT_EQ(found, row.reports);
        EXPECT_EQ(wire(), row.wire);
        EXPECT_TRUE(sim.state().matrixScenes.contains(sceneNo));
        // Whether the synchronisation was sent decides which device state to expect.
        if (row.wire.contains({0, 5})) {
            EXPECT_EQ(sim.state().files.read(libraryPath), built.file);
            EXPECT_EQ(sim.state().files.read(libraryListPath), built.list);
            EXPECT_EQ(lastRequestParams(0, 5), QStringList({"u8:0", "u16:6"}));
            // Sync mode 6 recorded under index 0 matches the u16:6 parameter sent with u8:0.
            EXPECT_EQ(sim.state().fileSyncModes.value(0), 6);
        } else {
            // With the writes skipped, the list file is never created and no sync mode is
            // recorded.
            EXPECT_FALSE(sim.state().files.contains(libraryListPath));
            EXPECT_TRUE(sim.state().fileSyncModes.isEmpty());
        }
    }
}

TEST_F(SceneFiles, aPlayerLibraryUpdateThatFailsReportsFailedWithItsPhase)
{
    struct Row
    {
        const char *what;
        int category;
        int command;
        int nth;
        bool library;
        bool sceneReadable;
        int progress;
    };
    const Row rows[] = {
        {"the device refusing the digest", 2, 4, 0, true, true, 16},
        {"no library in the model", -1, -1, 0, false, true, 16},
        {"the device refusing the library", 2, 1, 1, true, true, 33},
        {"the device refusing the library list", 2, 1, 2, true, true, 50},
        {"the device refusing the file synchronisation", 0, 5, 0, true, true, 66},
        {"the scene unreadable in the model", -1, -1, 0, true, false, 83},
        {"the device refusing the scene", 0, 10, 0, true, true, 83},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        sim.faults().clearAll();
        // With no library on the device the digest never matches, so every row reaches the writes
        // unless it fails earlier.
        sim.state().files.remove(libraryPath);
        if (row.category >= 0) {
            fault(row.category, row.command, Fault::NegativeResult, row.nth);
        }
        // The model either has a one-song library or none at all.
        model->library = row.library ? std::optional(libraryDocument("song")) : std::nullopt;
        model->sceneReadable = row.sceneReadable;
        ASSERT_TRUE(request(scnWave));
        const QList<Report> found = finalReports(scnWave);
        ASSERT_FALSE(found.isEmpty());
        // Library failures carry the plain "Failed" message, not the recall-filter text, and the
        // progress of the phase they were in.
        EXPECT_EQ(found.last(), Report(failed, row.progress, "Failed"));
    }
}

TEST_F(SceneFiles, anAbortWhileTheLibraryIsWrittenIsReported)
{
    model->library = libraryDocument("song");
    // Delaying the write keeps the operation inside the library phase long enough for the abort.
    fault(2, 1, Fault::Delay);
    ASSERT_TRUE(request(scnWave));
    // Two reports mean the library write, at progress 33, is under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports(scnWave).size() == 2; }, 10000));
    QVariantMap abort;
    ASSERT_TRUE(manager->set("cmd_Abort", abort));
    // An abort is reported once, with progress 0 rather than the phase's progress.
    EXPECT_EQ(finalReports(scnWave),
        QList<Report>({{running, 16, "Get scene wave player library"},
            {running, 33, "Update scene wave player library"}, {aborted, 0, "Aborted"}}));
    // The aborted operation is gone: the next one runs to its end.
    sim.faults().clearAll();
    // With the faults cleared, a new request completes. This shows the aborted operation no longer
    // blocks the queue.
    ASSERT_TRUE(request(scnWave));
    EXPECT_EQ(finalReports(scnWave).last(), Report(0, 100, "Complete"));
}
