/*
 * End-to-end tests of the device-file operations the hub runs for the pages: exporting the alert
 * log to CSV, reading the restore and venue files, reading and writing the security file, clearing
 * the alert log, and ignoring an abort. Each test seeds files into the device simulator, calls
 * hub->get, set or remove with a name and a request map, and waits until a report other than
 * "running" arrives. It then checks the sequence of (result, progress, message) reports and the
 * last report's map. Expected file contents come from the same cvtFile converters, and the
 * security tests capture qad log output to check that the password never appears.
 */
#include "../support/alertListBuilder.h"
#include "../support/messageLog.h"
#include "files/cvtFile_alertLog.h"
#include "files/cvtFile_security.h"
#include "files/cvtFile_venueCfg.h"
#include "operationFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <optional>
#include <sys/stat.h>

namespace {

using namespace e2e;
using devsim::Fault;

// Written out here rather than taken from our path table, so a wrong path
// there shows up as a file the device does not have.
const QString restorePath = QStringLiteral(R"(h:\EDITOR\RESTORE.DAT)");
const QString devNetPath = QStringLiteral(R"(h:\VENUE00\DEVNET\DEVNET.GRP)");
const QString alertListPath = QStringLiteral(R"(LOG:\ALRT.LST)");
const QString securityPath = QStringLiteral(R"(h:\EDITOR\SECURITY.DAT)");

const QString getAlertLog = QStringLiteral("cmd_GetAlertLog");
const QString delAlertLog = QStringLiteral("cmd_DelAlertLog");
const QString restoreInfo = QStringLiteral("cmd_RestoreInfo");
const QString venueConfig = QStringLiteral("cmd_VenueConfig");
const QString securityInfo = QStringLiteral("cmd_SecurityInfo");

// The result codes as the reports carry them, which every expected Report is built from.
const qint32 ok = signedCode(resultCode::ok);
const qint32 failed = signedCode(resultCode::failed);
const qint32 running = signedCode(resultCode::running);

// The configuration the synchronisation sends, with a venue name holding the
// comma the log's columns must survive.
QByteArray restoreFile()
{
    // Inserts venueName right after the element name. Every CSV line built from it therefore
    // starts with the quoted "Hall, east", and the restore report names it.
    return venueDocument(devUID, "Stage left")
        .replace("<Configuration ", R"(<Configuration venueName="Hall, east" )");
}

// Two records with different ids, severities and units; the converter's output for them is the
// expected CSV.
const QList<alertRecord> twoRecords = [] {
    alertRecord fault;
    fault.logId = 7;
    fault.severity = 1;
    fault.unit = 2;
    alertRecord warning;
    warning.logId = 8;
    warning.severity = 3;
    warning.code = 0x201;
    return QList<alertRecord>{fault, warning};
}();

QByteArray contentOf(const QString &path)
{
    // A file that cannot be opened reads as empty, the same as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The device-file operations through the hub, the device offline, so that
// every run opens and closes its own connection.
class DeviceFileOperations : public OperationFixture
{
protected:
    void seed(const QString &path, const QByteArray &bytes)
    {
        // An ASSERT inside a helper returns only from the helper: the test goes on, but the
        // failure is recorded.
        ASSERT_TRUE(sim.state().files.write(path, bytes));
    }

    // Only the final reports; run and the abort test compare their counts before and after to
    // notice a new one even when earlier runs left finals.
    QList<Report> finals(const QString &name) const
    {
        QList<Report> found;
        for (const Report &report : reports(name)) {
            if (report.result != running)
                found.append(report);
        }
        return found;
    }

    // Hands the request to the hub and waits for its one final report; the
    // map of that report.
    QVariantMap run(requestKind kind, const QString &name, QVariantMap request)
    {
        // Dispatches by kind and waits up to waitMs for one more final report. A refused request
        // or a timeout gives an empty map, so the later checks fail instead of hanging.
        const qsizetype before = finals(name).size();
        bool accepted = false;
        if (kind == requestKind::get)
            accepted = hub->get(name, request);
        else if (kind == requestKind::set)
            accepted = hub->set(name, request);
        else
            accepted = hub->remove(name, request);
        EXPECT_TRUE(accepted);
        if (!accepted || !QTest::qWaitFor([&] { return finals(name).size() > before; }, waitMs))
            return {};
        return lastReportMap(name);
    }
};

// Where the log is to go, and what is there before.
enum class Target { fresh, absentKey, empty, relative, link, fifo, folder };

// restore: whether the restore file is seeded. result: the one expected report's result. written:
// whether a CSV is expected at the path.
struct AlertLogRow
{
    const char *label;
    bool restore;
    std::optional<QList<alertRecord>> alerts; // none: the device has no alert list
    Target target;
    qint32 result;
    bool written;
};

// gtest prints the row as its label rather than its raw bytes.
void PrintTo(const AlertLogRow &row, std::ostream *out)
{
    *out << row.label;
}

class AlertLog : public DeviceFileOperations, public ::testing::WithParamInterface<AlertLogRow>
{
protected:
    QTemporaryDir out;

    // The "path" of the request, after preparing what is there.
    QString prepare(Target target)
    {
        // fresh and absentKey use a new file in the temporary folder, absentKey leaving "path" out
        // of the request. The link case points at kept.csv, so a write through it would change
        // kept.csv, which the test checks stays "kept". The fifo and folder cases put a pipe or a
        // directory where the file would go.
        const QString path = out.filePath("alerts.csv");
        switch (target) {
        case Target::fresh:
        case Target::absentKey:
            return path;
        case Target::empty:
            return QString();
        case Target::relative:
            return QStringLiteral("alertLogRelative.csv");
        case Target::link:
            EXPECT_TRUE(QFile::link(out.filePath("kept.csv"), path));
            return path;
        case Target::fifo:
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            return path;
        case Target::folder:
            EXPECT_TRUE(QDir(out.path()).mkdir("alerts.csv"));
            return path;
        }
        return path;
    }
    QStringList entries() const
    {
        // System and NoDotAndDotDot list the pipe and the link too, so a refused request can be
        // shown to leave the folder as it was.
        return QDir(out.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    }
};

// Every case gives exactly one report, with progress 0 and no message. A relative path must not
// create a file in the current folder, and kept.csv must never change.
TEST_P(AlertLog, writesTheConvertersRowsWithoutHeaderOrNothing)
{
    const AlertLogRow &row = GetParam();
    ASSERT_TRUE(out.isValid());
    const QByteArray kept = "kept";
    {
        QFile file(out.filePath("kept.csv"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kept);
    }
    if (row.restore)
        seed(restorePath, restoreFile());
    if (row.alerts)
        seed(alertListPath, alertList(*row.alerts));
    const QString path = prepare(row.target);
    const QStringList before = entries();

    QVariantMap request{{"pageId", 3}};
    if (row.target != Target::absentKey)
        request.insert("path", path);
    const QVariantMap report = run(requestKind::get, getAlertLog, request);

    EXPECT_EQ(reports(getAlertLog), (QList<Report>{{row.result, 0, ""}}));
    EXPECT_EQ(report.value("pageId").toInt(), 3);
    EXPECT_EQ(contentOf(out.filePath("kept.csv")), kept);
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("alertLogRelative.csv")));
    if (!row.written) {
        EXPECT_EQ(entries(), before);
        if (row.target == Target::link) {
            EXPECT_TRUE(QFileInfo(path).isSymLink());
        }
        return;
    }
    QByteArray expected;
    // The expected text comes from the converter with no header, so the operation must write the
    // rows only.
    cvtFile_alertLog::toCsv(
        expected, row.restore ? restoreFile() : QByteArray(), alertList(*row.alerts), false);
    const QByteArray csv = contentOf(path);
    EXPECT_EQ(csv, expected);
    EXPECT_EQ(csv.count("\r\n"), row.alerts->size());
    EXPECT_FALSE(csv.startsWith(cvtFile_alertLog::header));
    if (!row.alerts->isEmpty()) {
        EXPECT_TRUE(csv.startsWith(row.restore ? "\"Hall, east\"," : "unknown,"));
    }
}

// A device without an alert list still succeeds but writes nothing. Every bad target fails with
// nothing written, even though records are present.
INSTANTIATE_TEST_SUITE_P(Requests, AlertLog,
    ::testing::Values(AlertLogRow{"noAlertList", true, std::nullopt, Target::fresh, ok, false},
        AlertLogRow{"twoRecords", true, twoRecords, Target::fresh, ok, true},
        AlertLogRow{"noRestoreFile", false, twoRecords, Target::fresh, ok, true},
        AlertLogRow{"noRecords", true, QList<alertRecord>{}, Target::fresh, ok, true},
        AlertLogRow{"noPath", true, twoRecords, Target::absentKey, failed, false},
        AlertLogRow{"emptyPath", true, twoRecords, Target::empty, failed, false},
        AlertLogRow{"relativePath", true, twoRecords, Target::relative, failed, false},
        AlertLogRow{"linkPath", true, twoRecords, Target::link, failed, false},
        AlertLogRow{"fifoPath", true, twoRecords, Target::fifo, failed, false},
        AlertLogRow{"folderPath", true, twoRecords, Target::folder, failed, false}),
    [](const ::testing::TestParamInfo<AlertLogRow> &info) {
        return std::string(info.param.label);
    });

// converted: the network file holds the converter's output. otherBlock: it holds that output cut
// from byte 60. absent: no network file.
enum class NetFile { converted, otherBlock, absent };

struct RestoreRow
{
    const char *label;
    bool restore;
    NetFile network;
    QList<Report> reports;
};

void PrintTo(const RestoreRow &row, std::ostream *out)
{
    *out << row.label;
}

class RestoreInfo : public DeviceFileOperations, public ::testing::WithParamInterface<RestoreRow>
{
};

// The venue's number and name come from the restore file; the unit number
// and digest from the identity block our venue converter puts first.
TEST_P(RestoreInfo, reportsTheVenueAndTheIdentityBlock)
{
    // Progress runs 33, 66, 100. A missing or blockless network file fails after the second step,
    // and a missing restore file fails after the first. The venue number and name are reported
    // whenever the restore file was read, even on failure.
    const RestoreRow &row = GetParam();
    QByteArray venueFile;
    quint16 unitNo = 0;
    QString digest;
    // Yields the unit number and digest the complete report must carry.
    ASSERT_TRUE(cvtFile_venueCfg(devUID).toDevice(restoreFile(), venueFile, unitNo, digest));
    if (row.restore)
        seed(restorePath, restoreFile());
    if (row.network == NetFile::converted)
        seed(devNetPath, venueFile);
    else if (row.network == NetFile::otherBlock)
        seed(devNetPath, venueFile.mid(60)); // the "_VENUE_" block's header onwards

    const QVariantMap report = run(requestKind::get, restoreInfo, {{"pageId", 4}});

    EXPECT_EQ(reports(restoreInfo), row.reports);
    EXPECT_EQ(report.value("pageId").toInt(), 4);
    // Only a run whose last expected report is ok carries devUnitID and md5.
    const bool complete = row.reports.last().result == ok;
    const bool venueRead = row.restore;
    EXPECT_EQ(report.value("no").toString(), venueRead ? "1" : "");
    EXPECT_EQ(report.value("name").toString(), venueRead ? "Hall, east" : "");
    EXPECT_EQ(report.contains("devUnitID"), complete);
    EXPECT_EQ(report.contains("md5"), complete);
    if (complete) {
        EXPECT_EQ(report.value("devUnitID").toString(), QString::number(unitNo));
        EXPECT_EQ(report.value("md5").toString(), digest);
        EXPECT_EQ(digest.size(), 32);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, RestoreInfo,
    ::testing::Values(RestoreRow{"complete", true, NetFile::converted,
                          {{running, 33, "Get restore file"}, {running, 66, "Get venue config"},
                              {ok, 100, "Complete"}}},
        RestoreRow{"networkFileWithoutIdentityBlock", true, NetFile::otherBlock,
            {{running, 33, "Get restore file"}, {running, 66, "Get venue config"},
                {failed, 0, "Failed"}}},
        RestoreRow{"noNetworkFile", true, NetFile::absent,
            {{running, 33, "Get restore file"}, {running, 66, "Get venue config"},
                {failed, 0, "Failed"}}},
        RestoreRow{"noRestoreFile", false, NetFile::converted,
            {{running, 33, "Get restore file"}, {failed, 0, "Failed"}}}),
    [](const ::testing::TestParamInfo<RestoreRow> &info) { return std::string(info.param.label); });

using VenueConfig = DeviceFileOperations;

// Reports 50, then 100, with the restore file's bytes as "data". Once the file is removed, the
// same request fails and the report has no "data".
TEST_F(VenueConfig, reportsTheRestoreFileUnchanged)
{
    seed(restorePath, restoreFile());
    const QVariantMap report = run(requestKind::get, venueConfig, {{"pageId", 5}});
    EXPECT_EQ(reports(venueConfig),
        (QList<Report>{{running, 50, "Get restore file"}, {ok, 100, "Complete"}}));
    EXPECT_EQ(report.value("data").toByteArray(), restoreFile());
    EXPECT_EQ(report.value("pageId").toInt(), 5);

    ASSERT_TRUE(sim.state().files.remove(restorePath));
    const QVariantMap missing = run(requestKind::get, venueConfig, {{"pageId", 5}});
    EXPECT_EQ(finals(venueConfig).last(), (Report{failed, 0, "Failed"}));
    EXPECT_FALSE(missing.contains("data"));
}

// An empty file means no security file is seeded, and an invalid password means the key must be
// absent from the report.
struct SecurityReadRow
{
    const char *label;
    std::optional<QByteArray> file;
    Report final;
    QVariant password; // invalid: not in the report
    QVariant enabled;
};

void PrintTo(const SecurityReadRow &row, std::ostream *out)
{
    *out << row.label;
}

// The device form of a security file, made by the converter from a password and an enabled flag.
QByteArray convertedSecurityFile(const QString &password, const QVariant &enabled)
{
    QByteArray file;
    cvtFile_security::toDevice({{"password", password}, {"enabled", enabled}}, file);
    return file;
}

class SecurityRead : public DeviceFileOperations,
                     public ::testing::WithParamInterface<SecurityReadRow>
{
};

// qad debug logging is switched on while the request runs, and messageLog gathers the lines.
// Neither the device's password nor the request's "fromPage" may appear. pages.names and
// pages.lists are parallel, and value(0) is each list's first map.
TEST_P(SecurityRead, reportsThePasswordInTheFinalReportOnly)
{
    const SecurityReadRow &row = GetParam();
    if (row.file)
        seed(securityPath, *row.file);
    QLoggingCategory::setFilterRules(QStringLiteral("qad.*=true"));
    messageLog log;
    // A password the request carries is not the device's: never echoed.
    const QVariantMap report
        = run(requestKind::get, securityInfo, {{"pageId", 6}, {"password", "fromPage"}});
    // The filter rules are reset before the checks, so a failing check cannot leave debug logging
    // on.
    QLoggingCategory::setFilterRules(QString());
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains("s3cret") || line.contains("fromPage")) << line.toStdString();

    EXPECT_EQ(
        reports(securityInfo), (QList<Report>{{running, 50, "Get security info"}, row.final}));
    EXPECT_EQ(report.value("pageId").toInt(), 6);
    EXPECT_EQ(report.value("password"), row.password);
    EXPECT_EQ(report.value("enabled"), row.enabled);
    for (int i = 0; i < pages.names.size(); ++i) {
        const QVariantMap map = pages.lists.at(i).value(0);
        if (map.value("result").toInt() == running) {
            EXPECT_FALSE(map.contains("password"));
        }
        EXPECT_NE(map.value("password").toString(), "fromPage");
    }
}

// No file succeeds with an empty password and enabled false. The converted file reports both as
// strings, enabled as "true". A plain XML document not in device form fails and reports neither
// key.
INSTANTIATE_TEST_SUITE_P(Files, SecurityRead,
    ::testing::Values(
        SecurityReadRow{"noFile", std::nullopt, {ok, 100, "Complete"}, QString(), false},
        SecurityReadRow{"converted", convertedSecurityFile("s3cret", true), {ok, 100, "Complete"},
            QString("s3cret"), QString("true")},
        SecurityReadRow{"plainDocument",
            QByteArray(
                R"(<Security><PasswordInfo password="s3cret" enablePass="true"/></Security>)"),
            {failed, 0, "Failed"}, QVariant(), QVariant()}),
    [](const ::testing::TestParamInfo<SecurityReadRow> &info) {
        return std::string(info.param.label);
    });

// The hub takes a security write only while the device is online.
class SecurityWrite : public HubFixture
{
protected:
    // The hub is put online only when the base setup had no fatal failure.
    void SetUp() override
    {
        HubFixture::SetUp();
        if (HasFatalFailure())
            return;
        goOnline(shortTiming());
    }

    QList<Report> finals() const
    {
        QList<Report> found;
        for (const Report &report : reports(securityInfo)) {
            if (report.result != running)
                found.append(report);
        }
        return found;
    }
    // A get or set under cmd_SecurityInfo that waits up to waitMs for one more final report; a
    // timeout gives an empty map.
    QVariantMap request(bool isSet, QVariantMap map)
    {
        const qsizetype before = finals().size();
        EXPECT_TRUE(isSet ? hub->set(securityInfo, map) : hub->get(securityInfo, map));
        if (!QTest::qWaitFor([&] { return finals().size() > before; }, waitMs))
            return {};
        return lastReportMap(securityInfo);
    }
    // Every map the pages heard under the name since the given count.
    QList<QVariantMap> mapsFrom(qsizetype first) const
    {
        // Starts at the given index into the parallel names and lists, so earlier reports, such as
        // those from going online, are left out.
        QList<QVariantMap> maps;
        for (qsizetype i = first; i < pages.names.size(); ++i) {
            if (pages.names.at(i) == securityInfo)
                maps.append(pages.lists.at(i).value(0));
        }
        return maps;
    }
};

// The set gives exactly two reports, running at 50 with "Set security info" and then the final
// one; neither has a password key or any value containing it. The log stays free of the password.
// The device file decodes to the same password, and a following get returns it with enabled true.
TEST_F(SecurityWrite, setThenGetRoundTripsAndThePasswordIsNeverEchoedNorLogged)
{
    const QString password = QStringLiteral("Tr0ub4dor-x9");
    QLoggingCategory::setFilterRules(QStringLiteral("qad.*=true"));
    messageLog log;
    const qsizetype first = pages.names.size();

    const QVariantMap written
        = request(true, {{"password", password}, {"enabled", true}, {"pageId", 7}});
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ(written.value("result").toInt(), ok);
    EXPECT_EQ(written.value("pageId").toInt(), 7);
    const QList<QVariantMap> setReports = mapsFrom(first);
    ASSERT_EQ(setReports.size(), 2);
    EXPECT_EQ(setReports.first().value("progress").toInt(), 50);
    EXPECT_EQ(setReports.first().value("message").toString(), "Set security info");
    for (const QVariantMap &map : setReports) {
        EXPECT_FALSE(map.contains("password"));
        for (const QVariant &value : map)
            EXPECT_FALSE(value.toString().contains(password));
    }
    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(password)) << line.toStdString();

    QVariantMap onDevice;
    ASSERT_TRUE(cvtFile_security::fromDevice(sim.state().files.read(securityPath), onDevice));
    EXPECT_EQ(onDevice.value("password").toString(), password);

    const QVariantMap read = request(false, {});
    EXPECT_EQ(read.value("result").toInt(), ok);
    EXPECT_EQ(read.value("password").toString(), password);
    EXPECT_TRUE(read.value("enabled").toBool());
}

// A security write the hub must refuse.
struct RefusedSetRow
{
    const char *label;
    QVariantMap request;
};

void PrintTo(const RefusedSetRow &row, std::ostream *out)
{
    *out << row.label;
}

class RefusedSecurityWrite : public SecurityWrite,
                             public ::testing::WithParamInterface<RefusedSetRow>
{
};

// Refused before anything goes to the device: the file stays as it was.
TEST_P(RefusedSecurityWrite, failsAtOnceAndWritesNothing)
{
    // One failed report and nothing more, with the device file byte for byte as before.
    const QByteArray before = sim.state().files.read(securityPath);
    const qsizetype first = pages.names.size();
    const QVariantMap report = request(true, GetParam().request);

    EXPECT_EQ(finals().last(), (Report{failed, 0, "Failed"}));
    EXPECT_EQ(mapsFrom(first).size(), 1);
    EXPECT_FALSE(report.contains("password"));
    EXPECT_EQ(sim.state().files.read(securityPath), before);
}

// Refused: no enabled, no password, and a password with a tab, line break or control code. The
// "ab\x01" "c" split keeps the hex escape from taking the 'c' as another hex digit.
INSTANTIATE_TEST_SUITE_P(Requests, RefusedSecurityWrite,
    ::testing::Values(RefusedSetRow{"noEnabled", {{"password", "abc"}}},
        RefusedSetRow{"noPassword", {{"enabled", true}}},
        RefusedSetRow{"passwordWithTab", {{"password", "ab\tc"}, {"enabled", true}}},
        RefusedSetRow{"passwordWithLineBreak", {{"password", "ab\nc"}, {"enabled", true}}},
        RefusedSetRow{"passwordWithControlCode",
            {{"password",
                 QString("ab\x01"
                         "c")},
                {"enabled", false}}}),
    [](const ::testing::TestParamInfo<RefusedSetRow> &info) {
        return std::string(info.param.label);
    });

using AlertLogClear = DeviceFileOperations;

// The clear gives one ok report with progress 0 and no message, and the alert list is gone from
// the device.
TEST_F(AlertLogClear, removesTheAlertListOnTheDevice)
{
    seed(alertListPath, alertList(twoRecords));
    const QVariantMap report = run(requestKind::remove, delAlertLog, {{"pageId", 8}});
    EXPECT_EQ(reports(delAlertLog), (QList<Report>{{ok, 0, ""}}));
    EXPECT_EQ(report.value("pageId").toInt(), 8);
    EXPECT_FALSE(sim.state().files.contains(alertListPath));
}

// category and command name the device message whose reply the simulator delays.
struct IgnoredAbortRow
{
    const char *label;
    requestKind kind;
    QString name;
    quint16 category;
    quint16 command;
};

void PrintTo(const IgnoredAbortRow &row, std::ostream *out)
{
    *out << row.label;
}

class IgnoredAbort : public DeviceFileOperations,
                     public ::testing::WithParamInterface<IgnoredAbortRow>
{
};

// The device's reply is held a little, so the abort lands while the
// operation waits for it; the operation still ends with its own result.
TEST_P(IgnoredAbort, theOperationRunsToItsEnd)
{
    // The reply is delayed 300 ms. The abort is sent only after the simulator log shows the
    // message arrived, and its map carries no "type". The operation must still give its single ok
    // report, nothing may be reported under cmd_Abort, and the venue read that follows must
    // succeed.
    const IgnoredAbortRow &row = GetParam();
    // Gives the alert-log read a writable "path"; the clear gets the same request map.
    QTemporaryDir out;
    seed(restorePath, restoreFile());
    seed(alertListPath, alertList(twoRecords));
    Fault delay;
    delay.kind = Fault::Delay;
    delay.delayMs = 300;
    sim.faults().set(row.category, row.command, delay);
    const auto requested = [&] {
        for (const devsim::LogEntry &entry : sim.log().entries()) {
            if (entry.kind == devsim::LogEntry::MessageIn && entry.is(row.category, row.command))
                return true;
        }
        return false;
    };

    QVariantMap request{{"path", out.filePath("alerts.csv")}};
    ASSERT_TRUE(row.kind == requestKind::get ? hub->get(row.name, request)
                                             : hub->remove(row.name, request));
    ASSERT_TRUE(QTest::qWaitFor(requested, waitMs));
    QVariantMap abort;
    ASSERT_TRUE(hub->set("cmd_Abort", abort));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finals(row.name).isEmpty(); }, waitMs));

    EXPECT_EQ(reports(row.name), (QList<Report>{{ok, 0, ""}}));
    EXPECT_TRUE(reports("cmd_Abort").isEmpty());
    // The next request runs, so the first has ended.
    const QVariantMap next = run(requestKind::get, venueConfig, {});
    EXPECT_EQ(next.value("result").toInt(), ok);
}

// One row per operation: the alert-list removal and the alert-log read, each delayed at its own
// device message.
INSTANTIATE_TEST_SUITE_P(Operations, IgnoredAbort,
    ::testing::Values(IgnoredAbortRow{"clear", requestKind::remove, "cmd_DelAlertLog", 0xE0, 18},
        IgnoredAbortRow{"read", requestKind::get, "cmd_GetAlertLog", 0x02, 0}),
    [](const ::testing::TestParamInfo<IgnoredAbortRow> &info) {
        return std::string(info.param.label);
    });

} // namespace
