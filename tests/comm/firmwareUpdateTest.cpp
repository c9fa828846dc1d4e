// The firmware update through the real hub against the simulated device: the
// update list, the digests, update mode, the writes in device-path order and
// the reboot, and every way it ends in "Failed" or "Aborted".

#include "../e2e/syncFixture.h"
#include "device/firmwareImage.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <functional>

#include <sys/stat.h>

namespace {

using namespace e2e;
using devsim::Fault;
namespace image = devsim::firmwareImage;

const QString firmupdate = QStringLiteral("cmd_Firmupdate");
const qint32 ok = signedCode(resultCode::ok);
const qint32 failed = signedCode(resultCode::failed);
const qint32 running = signedCode(resultCode::running);
const qint32 aborted = signedCode(resultCode::aborted);

const Report checking{running, 0, "File checking..."};
const Report complete{ok, 100, "Complete"};
const Report failure{failed, 0, "Failed"};

Report updating(int progress, const QString &name)
{
    return {running, progress, "Updating... " + name};
}

constexpr quint16 fileCategory = 0x02;
constexpr quint16 fileWrite = 1;
constexpr quint16 fileHash = 4;

// One "File" of the list.
struct ListEntry
{
    bool component; // under "Cpt", else under "Prog"
    QString src;
    QString name;
    QString dst;
};

// The three program and component files of a usual update: their names sort
// otherwise than their device paths.
const QList<ListEntry> threeFiles{
    {false, "QAD2470", "MAIN.BIN", R"(h:\FIRM\A_MAIN.BIN)"},
    {false, "QAD2470", "DSP.BIN", R"(h:\FIRM\B_DSP.BIN)"},
    {true, "CPT", "CPT.BIN", R"(h:\FIRM\C_CPT.BIN)"},
};

// What the device received, in order.
struct Request
{
    int category;
    int command;
    QString first; // the first parameter, described
};

class FirmwareUpdate : public HubFixture
{
protected:
    // The update folder lies one below the root, so that an entry climbing
    // out of it still lands inside the test's own folder.
    QTemporaryDir root;
    QString folder() const { return root.filePath("upd"); }
    QString localPath(const QString &relativePath) const { return folder() + "/" + relativePath; }

    void SetUp() override
    {
        HubFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
        // A file reply watch of a minute: a lost link must end it long before.
        buildHub(shortTiming(10, 600));
        if (HasFatalFailure())
            return;
        setNetInfo();
    }

    void writeList(const QList<ListEntry> &entries, const QString &model = "QAD2470")
    {
        QString groups[2];
        for (const ListEntry &e : entries) {
            groups[e.component ? 1 : 0] += QStringLiteral(R"(<File src="%1" name="%2" dst="%3"/>)")
                                               .arg(e.src, e.name, e.dst);
        }
        const QString xml
            = QStringLiteral(R"(<FirmUpdate><FirmUpdateDesc dev="OTHER"/>)"
                             R"(<FirmUpdateDesc dev="%1" version="2.0">)"
                             R"(<Prog>%2</Prog><Cpt>%3</Cpt></FirmUpdateDesc>)"
                             R"(<FirmUpdateDesc dev="%1"><Prog>)"
                             R"(<File src="X" name="LATE.BIN" dst="h:\FIRM\LATE.BIN"/>)"
                             R"(</Prog></FirmUpdateDesc></FirmUpdate>)")
                  .arg(model, groups[0], groups[1]);
        ASSERT_TRUE(writeLocal("FirmUpdate.xml", xml.toUtf8()));
    }
    bool writeLocal(const QString &relativePath, const QByteArray &bytes)
    {
        const QString path = localPath(relativePath);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }
    // The image of the entry's local file, written in the update folder.
    QByteArray imageOf(const ListEntry &entry, int size = 6000)
    {
        QByteArray body(size, '\0');
        for (int i = 0; i < size; ++i)
            body[i] = char((i * 7 + entry.name.size() * 13 + entry.dst.size()) & 0xFF);
        return image::build(body + entry.name.toUtf8());
    }
    void writeImages(const QList<ListEntry> &entries)
    {
        for (const ListEntry &e : entries)
            ASSERT_TRUE(writeLocal(e.src + "/" + e.name, imageOf(e)));
    }

    QList<Report> finals() const
    {
        QList<Report> found;
        for (const Report &report : reports(firmupdate)) {
            if (report.result != running)
                found.append(report);
        }
        return found;
    }
    bool start(const QString &folder)
    {
        QVariantMap request{{"upDataPath", folder}, {"pageId", 9}};
        return hub->set(firmupdate, request);
    }
    // Starts an update and waits for its final report; false when none came.
    bool run(const QString &folder)
    {
        const qsizetype before = finals().size();
        return start(folder) && QTest::qWaitFor([&] { return finals().size() > before; }, waitMs);
    }
    bool run() { return run(folder()); }
    int logIndex() { return int(sim.log().entries().size()); }
    QList<Request> requestsFrom(int first)
    {
        QList<Request> seen;
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        for (int i = first; i < entries.size(); ++i) {
            const devsim::LogEntry &e = entries.at(i);
            // The keep-alive of an idle link comes when it will.
            if (e.kind == devsim::LogEntry::MessageIn && !e.is(0xF0, 5))
                seen.append({e.category, e.command, e.blocks.value(0).value(0)});
        }
        return seen;
    }
    static int count(
        const QList<Request> &requests, int category, int command, const QString &first = QString())
    {
        int n = 0;
        for (const Request &r : requests)
            n += r.category == category && r.command == command
                    && (first.isEmpty() || r.first == first)
                ? 1
                : 0;
        return n;
    }
    // Log-on and log-off are both (0, 1): 1 and 0 as the first parameter.
    static int logOffs(const QList<Request> &requests) { return count(requests, 0, 1, "u8:0"); }
    static int normalModeRequests(const QList<Request> &requests)
    {
        return count(requests, 0, 3, "u8:0");
    }
    static int reboots(const QList<Request> &requests) { return count(requests, 0xF1, 0); }
    // The device paths written, in order.
    QStringList writtenPaths(int first)
    {
        QStringList paths;
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        for (int i = first; i < entries.size(); ++i) {
            const devsim::LogEntry &e = entries.at(i);
            if (e.kind == devsim::LogEntry::Event && e.note.startsWith("image staged: "))
                paths << e.note.mid(14);
        }
        return paths;
    }
    bool hasNote(const QString &note)
    {
        for (const devsim::LogEntry &e : sim.log().entries()) {
            if (e.note == note)
                return true;
        }
        return false;
    }
    void seedDevice(const ListEntry &entry, const QByteArray &bytes)
    {
        ASSERT_TRUE(sim.state().files.write(entry.dst, bytes));
    }
    // A device always holds some program: an older one.
    static QByteArray oldImage(const ListEntry &entry) { return "old " + entry.name.toUtf8(); }
    void seedOldImages(const QList<ListEntry> &entries)
    {
        for (const ListEntry &e : entries)
            seedDevice(e, oldImage(e));
    }
};

TEST_F(FirmwareUpdate, allFilesEqualCompletesFromTheLastDigestWithoutUpdateMode)
{
    writeList(threeFiles);
    writeImages(threeFiles);
    for (const ListEntry &e : threeFiles)
        seedDevice(e, imageOf(e));
    const int first = logIndex();
    ASSERT_TRUE(run());

    EXPECT_EQ(reports(firmupdate), (QList<Report>{checking, complete}));
    EXPECT_EQ(lastReportMap(firmupdate).value("pageId").toInt(), 9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, waitMs));
    const QList<Request> requests = requestsFrom(first);
    EXPECT_EQ(count(requests, fileCategory, fileHash), 3);
    EXPECT_EQ(count(requests, 0, 3), 0);
    EXPECT_EQ(count(requests, fileCategory, fileWrite), 0);
    EXPECT_EQ(reboots(requests), 0);
    EXPECT_EQ(logOffs(requests), 1);
    EXPECT_FALSE(sim.isRestarting());
}

TEST_F(FirmwareUpdate, threeFilesAreWrittenInDevicePathOrderAndTheDeviceRebooted)
{
    writeList(threeFiles);
    writeImages(threeFiles);
    seedOldImages(threeFiles);
    sim.state().restartMs = 100;
    QSignalSpy restarted(&sim, &devsim::DeviceSimulator::restarted);
    const int first = logIndex();
    ASSERT_TRUE(run());

    EXPECT_EQ(reports(firmupdate),
        (QList<Report>{checking, updating(0, "MAIN.BIN"), updating(33, "DSP.BIN"),
            updating(66, "CPT.BIN"), complete}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return restarted.count() > 0; }, waitMs));
    EXPECT_EQ(writtenPaths(first),
        (QStringList{threeFiles[0].dst, threeFiles[1].dst, threeFiles[2].dst}));
    for (const ListEntry &e : threeFiles) {
        SCOPED_TRACE(e.name.toStdString());
        EXPECT_EQ(sim.state().files.read(e.dst), imageOf(e));
        EXPECT_TRUE(hasNote("image installed: " + e.dst));
    }
    const QList<Request> requests = requestsFrom(first);
    EXPECT_EQ(count(requests, 0, 3, "u8:1"), 1);
    EXPECT_EQ(reboots(requests), 1);
    EXPECT_EQ(logOffs(requests), 0) << "the restart drops the link";
    EXPECT_TRUE(sim.state().stagedImages.isEmpty());
    EXPECT_EQ(sim.state().deviceMode, 0);

    // Everything equal now: nothing more is written.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status() == deviceStatus::offline; }, waitMs));
    ASSERT_TRUE(run());
    EXPECT_EQ(finals().last(), complete);
    EXPECT_EQ(count(requestsFrom(first), fileCategory, fileWrite), 3);
}

// A "Cpt" entry wins over a "Prog" entry for the same device path, and a
// later "File" of the same name over an earlier one.
TEST_F(FirmwareUpdate, onlyTheLaterOfTwoEntriesForOneDevicePathIsCompared)
{
    const QString dst = R"(h:\FIRM\SAME.BIN)";
    const ListEntry prog{false, "P", "A.BIN", dst};
    const ListEntry cpt{true, "C", "B.BIN", dst};
    writeList({prog, cpt});
    writeImages({prog, cpt});
    seedDevice(cpt, imageOf(cpt));
    const int first = logIndex();
    ASSERT_TRUE(run());
    EXPECT_EQ(reports(firmupdate), (QList<Report>{checking, complete}));
    EXPECT_EQ(count(requestsFrom(first), fileCategory, fileHash), 1);

    ASSERT_TRUE(sim.state().files.write(dst, imageOf(prog)));
    ASSERT_TRUE(run());
    EXPECT_EQ(finals().last(), complete);
    EXPECT_EQ(sim.state().files.read(dst), imageOf(cpt));
    EXPECT_TRUE(reports(firmupdate).contains(updating(0, "B.BIN")));
}

enum class ListCase { otherModel, noList, noFiles, listIsFolder };

struct NoListRow
{
    const char *label;
    ListCase list;
};

void PrintTo(const NoListRow &row, std::ostream *out)
{
    *out << row.label;
}

class FirmwareNoList : public FirmwareUpdate, public ::testing::WithParamInterface<NoListRow>
{
};

TEST_P(FirmwareNoList, failsWithoutFileCheckingOrAnyRequest)
{
    switch (GetParam().list) {
    case ListCase::otherModel:
        writeList(threeFiles, "RV3P");
        writeImages(threeFiles);
        break;
    case ListCase::noList:
        writeImages(threeFiles);
        break;
    case ListCase::noFiles:
        writeList({});
        break;
    case ListCase::listIsFolder:
        ASSERT_TRUE(QDir(folder()).mkdir("FirmUpdate.xml"));
        break;
    }
    const int first = logIndex();
    ASSERT_TRUE(run());
    EXPECT_EQ(reports(firmupdate), QList<Report>{failure});
    const QList<Request> requests = requestsFrom(first);
    EXPECT_EQ(count(requests, fileCategory, fileHash), 0);
    EXPECT_EQ(count(requests, 0, 3), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, FirmwareNoList,
    ::testing::Values(NoListRow{"noEntryForTheModel", ListCase::otherModel},
        NoListRow{"noListFile", ListCase::noList}, NoListRow{"noFiles", ListCase::noFiles},
        NoListRow{"listIsAFolder", ListCase::listIsFolder}),
    [](const ::testing::TestParamInfo<NoListRow> &info) { return std::string(info.param.label); });

// What is wrong with the second entry or its local file.
enum class Local { missing, empty, link, fifo, tooLarge, outsideByLink, fine };

struct BadEntryRow
{
    const char *label;
    QString src;
    QString name;
    QString dst;
    Local local;
};

void PrintTo(const BadEntryRow &row, std::ostream *out)
{
    *out << row.label;
}

class FirmwareBadEntry : public FirmwareUpdate, public ::testing::WithParamInterface<BadEntryRow>
{
};

// The list and the files are checked whole before the device is asked
// anything: nothing lies outside the update folder, nothing but a plain file
// of a size that can be read whole is sent.
TEST_P(FirmwareBadEntry, failsBeforeAnyRequestBetweenLogOnAndLogOff)
{
    const BadEntryRow &row = GetParam();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const ListEntry good = threeFiles[0];
    const ListEntry bad{false, row.src, row.name, row.dst};
    writeList({good, bad});
    writeImages({good});
    const QString path = localPath(row.src + "/" + row.name);
    QDir().mkpath(QFileInfo(path).path());
    switch (row.local) {
    case Local::missing:
        break;
    case Local::empty:
        ASSERT_TRUE(writeLocal(row.src + "/" + row.name, {}));
        break;
    case Local::link:
        ASSERT_TRUE(QFile::link(localPath(good.src + "/" + good.name), path));
        break;
    case Local::fifo:
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Local::tooLarge: {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(64ll * 1024 * 1024 + 1)); // sparse: no disk taken
        break;
    }
    case Local::outsideByLink: {
        const QByteArray bytes = imageOf(bad);
        QFile file(outside.filePath(row.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        ASSERT_TRUE(QDir().rmdir(QFileInfo(path).path()));
        ASSERT_TRUE(QFile::link(outside.path(), localPath(row.src)));
        break;
    }
    case Local::fine:
        ASSERT_TRUE(writeLocal(row.src + "/" + row.name, imageOf(bad)));
        break;
    }
    const int first = logIndex();
    ASSERT_TRUE(run());
    EXPECT_EQ(reports(firmupdate), QList<Report>{failure});
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, waitMs));
    const QList<Request> requests = requestsFrom(first);
    ASSERT_EQ(requests.size(), 3) << "log-on, its confirmation, log-off";
    EXPECT_EQ(count(requests, 0, 1, "u8:1"), 1);
    EXPECT_EQ(count(requests, 0, 2), 1);
    EXPECT_EQ(logOffs(requests), 1);
    EXPECT_EQ(sim.state().deviceMode, 0);
}

INSTANTIATE_TEST_SUITE_P(Entries, FirmwareBadEntry,
    ::testing::Values(BadEntryRow{"missingLocalFile", "QAD2470", "GONE.BIN", R"(h:\FIRM\GONE.BIN)",
                          Local::missing},
        BadEntryRow{"emptyLocalFile", "QAD2470", "E.BIN", R"(h:\FIRM\E.BIN)", Local::empty},
        BadEntryRow{"localLink", "QAD2470", "L.BIN", R"(h:\FIRM\L.BIN)", Local::link},
        BadEntryRow{"localFifo", "QAD2470", "F.BIN", R"(h:\FIRM\F.BIN)", Local::fifo},
        BadEntryRow{"localOver64MiB", "QAD2470", "BIG.BIN", R"(h:\FIRM\BIG.BIN)", Local::tooLarge},
        BadEntryRow{
            "folderLinkedOutside", "OUT", "O.BIN", R"(h:\FIRM\O.BIN)", Local::outsideByLink},
        BadEntryRow{"srcClimbsOut", "../x", "X.BIN", R"(h:\FIRM\X.BIN)", Local::fine},
        BadEntryRow{"srcAbsolute", "/tmp", "X.BIN", R"(h:\FIRM\X.BIN)", Local::fine},
        BadEntryRow{"nameDotDot", "QAD2470", "..", R"(h:\FIRM\X.BIN)", Local::missing},
        BadEntryRow{"nameWithSlash", "QAD2470", "a/b", R"(h:\FIRM\X.BIN)", Local::missing},
        BadEntryRow{"dstClimbsOut", "QAD2470", "X.BIN", R"(h:\FIRM\..\X)", Local::fine},
        BadEntryRow{"dstWithoutDrive", "QAD2470", "X.BIN", R"(FIRM\X.BIN)", Local::fine},
        BadEntryRow{"dstEmptyComponent", "QAD2470", "X.BIN", R"(h:\FIRM\\X.BIN)", Local::fine},
        BadEntryRow{"dstEmpty", "QAD2470", "X.BIN", "", Local::fine}),
    [](const ::testing::TestParamInfo<BadEntryRow> &info) {
        return std::string(info.param.label);
    });

// The device refuses the second image: its digest does not match. The
// device is asked back to normal mode and keeps what it had.
TEST_F(FirmwareUpdate, aBrokenImageLeavesUpdateModeAndKeepsTheOldImage)
{
    writeList(threeFiles);
    writeImages(threeFiles);
    QByteArray broken = imageOf(threeFiles[1]);
    broken[100] = char(broken[100] ^ 0x01);
    ASSERT_TRUE(writeLocal(threeFiles[1].src + "/" + threeFiles[1].name, broken));
    seedOldImages(threeFiles);
    const int first = logIndex();
    ASSERT_TRUE(run());

    EXPECT_EQ(reports(firmupdate),
        (QList<Report>{checking, updating(0, "MAIN.BIN"), updating(33, "DSP.BIN"), failure}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.linkCount() == 0; }, waitMs));
    const QList<Request> requests = requestsFrom(first);
    EXPECT_EQ(count(requests, fileCategory, fileWrite), 2);
    EXPECT_EQ(normalModeRequests(requests), 1);
    EXPECT_EQ(reboots(requests), 0);
    EXPECT_EQ(sim.state().deviceMode, 0);
    EXPECT_EQ(sim.state().files.read(threeFiles[0].dst), imageOf(threeFiles[0]));
    EXPECT_EQ(sim.state().files.read(threeFiles[1].dst), oldImage(threeFiles[1]));
    EXPECT_EQ(sim.state().files.read(threeFiles[2].dst), oldImage(threeFiles[2]));
}

// Outside update mode an image is refused; the update asks for the mode
// before writing, so only a device that refuses the mode request sees it.
TEST_F(FirmwareUpdate, aRefusedUpdateModeFailsAndAsksForNormalMode)
{
    writeList(threeFiles);
    writeImages(threeFiles);
    seedOldImages(threeFiles);
    Fault refuse;
    refuse.kind = Fault::NegativeResult;
    sim.faults().set(0, 3, refuse);
    const int first = logIndex();
    ASSERT_TRUE(run());
    EXPECT_EQ(reports(firmupdate), (QList<Report>{checking, failure}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return normalModeRequests(requestsFrom(first)) == 1; }, waitMs));
    EXPECT_EQ(count(requestsFrom(first), fileCategory, fileWrite), 0);
}

struct LinkLossRow
{
    const char *label;
    bool atFirstChunk;
};

void PrintTo(const LinkLossRow &row, std::ostream *out)
{
    *out << row.label;
}

class FirmwareLinkLoss : public FirmwareUpdate, public ::testing::WithParamInterface<LinkLossRow>
{
};

// The file reply watch lasts a minute here: the failure must come from the
// lost link itself, not from the watch. The device stays in update mode and
// the next run writes only what it lacks.
TEST_P(FirmwareLinkLoss, failsAtOnceAndTheNextRunWritesTheRest)
{
    writeList(threeFiles);
    writeImages(threeFiles);
    seedOldImages(threeFiles);
    Fault close;
    close.kind = Fault::CloseLink;
    close.nth = 2;
    close.atFirstChunk = GetParam().atFirstChunk;
    sim.faults().set(fileCategory, fileWrite, close);
    const int first = logIndex();
    ASSERT_TRUE(run());
    EXPECT_EQ(reports(firmupdate),
        (QList<Report>{checking, updating(0, "MAIN.BIN"), updating(33, "DSP.BIN"), failure}));
    EXPECT_EQ(sim.state().deviceMode, 1);
    EXPECT_EQ(writtenPaths(first), QStringList{threeFiles[0].dst});
    EXPECT_EQ(sim.state().files.read(threeFiles[1].dst), oldImage(threeFiles[1]));

    const int second = logIndex();
    ASSERT_TRUE(run());
    EXPECT_EQ(finals(), (QList<Report>{failure, complete}));
    EXPECT_EQ(writtenPaths(second), (QStringList{threeFiles[1].dst, threeFiles[2].dst}));
    // The reboot goes out without awaiting a reply, so it may arrive after "Complete".
    EXPECT_TRUE(QTest::qWaitFor([&] { return reboots(requestsFrom(second)) == 1; }, waitMs));
    for (const ListEntry &e : threeFiles)
        EXPECT_EQ(sim.state().files.read(e.dst), imageOf(e));
}

INSTANTIATE_TEST_SUITE_P(Closes, FirmwareLinkLoss,
    ::testing::Values(
        LinkLossRow{"whenTheWriteArrived", false}, LinkLossRow{"afterItsFirstChunk", true}),
    [](const ::testing::TestParamInfo<LinkLossRow> &info) {
        return std::string(info.param.label);
    });

TEST_F(FirmwareUpdate, anAbortWhileDigestingReportsAbortedAtOnce)
{
    writeList(threeFiles);
    writeImages(threeFiles);
    seedOldImages(threeFiles);
    Fault hold;
    hold.kind = Fault::Delay;
    hold.delayMs = 300;
    sim.faults().set(fileCategory, fileHash, hold);
    const int first = logIndex();
    ASSERT_TRUE(start(folder()));
    ASSERT_TRUE(waitForReport(firmupdate, checking));
    QVariantMap abort;
    ASSERT_TRUE(hub->set("cmd_Abort", abort));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finals().isEmpty(); }, waitMs));
    EXPECT_EQ(reports(firmupdate), (QList<Report>{checking, {aborted, 0, "Aborted"}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return logOffs(requestsFrom(first)) == 1; }, waitMs));
    EXPECT_EQ(count(requestsFrom(first), 0, 3), 0);
}

// A page receiver that runs a step of the test when a report reaches it.
class steppingReceiver : public recordingReceiver
{
public:
    std::function<void(const QString &, const QList<QVariantMap> &)> onReport;
    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        recordingReceiver::notify(name, list);
        if (onReport)
            onReport(name, list);
    }
};

// The main thread stays free while a large image is digested: an event posted
// when "File checking..." goes out is served before the digests come back,
// so a model read it makes is answered and an abort it sends finds the
// device not yet asked for a single digest.
TEST_F(FirmwareUpdate, theMainThreadServesRequestsWhileALargeImageIsDigested)
{
    const QList<ListEntry> large{threeFiles[0]};
    writeList(large);
    ASSERT_TRUE(writeLocal(large[0].src + "/" + large[0].name, imageOf(large[0], 16 << 20)));
    seedOldImages(large);
    steppingReceiver page;
    ASSERT_TRUE(hub->addModule("type_TCP", &page));
    QStringList order;
    page.onReport = [&](const QString &name, const QList<QVariantMap> &list) {
        if (name != firmupdate || list.value(0).value("message") != checking.message)
            return;
        QMetaObject::invokeMethod(
            &page,
            [&] {
                QVariantMap read = settingAddress(0, 2);
                read.insert("flags", prmFlags::readBack);
                if (hub->get("cmd_Prm", read))
                    order << "get answered";
                QVariantMap abort;
                if (hub->set("cmd_Abort", abort))
                    order << "abort taken";
            },
            Qt::QueuedConnection);
    };
    const int first = logIndex();
    ASSERT_TRUE(run());
    ASSERT_TRUE(hub->removeModule("type_TCP", &page));

    EXPECT_EQ(order, (QStringList{"get answered", "abort taken"}));
    EXPECT_EQ(reports(firmupdate), (QList<Report>{checking, {aborted, 0, "Aborted"}}));
    // The log-off follows on the same link whatever was asked before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return logOffs(requestsFrom(first)) == 1; }, waitMs));
    EXPECT_EQ(count(requestsFrom(first), fileCategory, fileHash), 0);
}

struct ChangedFileRow
{
    const char *label;
    std::function<QByteArray(const QByteArray &)> change;
};

void PrintTo(const ChangedFileRow &row, std::ostream *out)
{
    *out << row.label;
}

class FirmwareChangedFile : public FirmwareUpdate,
                            public ::testing::WithParamInterface<ChangedFileRow>
{
};

// The second image changes on the PC after its digest was compared and just
// before it is read to be sent: the device is sent nothing it was not
// compared with. The update fails, asks for normal mode and the device keeps
// its old image.
TEST_P(FirmwareChangedFile, afterItsDigestFailsWithoutWritingIt)
{
    writeList(threeFiles);
    writeImages(threeFiles);
    seedOldImages(threeFiles);
    const ListEntry &changed = threeFiles[1];
    steppingReceiver page;
    ASSERT_TRUE(hub->addModule("type_TCP", &page));
    bool rewritten = false;
    page.onReport = [&](const QString &name, const QList<QVariantMap> &list) {
        if (name == firmupdate
            && list.value(0).value("message") == updating(33, changed.name).message)
            rewritten
                = writeLocal(changed.src + "/" + changed.name, GetParam().change(imageOf(changed)));
    };
    const int first = logIndex();
    ASSERT_TRUE(run());
    ASSERT_TRUE(hub->removeModule("type_TCP", &page));

    EXPECT_TRUE(rewritten);
    EXPECT_EQ(reports(firmupdate),
        (QList<Report>{checking, updating(0, "MAIN.BIN"), updating(33, "DSP.BIN"), failure}));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return normalModeRequests(requestsFrom(first)) == 1; }, waitMs));
    EXPECT_EQ(writtenPaths(first), QStringList{threeFiles[0].dst});
    EXPECT_EQ(count(requestsFrom(first), fileCategory, fileWrite), 1);
    EXPECT_EQ(sim.state().files.read(changed.dst), oldImage(changed));
}

INSTANTIATE_TEST_SUITE_P(Changes, FirmwareChangedFile,
    ::testing::Values(ChangedFileRow{"oneByte",
                          [](QByteArray image) {
                              image[10] = char(image[10] ^ 0x20);
                              return image;
                          }},
        ChangedFileRow{"grown", [](const QByteArray &image) { return image + "more"; }},
        ChangedFileRow{"shrunk", [](const QByteArray &image) { return image.chopped(1); }},
        // A whole other image of the same size, valid in itself.
        ChangedFileRow{"otherImage",
            [](const QByteArray &image) {
                QByteArray body = image.left(image.size() - image::kDigestBytes);
                body[0] = char(body[0] ^ 0x01);
                return image::build(body);
            }}),
    [](const ::testing::TestParamInfo<ChangedFileRow> &info) {
        return std::string(info.param.label);
    });

TEST_F(FirmwareUpdate, anAbortWhileWritingReturnsToNormalModeThenReportsAborted)
{
    writeList(threeFiles);
    writeImages(threeFiles);
    seedOldImages(threeFiles);
    Fault hold;
    hold.kind = Fault::Delay;
    hold.delayMs = 300;
    sim.faults().set(fileCategory, fileWrite, hold);
    const int first = logIndex();
    ASSERT_TRUE(start(folder()));
    ASSERT_TRUE(waitForReport(firmupdate, updating(0, "MAIN.BIN")));
    QVariantMap abort;
    ASSERT_TRUE(hub->set("cmd_Abort", abort));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !finals().isEmpty(); }, waitMs));

    EXPECT_EQ(finals(), (QList<Report>{{aborted, 0, "Aborted"}}));
    const QList<Request> requests = requestsFrom(first);
    EXPECT_EQ(normalModeRequests(requests), 1);
    EXPECT_EQ(reboots(requests), 0);
    EXPECT_EQ(sim.state().deviceMode, 0);
}

} // namespace
