/*
 * Drives the file steps of the online synchronisation one at a time through a subclass that makes
 * comseq_online's protected members public. A model double records writes and notices and answers
 * descriptor, parameter and list reads, while the scripted link records each device request. The
 * tests check several things: the progress values of the scene-table phase, that each step sends
 * one request after one running report, that the security file hides the password, that a failed
 * conversion sends nothing, how library lists compare, and how parameters are stored, written and
 * loaded.
 */
#include "comManager.h"
#include "descContainer.h"
#include "files/cvtFile_security.h"
#include "files/deviceSettings.h"
#include "files/sceneTableManager.h"
#include "scriptedDeviceLink.h"
#include "sequencers/comseq_online.h"
#include "testHub.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Distinctive enough to search for in the scrambled file and in every report.
const QByteArray password = "Pw-7391-secret";
// Names device "A", the devUID the fixture's request gives, and carries the password with
// enablePass="1" that the security step takes from the venue.
const QByteArray venue = R"(<Configuration venueNo="1" password=")" + password
    + R"(" enablePass="1"><device deviceID="A" unitID="1" type="QAD2470" qlixNo="4" )"
      R"(label="Stage left"/></Configuration>)";
// Holds only device "Z", so updateVenueConfig finds no entry for device A and fails.
const QByteArray venueWithoutThisDevice
    = R"(<Configuration venueNo="1"><device deviceID="Z" unitID="1" type="QAD2470" )"
      R"(qlixNo="4" label="Stage right"/></Configuration>)";

// The project model as the file steps and setting transfers reach it: a
// device descriptor with two scenes, none of them stored, and parameter
// values by address; every model write and observer message recorded.
class settingsHub : public testHub
{
public:
    deviceDescriptor descriptor;
    QMap<QString, QVariantMap> parameters; // address text -> "type" and "val"
    // When false, the cmd_ScnInfo list read fails, which makes hashSceneList fail.
    bool sceneListReadable = true;
    // Returned by rx, so false makes storeParameter and writeParameter report failure.
    bool acceptWrites = true;
    QList<Report> writes;
    QList<Report> notices;

    settingsHub() { descriptor.setContent(QStringLiteral("<Dev><Scns num=\"2\"/></Dev>")); }

    // Joins the seven address fields in a fixed order, and a missing key gives an empty field. For
    // example, mem 1024, cpt 1, elm 1, xPos 0, yPos 0, prmNo 1 and index 0 give
    // "1024/1/1/0/0/1/0", the key used in parameters.
    static QString address(const QVariantMap &map)
    {
        QStringList fields;
        for (const char *key : {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"})
            fields.append(map.value(key).toString());
        return fields.join('/');
    }
    // An unknown cmd_Prm address still goes to the base before returning false, so the load test
    // sees that request in gets().
    bool get(const QString &cmd, QVariantMap &map) override
    {
        if (cmd == QLatin1String("cmd_UuidDesc")) {
            map.insert("descItem", descriptorToVariant(&descriptor));
            return true;
        }
        if (cmd == QLatin1String("cmd_Prm")) {
            const auto found = parameters.constFind(address(map));
            if (found == parameters.constEnd()) {
                testHub::get(cmd, map);
                return false;
            }
            // Adds the stored "type" and "val" to the request's address keys.
            map.insert(found.value());
        }
        return testHub::get(cmd, map);
    }
    // cmd_Mem gets one entry with mem "512". cmd_ScnInfo succeeds with an empty list only while
    // the scenes are readable, and any other list read fails.
    bool getList(const QString &cmd, QVariantMap &, QList<QVariantMap> &list) override
    {
        if (cmd == QLatin1String("cmd_Mem")) {
            list = {{{"mem", "512"}}};
            return true;
        }
        return cmd == QLatin1String("cmd_ScnInfo") && sceneListReadable;
    }
    // Records each model write with its map and answers with acceptWrites.
    bool rx(const QString &name, const QVariantMap &map) override
    {
        writes.append({name, {map}});
        return acceptWrites;
    }
    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        notices.append({name, list});
    }
};

// The steps that no entry operation selects, driven one at a time.
class fileStepProbe : public comseq_online
{
public:
    // The using declarations below lift the protected steps and state helpers to public so a test
    // can call them directly.
    explicit fileStepProbe(comManager *manager)
        : comseq_online(manager)
    { }
    using comseq_online::acceptRequest;
    using comseq_online::comparePnlLibLists;
    using comseq_online::compareScpLibLists;
    using comseq_online::deleteSyncAppFile;
    using comseq_online::hashMp3Library;
    using comseq_online::hashPnlConfig;
    using comseq_online::hashPnlLibList;
    using comseq_online::hashSceneList;
    using comseq_online::hashScheduler;
    using comseq_online::hashScpLibList;
    using comseq_online::loadParameter;
    using comseq_online::progress;
    using comseq_online::progressText;
    using comseq_online::readDevNetFile;
    using comseq_online::readMp3AppFile;
    using comseq_online::readMp3Library;
    using comseq_online::readPnlConfig;
    using comseq_online::readPnlLibList;
    using comseq_online::readSceneList;
    using comseq_online::readScheduler;
    using comseq_online::readScpLibList;
    using comseq_online::readSyncAppFile;
    using comseq_online::setPhase;
    using comseq_online::storeParameter;
    using comseq_online::updateSecurityFile;
    using comseq_online::updateSyncAppFile;
    using comseq_online::updateVenueConfig;
    using comseq_online::writeMp3AppFile;
    using comseq_online::writeMp3Library;
    using comseq_online::writeParameter;
    using comseq_online::writePnlConfig;
    using comseq_online::writePnlLibList;
    using comseq_online::writeSceneList;
    using comseq_online::writeScheduler;
    using comseq_online::writeScpLibList;

    // The done and total values that progress and progressText use on counted sub-steps.
    void setCounters(quint32 done, quint32 total)
    {
        m_done = done;
        m_total = total;
    }
    void setVenue(const QByteArray &data) { m_venueData = data; }
    void setLabel(const QString &label) { m_label = label; }
    void setQlixMode(quint16 mode) { m_qlixMode = mode; }
    // A table whose build cannot reach the project.
    void detachSceneTable() { m_sceneTable = std::make_unique<sceneTableManager>(nullptr); }
    const QList<QVariantMap> &pending() const { return m_pending; }
    const QList<QVariantMap> &obsolete() const { return m_obsolete; }
    const QString &label() const { return m_label; }
    const QVariantMap &params() const { return m_params; }
};

// Each test gets a manager over the hub and the link, and a probe that has already accepted a
// cmd_SyncOnline request for device A with the venue as its data.
struct SyncFileSteps : ::testing::Test
{
    settingsHub hub;
    scriptedDeviceLink link;
    std::unique_ptr<comManager> manager;
    std::unique_ptr<fileStepProbe> probe;

    void SetUp() override
    {
        manager = std::make_unique<comManager>(&hub, Timing(), &link);
        probe = std::make_unique<fileStepProbe>(manager.get());
        // acceptRequest must succeed here, since the steps read the device ID and venue data it
        // keeps.
        comContainer request{requestKind::set, "cmd_SyncOnline",
            {{"devUID", "A"}, {"data", venue}, {"pageId", 3}}, {}};
        ASSERT_TRUE(probe->acceptRequest(request));
    }
    // The probe was built on manager.get(), so it is destroyed first and never outlives the
    // manager.
    void TearDown() override
    {
        probe.reset();
        manager.reset();
    }
};

// For example, libList("pnlLib", {{"L1", "aa"}}) gives <libList><pnlLib libID="L1"
// md5="aa"/></libList>.
QString libList(const char *tag, const QList<QPair<const char *, const char *>> &libraries)
{
    QString document = "<libList>";
    for (const auto &library : libraries)
        document += QStringLiteral(R"(<%1 libID="%2" md5="%3"/>)")
                        .arg(tag, library.first, library.second);
    return document + "</libList>";
}

// Turns entries into "libID:md5" strings so pending and obsolete lists compare as text.
QStringList ids(const QList<QVariantMap> &entries)
{
    QStringList found;
    for (const QVariantMap &entry : entries)
        found.append(entry.value("libID").toString() + ":" + entry.value("md5").toString());
    return found;
}

} // namespace

// Phase 8 maps each sub-step to a percentage. The counted rows fit a base plus a share spread by
// done over total: at 259 the base is 6 and the share 10, so 1 of 3 gives 9 and 3 of 3 gives 16.
// When done or total is 0, the base stays and the "(n/m)" counter is dropped.
TEST(SyncSceneTableProgress, countedSubStepsAddTheirShareAndACounter)
{
    struct Row
    {
        int subStep;
        quint32 done;
        quint32 total;
        int progress;
        const char *suffix; // appended after " - " and a line feed
    };
    const QList<Row> rows{
        {256, 0, 0, 4, nullptr},
        {257, 0, 0, 5, nullptr},
        {258, 0, 0, 36, nullptr},
        {259, 1, 3, 9, "Delete preset file (1/3)"},
        {259, 0, 3, 6, "Delete preset file"},
        {259, 3, 0, 6, "Delete preset file"},
        {259, 3, 3, 16, "Delete preset file (3/3)"},
        {260, 1, 2, 26, "Update preset file (1/2)"},
        {261, 0, 0, 57, nullptr},
        {262, 2, 3, 40, "check recall filter (2/3)"},
        {263, 0, 0, 42, "Delete recall filter"},
        {264, 1, 1, 52, "Update recall filter (1/1)"},
        {265, 0, 0, 58, nullptr},
        {266, 0, 0, 58, nullptr},
        {267, 0, 0, 59, nullptr},
        {268, 0, 0, 59, nullptr},
        {269, 0, 0, 60, nullptr},
        {271, 0, 0, 60, nullptr},
        {272, 0, 0, 61, nullptr},
        {274, 0, 0, 61, nullptr},
        {275, 1, 2, 64, "Delete PNL preset file (1/2)"},
        {276, 0, 0, 67, "Update PNL preset file"},
        {277, 0, 0, 72, nullptr},
        {279, 0, 0, 72, nullptr},
        {280, 0, 0, 73, "Delete SCP preset file"},
        {281, 2, 2, 83, "Update SCP preset file (2/2)"},
        {282, 0, 0, 83, nullptr},
        {286, 0, 0, 83, nullptr},
        {287, 0, 0, 84, nullptr},
        {289, 0, 0, 84, nullptr},
        // Counters outside the counted rows change nothing.
        {256, 1, 3, 4, nullptr},
    };
    // Built without a model or link, since only the progress value and text are read.
    comManager manager(nullptr);
    fileStepProbe probe(&manager);
    for (const Row &row : rows) {
        SCOPED_TRACE(QStringLiteral("sub-step %1, %2 of %3")
                         .arg(row.subStep)
                         .arg(row.done)
                         .arg(row.total)
                         .toStdString());
        probe.setPhase(8, row.subStep);
        probe.setCounters(row.done, row.total);
        EXPECT_EQ(probe.progress(), row.progress);
        const QString expected = row.suffix
            ? QStringLiteral("Updating scene table - \n") + QLatin1String(row.suffix)
            : QStringLiteral("Updating scene table");
        EXPECT_EQ(probe.progressText(), expected);
    }
    // A sub-step beyond the phase's keeps the last value.
    probe.setPhase(8, 289);
    ASSERT_EQ(probe.progress(), 84);
    probe.setPhase(8, 290);
    EXPECT_EQ(probe.progress(), 84);
    EXPECT_EQ(probe.progressText(), "Updating scene table");
}

// Every step must do four things: take the sub-step and phase in the row, send exactly one request
// of the right kind, path and sequencer key, and issue exactly one running report first. A row
// whose phase equals startPhase, or whose sub-step equals startStep, expects the step to leave
// that value unchanged.
TEST_F(SyncFileSteps, eachStepEntersItsPhaseReportsAndSendsOneRequest)
{
    using call = std::function<bool(fileStepProbe &)>;
    const QByteArray bytes = "file bytes";
    const QString given = QStringLiteral("h:\\GIVEN\\FILE.DAT");
    constexpr int startPhase = 3;
    constexpr int startStep = 7;
    struct Row
    {
        const char *step;
        call run;
        const char *command;
        requestKind kind;
        QString path;
        int phase;
        int subStep;
        // When false, a file write must still carry non-empty content the step built itself, and
        // any other request carries no "filedata".
        bool writesBytes = false; // the bytes handed in
    };
    // Row order matters because writeSceneList, last, writes the table that the hashSceneList row
    // built earlier on the same probe.
    const QList<Row> rows{
        {"readSyncAppFile", [](fileStepProbe &p) { return p.readSyncAppFile(); }, "cmd_DevFileRead",
            requestKind::get, "h:\\EDITOR\\SYNC_APP.DAT", 5, startStep},
        {"deleteSyncAppFile", [](fileStepProbe &p) { return p.deleteSyncAppFile(); },
            "cmd_DevFileDel", requestKind::set, "h:\\EDITOR\\SYNC_APP.DAT", 4, startStep},
        {"readDevNetFile", [](fileStepProbe &p) { return p.readDevNetFile(); }, "cmd_DevFileRead",
            requestKind::get, "h:\\VENUE00\\DEVNET\\DEVNET.GRP", 6, startStep},
        {"updateVenueConfig", [&](fileStepProbe &p) { return p.updateVenueConfig(given); },
            "cmd_DevFileWrite", requestKind::set, given, 7, startStep},
        {"hashSceneList", [](fileStepProbe &p) { return p.hashSceneList(); }, "cmd_DevFileHash",
            requestKind::get, "h:\\VENUE00\\SCENE\\SCN_LST.DAT", 8, 256},
        {"readSceneList", [](fileStepProbe &p) { return p.readSceneList({}); }, "cmd_DevFileRead",
            requestKind::get, "h:\\VENUE00\\SCENE\\SCN_LST.DAT", startPhase, 257},
        {"readSceneList given", [&](fileStepProbe &p) { return p.readSceneList(given); },
            "cmd_DevFileRead", requestKind::get, given, startPhase, 257},
        {"hashPnlConfig", [](fileStepProbe &p) { return p.hashPnlConfig(); }, "cmd_DevFileHash",
            requestKind::get, "h:\\VENUE00\\SCENE\\ZOR\\PNL\\PNL.CFG", 8, 269},
        {"readPnlConfig", [](fileStepProbe &p) { return p.readPnlConfig({}); }, "cmd_DevFileRead",
            requestKind::get, "h:\\VENUE00\\SCENE\\ZOR\\PNL\\PNL.CFG", startPhase, 270},
        {"writePnlConfig", [&](fileStepProbe &p) { return p.writePnlConfig({}, bytes); },
            "cmd_DevFileWrite", requestKind::set, "h:\\VENUE00\\SCENE\\ZOR\\PNL\\PNL.CFG",
            startPhase, 271, true},
        {"hashPnlLibList", [](fileStepProbe &p) { return p.hashPnlLibList(); }, "cmd_DevFileHash",
            requestKind::get, "h:\\EDITOR\\PNL_LST.XML", 8, 272},
        {"readPnlLibList", [](fileStepProbe &p) { return p.readPnlLibList({}); }, "cmd_DevFileRead",
            requestKind::get, "h:\\EDITOR\\PNL_LST.XML", startPhase, 273},
        {"writePnlLibList", [&](fileStepProbe &p) { return p.writePnlLibList(given, bytes); },
            "cmd_DevFileWrite", requestKind::set, given, startPhase, 274, true},
        {"hashScpLibList", [](fileStepProbe &p) { return p.hashScpLibList(); }, "cmd_DevFileHash",
            requestKind::get, "h:\\EDITOR\\SCP_LST.XML", 8, 277},
        {"readScpLibList", [](fileStepProbe &p) { return p.readScpLibList({}); }, "cmd_DevFileRead",
            requestKind::get, "h:\\EDITOR\\SCP_LST.XML", startPhase, 278},
        {"writeScpLibList", [&](fileStepProbe &p) { return p.writeScpLibList({}, bytes); },
            "cmd_DevFileWrite", requestKind::set, "h:\\EDITOR\\SCP_LST.XML", startPhase, 279, true},
        {"hashMp3Library", [](fileStepProbe &p) { return p.hashMp3Library(); }, "cmd_DevFileHash",
            requestKind::get, "h:\\VENUE00\\SCENE\\ZOR\\Library\\MP3.DAT", 8, 282},
        {"readMp3Library", [](fileStepProbe &p) { return p.readMp3Library({}); }, "cmd_DevFileRead",
            requestKind::get, "h:\\VENUE00\\SCENE\\ZOR\\Library\\MP3.DAT", startPhase, 285},
        {"writeMp3Library", [&](fileStepProbe &p) { return p.writeMp3Library({}, bytes); },
            "cmd_DevFileWrite", requestKind::set, "h:\\VENUE00\\SCENE\\ZOR\\Library\\MP3.DAT",
            startPhase, 284, true},
        {"readMp3AppFile", [](fileStepProbe &p) { return p.readMp3AppFile({}); }, "cmd_DevFileRead",
            requestKind::get, "h:\\EDITOR\\MP3_APP.DAT", startPhase, 283},
        {"writeMp3AppFile", [&](fileStepProbe &p) { return p.writeMp3AppFile({}, bytes); },
            "cmd_DevFileWrite", requestKind::set, "h:\\EDITOR\\MP3_APP.DAT", startPhase, 286, true},
        {"hashScheduler", [](fileStepProbe &p) { return p.hashScheduler(); }, "cmd_DevFileHash",
            requestKind::get, "h:\\VENUE00\\SCHEDULER\\SCHEDULER.DAT", 8, 287},
        {"readScheduler", [](fileStepProbe &p) { return p.readScheduler({}); }, "cmd_DevFileRead",
            requestKind::get, "h:\\VENUE00\\SCHEDULER\\SCHEDULER.DAT", startPhase, 289},
        {"writeScheduler", [&](fileStepProbe &p) { return p.writeScheduler({}, bytes); },
            "cmd_DevFileWrite", requestKind::set, "h:\\VENUE00\\SCHEDULER\\SCHEDULER.DAT",
            startPhase, 288, true},
        {"updateSecurityFile", [](fileStepProbe &p) { return p.updateSecurityFile(); },
            "cmd_DevFileWrite", requestKind::set, "h:\\EDITOR\\SECURITY.DAT", 12, 0},
        {"updateSyncAppFile", [](fileStepProbe &p) { return p.updateSyncAppFile(); },
            "cmd_DevFileWrite", requestKind::set, "h:\\EDITOR\\SYNC_APP.DAT", 13, startStep},
        // The table the hash step built.
        {"writeSceneList", [](fileStepProbe &p) { return p.writeSceneList({}); },
            "cmd_DevFileWrite", requestKind::set, "h:\\VENUE00\\SCENE\\SCN_LST.DAT", startPhase,
            258},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.step);
        // Resetting before each row makes a step that changes nothing show up as startPhase and
        // startStep.
        probe->setPhase(startPhase, startStep);
        const int sentBefore = int(link.requests().size());
        const int reportsBefore = int(hub.reports("cmd_SyncOnline").size());
        ASSERT_TRUE(row.run(*probe));
        ASSERT_EQ(link.requests().size(), sentBefore + 1);
        const scriptedDeviceLink::Request &sent = link.requests().last();
        EXPECT_EQ(sent.name, row.command);
        EXPECT_EQ(sent.kind, row.kind);
        EXPECT_EQ(sent.map.value("fileDevPath").toString(), row.path);
        // The key ties the device's reply back to this probe.
        EXPECT_EQ(sent.map.value("comMngSeq_Key").toString(), probe->key());
        if (row.writesBytes)
            EXPECT_EQ(sent.map.value("filedata").toByteArray(), bytes);
        else if (sent.name == QLatin1String("cmd_DevFileWrite"))
            EXPECT_FALSE(sent.map.value("filedata").toByteArray().isEmpty());
        else
            EXPECT_FALSE(sent.map.contains("filedata"));
        EXPECT_EQ(probe->state(), row.phase);
        EXPECT_EQ(probe->currentSubStep(), row.subStep);
        // The running report goes out before the request, with the step's values.
        const QList<testHub::Report> reports = hub.reports("cmd_SyncOnline");
        ASSERT_EQ(reports.size(), reportsBefore + 1);
        const QVariantMap report = reports.last().list.value(0);
        EXPECT_EQ(report.value("result").toUInt(), code(resultCode::running));
        // The report's message must match the text the step's phase and sub-step produce.
        EXPECT_EQ(report.value("message").toString(), probe->progressText());
    }
}

// The file must carry the password only in scrambled form, decoding must give it back, no copy may
// stay in the probe's "data", and no report value may mention it.
TEST_F(SyncFileSteps, theSecurityFileCarriesThePasswordScrambledAndNoReportDoes)
{
    ASSERT_TRUE(probe->updateSecurityFile());
    const QByteArray file = link.requests().last().map.value("filedata").toByteArray();
    EXPECT_FALSE(file.contains(password));
    QVariantMap settings;
    ASSERT_TRUE(cvtFile_security::fromDevice(file, settings));
    EXPECT_EQ(settings.value("password").toString(), QString::fromLatin1(password));
    EXPECT_TRUE(probe->params().value("data").toByteArray().isEmpty());
    for (const testHub::Report &report : hub.reports("cmd_SyncOnline")) {
        for (const QVariant &value : report.list.value(0))
            EXPECT_FALSE(value.toString().contains(QString::fromLatin1(password)));
    }
}

// For each of these inputs the step must return false before reporting or sending, and it must
// leave the phase set just before it.
TEST_F(SyncFileSteps, aConversionThatFailsSendsAndReportsNothing)
{
    struct Row
    {
        const char *step;
        std::function<void(SyncFileSteps &)> arrange;
        std::function<bool(fileStepProbe &)> run;
    };
    const QList<Row> rows{
        {"updateVenueConfig without this device",
            [](SyncFileSteps &t) { t.probe->setVenue(venueWithoutThisDevice); },
            [](fileStepProbe &p) { return p.updateVenueConfig({}); }},
        {"hashSceneList when the scenes cannot be read",
            [](SyncFileSteps &t) { t.hub.sceneListReadable = false; },
            [](fileStepProbe &p) { return p.hashSceneList(); }},
        {"hashSceneList without the project", [](SyncFileSteps &t) { t.probe->detachSceneTable(); },
            [](fileStepProbe &p) { return p.hashSceneList(); }},
        {"writeSceneList before any table was built", [](SyncFileSteps &) {},
            [](fileStepProbe &p) { return p.writeSceneList({}); }},
        {"updateSecurityFile from a document that is no venue",
            [](SyncFileSteps &t) { t.probe->setVenue("<other/>"); },
            [](fileStepProbe &p) { return p.updateSecurityFile(); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.step);
        // Rebuilds the manager and the probe so each row starts from a fresh accepted request. The
        // hub persists, which is why 757 restores its flag.
        SetUp();
        row.arrange(*this);
        // Phase 1 is only a marker: a step that failed early must not have entered its own phase.
        probe->setPhase(1, 0);
        const int reportsBefore = int(hub.reports("cmd_SyncOnline").size());
        const int sentBefore = int(link.requests().size());
        EXPECT_FALSE(row.run(*probe));
        EXPECT_EQ(link.requests().size(), sentBefore);
        EXPECT_EQ(hub.reports("cmd_SyncOnline").size(), reportsBefore);
        EXPECT_EQ(probe->state(), 1);
        hub.sceneListReadable = true;
    }
}

// With direction true, an entry in the second list whose ID is missing from the first, or whose
// digest differs, goes to pending. An ID only in the first goes to obsolete, and a changed digest
// is never obsolete. False swaps the two lists' roles, so "changed digest swapped" queues the
// first list's "L1:aa".
TEST_F(SyncFileSteps, libraryListsCompareByIdAndDigest)
{
    using libs = QList<QPair<const char *, const char *>>;
    struct Row
    {
        const char *what;
        libs first;
        libs second;
        bool direction;
        QStringList pending;
        QStringList obsolete;
    };
    const QList<Row> rows{
        {"both empty", {}, {}, true, {}, {}},
        {"equal digest", {{"L1", "aa"}}, {{"L1", "aa"}}, true, {}, {}},
        {"changed digest", {{"L1", "aa"}}, {{"L1", "bb"}}, true, {"L1:bb"}, {}},
        {"added and removed", {{"L1", "aa"}, {"L2", "cc"}}, {{"L3", "dd"}, {"L1", "aa"}}, true,
            {"L3:dd"}, {"L2:cc"}},
        {"direction swapped", {{"L1", "aa"}, {"L2", "cc"}}, {{"L3", "dd"}, {"L1", "aa"}}, false,
            {"L2:cc"}, {"L3:dd"}},
        {"changed digest swapped", {{"L1", "aa"}}, {{"L1", "bb"}}, false, {"L1:aa"}, {}},
    };
    // Both list kinds run the same rows, each with its own element tag. An empty list is passed as
    // empty bytes rather than an empty document.
    for (const bool smartphone : {false, true}) {
        const char *tag = smartphone ? "scpLib" : "pnlLib";
        for (const Row &row : rows) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(tag, row.what).toStdString());
            const QByteArray first
                = row.first.isEmpty() ? QByteArray() : libList(tag, row.first).toUtf8();
            const QByteArray second
                = row.second.isEmpty() ? QByteArray() : libList(tag, row.second).toUtf8();
            const bool compared = smartphone
                ? probe->compareScpLibLists(first, second, row.direction)
                : probe->comparePnlLibLists(first, second, row.direction);
            ASSERT_TRUE(compared);
            EXPECT_EQ(ids(probe->pending()), row.pending);
            EXPECT_EQ(ids(probe->obsolete()), row.obsolete);
        }
    }
    // The other kind's entries are no libraries of this list.
    ASSERT_TRUE(probe->comparePnlLibLists({}, libList("scpLib", {{"L1", "aa"}}).toUtf8(), true));
    EXPECT_TRUE(probe->pending().isEmpty());
}

// The first comparison leaves one pending entry, so the loop checks that a failed comparison
// queues no obsolete entries afterwards.
TEST_F(SyncFileSteps, anUnreadableListFailsTheComparisonAndQueuesNoDeletions)
{
    const QByteArray list = libList("pnlLib", {{"L1", "aa"}}).toUtf8();
    ASSERT_TRUE(probe->comparePnlLibLists({}, list, true));
    ASSERT_EQ(probe->pending().size(), 1);
    for (const bool unreadableFirst : {true, false}) {
        SCOPED_TRACE(unreadableFirst ? "first unreadable" : "second unreadable");
        // Cut off inside an attribute, so the XML cannot be parsed.
        const QByteArray garbled = "<libList><pnlLib libID=";
        EXPECT_FALSE(unreadableFirst ? probe->comparePnlLibLists(garbled, list, false)
                                     : probe->compareScpLibLists(list, garbled, true));
        EXPECT_TRUE(probe->obsolete().isEmpty());
    }
}

// A stored value is always written to the model as cmd_Prm. A devLabel value that differs from the
// one the probe holds also sends ntf_DevLabel once and becomes the probe's label.
TEST_F(SyncFileSteps, storingTheLabelTellsTheObserversOnceWhenItChanged)
{
    QVariantMap reply;
    // Fills reply with the devLabel setting's address so storeParameter treats it as that setting.
    ASSERT_TRUE(deviceSettingAddress("devLabel", reply));
    reply.insert("val", "Balcony");
    reply.insert("result", 0);
    ASSERT_TRUE(probe->storeParameter(reply));
    ASSERT_EQ(hub.writes.size(), 1);
    EXPECT_EQ(hub.writes.first().name, "cmd_Prm");
    EXPECT_EQ(hub.writes.first().list.value(0).value("val").toString(), "Balcony");
    ASSERT_EQ(hub.notices.size(), 1);
    EXPECT_EQ(hub.notices.first().name, "ntf_DevLabel");
    EXPECT_EQ(hub.notices.first().list.value(0).value("devLabel").toString(), "Balcony");
    EXPECT_EQ(probe->label(), "Balcony");

    // The same label again, and another setting, write the model only.
    ASSERT_TRUE(probe->storeParameter(reply));
    QVariantMap mode;
    ASSERT_TRUE(deviceSettingAddress("devQLIXMode", mode));
    mode.insert("val", 3);
    ASSERT_TRUE(probe->storeParameter(mode));
    // Without a setting number a text is no label.
    QVariantMap unnumbered = reply;
    unnumbered.remove("no");
    unnumbered.insert("val", "Other");
    ASSERT_TRUE(probe->storeParameter(unnumbered));
    // One write per storeParameter call, four in all, but only the first call changed the label.
    EXPECT_EQ(hub.writes.size(), 4);
    EXPECT_EQ(hub.notices.size(), 1);
}

// The rows show the rule per type. Unsigned 16-bit values must fit 0..65535 and be numbers, both
// to store and to write. Signed values always store but write only within 16 bits and as numbers.
// Boolean, text and the untested type pass both. Each successful call adds one model write.
TEST_F(SyncFileSteps, parameterValuesOfTheWrongTypeOrARefusedWriteFail)
{
    struct Row
    {
        const char *what;
        int type;
        QVariant val;
        bool stores;
        bool writes;
    };
    const QList<Row> rows{
        {"unsigned 16-bit", 5, 40000, true, true},
        {"unsigned beyond 16 bits", 5, 70000, false, false},
        {"unsigned from a word", 5, "many", false, false},
        {"signed 16-bit", 2, -5, true, true},
        {"signed beyond 16 bits", 2, -40000, true, false},
        {"signed from a word", 2, "x", true, false},
        {"boolean", 7, true, true, true},
        {"text", 11, "Hall", true, true},
        {"untested type", 9, "anything", true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QVariantMap reply{{"mem", "0"}, {"cpt", "1"}, {"elm", "8"}, {"xPos", "0"}, {"yPos", "0"},
            {"prmNo", "1"}, {"index", "0"}, {"type", row.type}, {"val", row.val}};
        const int before = int(hub.writes.size());
        EXPECT_EQ(probe->storeParameter(reply), row.stores);
        EXPECT_EQ(probe->writeParameter(reply), row.writes);
        EXPECT_EQ(hub.writes.size(), before + int(row.stores) + int(row.writes));
    }
    hub.acceptWrites = false;
    // A refused model write fails both calls, and since no label changed, no notice goes out.
    QVariantMap refused{{"type", 5}, {"val", 1}};
    EXPECT_FALSE(probe->storeParameter(refused));
    EXPECT_FALSE(probe->writeParameter(refused));
    EXPECT_TRUE(hub.notices.isEmpty());
}

// Each load asks the model for the setting's address and converts the value by the record's type.
// devQLIXMode comes instead from the mode set from the venue, so it gives 2 while the model holds
// 7. A record without "val", or an address not in parameters, fails the load.
TEST_F(SyncFileSteps, loadingASettingReadsTheModelAndTheQlixModeComesFromTheVenue)
{
    const QVariantMap u16{{"type", 5u}, {"val", 7}};
    hub.parameters.insert("1024/1/1/0/0/0/0", u16); // devQLIXMode
    hub.parameters.insert("1024/1/1/0/0/1/0", u16); // devQLIXPos
    hub.parameters.insert("1024/1/0/0/0/0/0", {{"type", 11u}, {"val", "unit"}});
    hub.parameters.insert("1024/1/5/0/0/0/0", {{"type", 5u}}); // no value
    hub.parameters.insert("1024/1/7/0/0/0/0", {{"type", 4u}, {"val", 1}});
    probe->setQlixMode(2);
    struct Row
    {
        const char *key;
        bool loads;
        QVariant val;
        int typeId;
    };
    const QList<Row> rows{
        {"devQLIXMode", true, 2, QMetaType::UShort}, {"devQLIXPos", true, 7, QMetaType::UShort},
        {"devUnitID", true, "unit", QMetaType::QString},
        {"ipaImpedanceMode0", false, {}, QMetaType::UnknownType},
        {"ipaInputSelect", true, true, QMetaType::Bool},
        {"ipaImpedanceMode1", false, {}, QMetaType::UnknownType}, // not in the model
    };
    const QStringList addresses{"1024/1/1/0/0/0/0", "1024/1/1/0/0/1/0", "1024/1/0/0/0/0/0",
        "1024/1/5/0/0/0/0", "1024/1/7/0/0/0/0", "1024/1/5/1/0/0/0"};
    // Rows and addresses pair by index: row i is loaded from addresses[i].
    for (int i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        SCOPED_TRACE(row.key);
        const QStringList fields = addresses.at(i).split('/');
        // The map carries the setting's number under "no" and its seven address fields as text,
        // the same form address() joins.
        QVariantMap map{{"no", deviceSettingNo(row.key)}};
        const char *keys[] = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
        for (int f = 0; f < 7; ++f)
            map.insert(keys[f], fields.at(f));
        const int gets = int(hub.gets().size());
        EXPECT_EQ(probe->loadParameter(map), row.loads);
        // The whole record is asked for.
        ASSERT_GT(hub.gets().size(), gets);
        // Every load must ask for the same flags value, 511, whether or not it succeeds.
        EXPECT_EQ(hub.gets().last().list.value(0).value("flags").toInt(), 511);
        if (!row.loads)
            continue;
        EXPECT_EQ(map.value("val"), row.val);
        EXPECT_EQ(map.value("val").typeId(), row.typeId);
        // The record's "type" comes back as an unsigned int, whatever integer type the model
        // stored.
        EXPECT_EQ(map.value("type").typeId(), QMetaType::UInt);
    }
}
