// Firmware update, alert-log export and security setting from the editor
// simulator through the real process to the device simulator: what the
// editor hears, what the device received and what lands on disk.

#include "../support/alertListBuilder.h"
#include "device/firmwareImage.h"
#include "pagesOnlineFixture.h"
#include "scramble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace editorsim;

namespace {

namespace image = devsim::firmwareImage;

constexpr int fileCategory = 0x02;
constexpr int fileWrite = 1;
constexpr int fileHash = 4;
const QString alertListPath = QStringLiteral(R"(LOG:\ALRT.LST)");
const QString securityPath = QStringLiteral(R"(h:\EDITOR\SECURITY.DAT)");
const QString password = QStringLiteral("Pw-7f3c");

struct listEntry
{
    bool component;
    QString src;
    QString name;
    QString dst;
};

const QList<listEntry> threeFiles{
    {false, "QAD2470", "MAIN.BIN", R"(h:\FIRM\A_MAIN.BIN)"},
    {false, "QAD2470", "DSP.BIN", R"(h:\FIRM\B_DSP.BIN)"},
    {true, "CPT", "CPT.BIN", R"(h:\FIRM\C_CPT.BIN)"},
};

class DeviceOperationsOnline : public PagesOnline
{
protected:
    QTemporaryDir files;

    void SetUp() override
    {
        PagesOnline::SetUp();
        ASSERT_TRUE(files.isValid());
    }

    // Started and connected: the device status 1 after the network information.
    void connectDevice(quint16 linkPort)
    {
        startProcess(linkPort);
        setNetworkInfo();
    }

    // The value maps of the update's progress notifications so far.
    QList<TextMap> progressNotifications() const
    {
        QList<TextMap> found;
        for (const HostMessage &message : editor.link().messages()) {
            const TextMap value = readKeyValueText(message.value(QStringLiteral("value")));
            if (message.value(QStringLiteral("command")) == QLatin1String("native_notify")
                && value.value(QStringLiteral("command")) == QLatin1String("firmupdate_progress"))
                found << value;
        }
        return found;
    }

    int deviceRequests(int category, int command, const QString &first = QString())
    {
        int count = 0;
        for (const devsim::LogEntry &entry : sim.log().entries()) {
            count += entry.kind == devsim::LogEntry::MessageIn && entry.category == category
                && (command < 0 || entry.command == command)
                && (first.isEmpty() || entry.blocks.value(0).value(0) == first);
        }
        return count;
    }

    int stagedImages()
    {
        int count = 0;
        for (const devsim::LogEntry &entry : sim.log().entries())
            count += entry.kind == devsim::LogEntry::Event
                && entry.note.startsWith(QStringLiteral("image staged: "));
        return count;
    }

    static bool writeLocal(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(bytes) == bytes.size();
    }

    static QByteArray readLocal(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // An update folder "upd" whose list names the entries, each image in it.
    QString updateFolder(const QList<listEntry> &entries)
    {
        const QString folder = files.filePath(QStringLiteral("upd"));
        QString groups[2];
        for (const listEntry &e : entries) {
            groups[e.component ? 1 : 0] += QStringLiteral(R"(<File src="%1" name="%2" dst="%3"/>)")
                                               .arg(e.src, e.name, e.dst);
            EXPECT_TRUE(writeLocal(folder + "/" + e.src + "/" + e.name, imageOf(e)));
        }
        EXPECT_TRUE(writeLocal(folder + "/FirmUpdate.xml",
            QStringLiteral(R"(<FirmUpdate><FirmUpdateDesc dev="QAD2470" version="2.0">)"
                           R"(<Prog>%1</Prog><Cpt>%2</Cpt></FirmUpdateDesc></FirmUpdate>)")
                .arg(groups[0], groups[1])
                .toUtf8()));
        return folder;
    }

    static QByteArray imageOf(const listEntry &entry)
    {
        return image::build(QByteArray(3000, char(entry.name.size())) + entry.name.toUtf8());
    }

    // Neither channel to the editor, nor the page, nor the process's
    // standard error ever held the password.
    void expectPasswordNowhere()
    {
        for (const ReceivedFrame &frame : editor.link().frames())
            EXPECT_FALSE(frame.payload.contains(password.toUtf8())) << frame.payload.toStdString();
        for (const QString &frame : page.frames())
            EXPECT_FALSE(frame.contains(password)) << frame.toStdString();
        EXPECT_FALSE(QString::fromStdString(stderrText()).contains(password));
    }
};

// Three listed images, the second already on the device: progress for each
// running report, one reply, the differing two written and the reboot.
TEST_F(DeviceOperationsOnline, firmwareUpdateTellsProgressThenAnswersOnce)
{
    connectDevice(41301);
    const QString folder = updateFolder(threeFiles);
    for (const listEntry &e : threeFiles)
        ASSERT_TRUE(sim.state().files.write(e.dst, e.name == "DSP.BIN" ? imageOf(e) : "old"));
    sim.state().restartMs = 100;

    EXPECT_EQ(replyTo({{"command", "firmupdate"}, {"path", folder}}),
        (TextMap{{"command", "firmupdate_reply"}, {"<id>", processId}, {"<result>", "ok"}}));
    EXPECT_EQ(progressNotifications(),
        (QList<TextMap>{{{"command", "firmupdate_progress"}, {"value", "0"}},
            {{"command", "firmupdate_progress"}, {"value", "0"}},
            {{"command", "firmupdate_progress"}, {"value", "50"}}}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return deviceRequests(0xF1, 0) > 0; }, kAnswerWithin));
    EXPECT_EQ(deviceRequests(fileCategory, fileHash), 3);
    EXPECT_EQ(deviceRequests(0, 3, "u8:1"), 1);
    EXPECT_EQ(stagedImages(), 2);
    closeAndWait();
}

// The page's abort while an image is written: the progress came, the end
// is not answered.
TEST_F(DeviceOperationsOnline, anAbortedFirmwareUpdateIsNotAnswered)
{
    connectDevice(41302);
    openPage();
    ASSERT_FALSE(HasFatalFailure());
    const QString folder = updateFolder(threeFiles);
    for (const listEntry &e : threeFiles)
        ASSERT_TRUE(sim.state().files.write(e.dst, "old"));
    devsim::Fault hold;
    hold.kind = devsim::Fault::Delay;
    hold.delayMs = 300;
    sim.faults().set(fileCategory, fileWrite, hold);

    ASSERT_TRUE(editor.send({native({{"command", "firmupdate"}, {"path", folder}})}));
    ASSERT_TRUE(editor.waitFor([&] { return progressNotifications().size() >= 2; }, kAnswerWithin))
        << stderrText();
    ASSERT_TRUE(page.sendFrame(QStringLiteral(R"(<cmd cmd="abort_online"/>)")));
    // The next operation starts once the update has ended: by its reply,
    // whatever the end brought has come.
    const int before = int(nativeReplies().size());
    sim.state().files.remove(alertListPath);
    EXPECT_EQ(
        replyTo({{"command", "get_alert_log"}, {"path", files.filePath("l.csv")}}).value("command"),
        "get_alert_log_reply");
    EXPECT_EQ(nativeReplies().size(), before + 1);
    EXPECT_EQ(deviceRequests(0, 3, "u8:0"), 1);
    EXPECT_EQ(deviceRequests(0xF1, 0), 0);
    closeAndWait();
}

// A listed file outside the folder fails the update before any request
// to the device; paths that name no folder are refused before the hub and
// answered as failed updates.
TEST_F(DeviceOperationsOnline, unsafeUpdateFoldersWriteNothing)
{
    connectDevice(41303);
    QList<listEntry> outside = threeFiles;
    outside[1].src = QStringLiteral("../outside");
    const QString folder = updateFolder(outside);
    ASSERT_TRUE(writeLocal(files.filePath("plain.bin"), "x"));

    EXPECT_EQ(replyTo({{"command", "firmupdate"}, {"path", folder}}),
        (TextMap{{"command", "firmupdate_reply"}, {"<id>", processId}, {"<result>", "ng"}}));
    const TextMap failed{{"command", "firmupdate_reply"}, {"<id>", processId}, {"<result>", "ng"}};
    EXPECT_EQ(repliesTo({{{"command", "firmupdate"}, {"path", "upd"}},
                  {{"command", "firmupdate"}, {"path", files.filePath("plain.bin")}},
                  {{"command", "firmupdate"}, {"path", files.filePath("none")}}}),
        QList<TextMap>(3, failed));
    EXPECT_EQ(deviceRequests(fileCategory, fileHash), 0);
    EXPECT_EQ(deviceRequests(0, 3), 0);
    EXPECT_EQ(stagedImages(), 0);
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 3) << stderrText();
}

TEST_F(DeviceOperationsOnline, alertLogIsWrittenWhereTheEditorSaid)
{
    connectDevice(41304);
    alertRecord second;
    second.logId = 2;
    second.code = 0x201;
    ASSERT_TRUE(sim.state().files.write(alertListPath, alertList({alertRecord(), second})));
    const QString path = files.filePath("log.csv");

    EXPECT_EQ(replyTo({{"command", "get_alert_log"}, {"path", path}}),
        (TextMap{{"command", "get_alert_log_reply"}, {"path", path}, {"<id>", processId},
            {"<result>", "ok"}}));
    const QList<QByteArray> lines = readLocal(path).split('\n');
    ASSERT_EQ(lines.size(), 3) << readLocal(path).toStdString(); // two rows, then the end
    EXPECT_TRUE(lines[0].contains(",1,200,")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(",2,201,")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].isEmpty());

    ASSERT_TRUE(sim.state().files.remove(alertListPath));
    const QString none = files.filePath("none.csv");
    EXPECT_EQ(replyTo({{"command", "get_alert_log"}, {"path", none}}),
        (TextMap{{"command", "get_alert_log_reply"}, {"path", none}, {"<id>", processId},
            {"<result>", "ok"}}));
    EXPECT_FALSE(QFile::exists(none));
    closeAndWait();
}

// Paths that cannot take the log start nothing on the device and are
// answered as failures; a link's target and a FIFO stay as they were, and
// nothing blocks.
TEST_F(DeviceOperationsOnline, alertLogPathsThatCannotTakeTheFileAreRefused)
{
    connectDevice(41305);
    ASSERT_TRUE(sim.state().files.write(alertListPath, alertList({alertRecord()})));
    ASSERT_TRUE(writeLocal(files.filePath("target.txt"), "kept"));
    ASSERT_TRUE(QFile::link(files.filePath("target.txt"), files.filePath("link.csv")));
    ASSERT_EQ(mkfifo(QFile::encodeName(files.filePath("fifo.csv")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(files.path()).mkdir("folder.csv"));
    const int reads = deviceRequests(fileCategory, -1);

    QList<TextMap> requests;
    QList<TextMap> failures;
    for (const QString &path :
        {QStringLiteral("log.csv"), QString(), files.filePath("none/l.csv"),
            files.filePath("link.csv"), files.filePath("fifo.csv"), files.filePath("folder.csv")}) {
        requests << TextMap{{"command", "get_alert_log"}, {"path", path}};
        failures << TextMap{{"command", "get_alert_log_reply"}, {"path", path}, {"<id>", processId},
            {"<result>", "ng"}};
    }
    EXPECT_EQ(repliesTo(requests), failures);
    EXPECT_EQ(deviceRequests(fileCategory, -1), reads);
    EXPECT_EQ(readLocal(files.filePath("target.txt")), "kept");
    EXPECT_TRUE(QFileInfo(files.filePath("link.csv")).isSymLink());
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 6) << stderrText();
}

// Online through the page: the device's security file holds the password,
// nothing the editor or the page received does, nor the standard error.
TEST_F(DeviceOperationsOnline, securityPasswordReachesTheDeviceOnly)
{
    goOnline(41306);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(replyTo({{"command", "set_security"}, {"enable", "1"}, {"value", password}}),
        (TextMap{{"command", "set_security_reply"}, {"enable", "1"}, {"<id>", processId},
            {"<result>", "ok"}}));
    const QByteArray file = sim.state().files.read(securityPath);
    QByteArray plain;
    ASSERT_TRUE(CScramble::decode(file, plain, -1));
    EXPECT_TRUE(plain.contains(R"(password="Pw-7f3c")")) << plain.toStdString();
    EXPECT_TRUE(plain.contains(R"(enablePass="true")")) << plain.toStdString();

    // A flag the device would read otherwise than stored is refused; a
    // password the file cannot hold fails the operation. Neither writes,
    // and both are answered as failures.
    EXPECT_EQ(replyTo({{"command", "set_security"}, {"enable", "yes"}, {"value", "other"}}),
        (TextMap{{"command", "set_security_reply"}, {"enable", "yes"}, {"<id>", processId},
            {"<result>", "ng"}}));
    EXPECT_EQ(replyTo({{"command", "set_security"}, {"enable", "0"}, {"value", "a\tb"}}),
        (TextMap{{"command", "set_security_reply"}, {"enable", "0"}, {"<id>", processId},
            {"<result>", "ng"}}));
    EXPECT_EQ(sim.state().files.read(securityPath), file);

    // The page's read reports the stored password; the editor hears the
    // setting alone.
    const int before = int(nativeReplies().size());
    ASSERT_TRUE(page.sendFrame(QStringLiteral(R"(<cmd cmd="get_security" guid="G-1"/>)")));
    ASSERT_TRUE(waitForNativeReplies(before + 1)) << stderrText();
    EXPECT_EQ(nativeReplies().last(),
        (TextMap{{"command", "set_security_reply"}, {"enable", "true"}, {"<id>", processId},
            {"<result>", "ok"}}));
    closeAndWait();
    expectPasswordNowhere();
}

// Only an online device takes the setting: connected is not enough.
TEST_F(DeviceOperationsOnline, securityIsRefusedWhileNotOnline)
{
    connectDevice(41307);
    const QList<editorsim::TextMap> replies
        = repliesTo({{{"command", "set_security"}, {"enable", "1"}, {"value", password}}});
    ASSERT_EQ(replies.size(), 1);
    EXPECT_EQ(replies.first().value("command"), "set_security_reply");
    EXPECT_EQ(replies.first().value("<result>"), "ng");
    EXPECT_FALSE(sim.state().files.contains(securityPath));
    closeAndWait();
    EXPECT_EQ(errorLinesStartingWith(kErrorLine).size(), 1) << stderrText();
    expectPasswordNowhere();
}

} // namespace
