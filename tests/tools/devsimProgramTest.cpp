// The devsim program as its users meet it: started with its arguments, driven
// on standard input, ended by SIGTERM or by closing standard input.

#include "codec/message.h"
#include "rawClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace devsim;

namespace {

// The tests run the built devsim program, found next to the test binary, as a child process: SetUp
// writes a manifest and a seed file "pst" holding "seeded" into a temporary folder, and the device
// path named for "pst" in the manifest is the one the tests read. start() passes port 0, that
// folder and a log path in the same folder, then takes the program's first output line as the port
// it listens on. command() writes one line to standard input and returns the next output line
// trimmed. TearDown kills a process that is still running, and the helpers below read the
// JSON-lines log and count the program's open descriptors.
class DevsimProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The program's complaints land in the test's output.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        ASSERT_TRUE(dir.isValid());
        QFile manifest(dir.filePath(QStringLiteral("manifest.txt")));
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        // The manifest line names a local file and the device path it is served under; the
        // backslashes are doubled only for the C++ literal.
        manifest.write("pst = CURRENT:\\0000\\CURRENT.PST\n");
        manifest.close();
        QFile pst(dir.filePath(QStringLiteral("pst")));
        ASSERT_TRUE(pst.open(QIODevice::WriteOnly));
        pst.write("seeded");
        pst.close();
    }

    void TearDown() override
    {
        // Tests that end the program themselves leave it NotRunning, so only a leftover process is
        // killed.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    void start(const QStringList &extra = {})
    {
        // Port 0 lets the program choose a free port, which it prints as its first line.
        QStringList arguments{QStringLiteral("--tcp-port"), QStringLiteral("0"),
            QStringLiteral("--files"), dir.path(), QStringLiteral("--log"), logPath()};
        process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"), arguments + extra);
        ASSERT_TRUE(process.waitForStarted(5000));
        const QByteArray line = readLine();
        bool ok = false;
        // A line that is no number, or 0, fails the test with the line shown.
        port = quint16(line.trimmed().toUInt(&ok));
        ASSERT_TRUE(ok && port != 0) << line.toStdString();
    }

    QByteArray readLine()
    {
        // Each wait for output is bounded to 5 s; on a timeout an empty line is returned, so
        // start() fails instead of hanging.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(5000))
                return {};
        return process.readLine();
    }

    QByteArray command(const QByteArray &line)
    {
        // Commands go one per line, and each answer is one line.
        process.write(line + '\n');
        return readLine().trimmed();
    }

    QString logPath() const { return dir.filePath(QStringLiteral("traffic.jsonl")); }

    QTemporaryDir dir;
    QProcess process;
    quint16 port = 0;
};

TEST_F(DevsimProgram, ServesCommandsAndEndsWhenInputCloses)
{
    start();
    RawClient client;
    ASSERT_TRUE(client.connectTo(port));
    Message reply = client.request(
        0x8010, 2, 0, {Param::text(QStringLiteral("CURRENT:\\0000\\CURRENT.PST"))});
    ASSERT_EQ(reply.blocks.value(0).size(), 3);
    EXPECT_EQ(reply.blocks[0][2].payload(), QByteArray("seeded"));

    // nth=1 limits the negative code to the next (0, 4) request.
    EXPECT_EQ(command("fault 0 4 negative code=0x80000005 nth=1"), "ok");
    reply = client.request(0x8000, 0, 4, {Param::u8(0), Param::u8(1)});
    EXPECT_EQ(reply.blocks.value(0).value(0).toU32(), 0x80000005u);

    // notify sends the client an unsolicited message, here in category 0xF1 with a text parameter.
    EXPECT_EQ(command("notify 0xF1 0 text:FLASH_WRITING=ON"), "ok");
    Message note;
    ASSERT_TRUE(client.next(note));
    EXPECT_EQ(note.category, 0xF1);
    EXPECT_EQ(note.blocks.value(0).value(0).toText(), QStringLiteral("FLASH_WRITING=ON"));

    // The change produces a notification whose ninth parameter holds the new text.
    EXPECT_EQ(command("change-param 0/1/0/0/0/2/0 11 Main Hall"), "ok");
    ASSERT_TRUE(client.next(note));
    EXPECT_EQ(note.blocks.value(0).value(8).toText(), QStringLiteral("Main Hall"));

    // The hold fault keeps the next (0, 4) reply back until the release command.
    EXPECT_EQ(command("fault 0 4 hold"), "ok");
    const quint16 held = client.send(0x8000, 0, 4, {Param::u8(0), Param::u8(1)});
    // Answered behind it: the held request has been taken.
    reply = client.request(0x8000, 0, 3, {Param::u8(0)});
    EXPECT_EQ(reply.command, 3);
    // After release the held reply arrives, matched by its sequence number.
    EXPECT_EQ(command("release"), "ok");
    ASSERT_TRUE(client.next(reply));
    EXPECT_EQ(reply.seq, held);
    EXPECT_EQ(command("fault-clear"), "ok");

    EXPECT_EQ(command("meter 0 5 10/20 30/40"), "ok");
    // An unknown fault kind and an unknown command each give an "error:" line, and the program
    // keeps serving.
    EXPECT_TRUE(command("fault 0 4 no-such-kind").startsWith("error:"));
    EXPECT_TRUE(command("bogus").startsWith("error:"));

    // drop closes the client's link from the device's side.
    EXPECT_EQ(command("drop"), "ok");
    EXPECT_TRUE(client.waitClosed());

    // Closing standard input ends the program with a normal exit and code 0.
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList kinds;
    // Every non-empty log line must be one JSON object; both received and sent traffic must appear
    // among their kinds.
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        kinds << document.object().value(QStringLiteral("kind")).toString();
    }
    EXPECT_TRUE(kinds.contains(QStringLiteral("rx")));
    EXPECT_TRUE(kinds.contains(QStringLiteral("tx")));
}

// True only if the seeded file comes back as the third parameter, which shows the connection is
// actually served.
bool readsTheSeededFile(RawClient &client)
{
    const Message reply = client.request(
        0x8010, 2, 0, {Param::text(QStringLiteral("CURRENT:\\0000\\CURRENT.PST"))});
    return reply.blocks.value(0).size() == 3 && reply.blocks[0][2].payload() == "seeded";
}

// The log file's entries of one kind, as JSON objects.
QList<QJsonObject> logged(const QString &path, const QString &kind)
{
    QFile file(path);
    QList<QJsonObject> found;
    if (!file.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // A line that does not parse gives an empty object, whose missing kind matches none asked
        // for.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("kind")).toString() == kind)
            found << object;
    }
    return found;
}

// The lowest descriptor number the process has not opened.
int lowestFreeDescriptor(pid_t pid)
{
    // Each entry of /proc/<pid>/fd is named by an open descriptor's number; System is needed
    // because entries linking to sockets or pipes count as system entries for QDir.
    const QStringList names
        = QDir(QStringLiteral("/proc/%1/fd").arg(pid))
              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QSet<int> open;
    for (const QString &name : names)
        open.insert(name.toInt());
    int lowest = 0;
    // For open descriptors 0, 1, 2, 3 and 5 this returns 4.
    while (open.contains(lowest))
        ++lowest;
    return lowest;
}

// With its descriptor limit at its lowest free descriptor the program cannot
// accept ("too many open files"); Qt then stops accepting altogether unless
// told to go on, and the connection waiting meanwhile was never served.
TEST_F(DevsimProgram, ServesAWaitingConnectionOnceAnAcceptErrorHasPassed)
{
    start();
    const pid_t pid = pid_t(process.processId());
    struct rlimit saved = {};
    // The current limits are saved so they can be restored.
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, nullptr, &saved), 0);
    struct rlimit lowered = saved;
    // A soft limit equal to the lowest free descriptor leaves no number the next descriptor could
    // take, so accept fails; e.g. with 0 to 6 open the limit becomes 7.
    lowered.rlim_cur = rlim_t(lowestFreeDescriptor(pid));
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &lowered, nullptr), 0) << std::strerror(errno);

    RawClient client;
    ASSERT_TRUE(client.connectTo(port)); // complete in the kernel, not yet accepted
    // The note of the failure shows that the accept was tried while the limit
    // held; without it the connection might simply be accepted late.
    const bool noted = QTest::qWaitFor(
        [&] {
            for (const QJsonObject &error : logged(logPath(), QStringLiteral("error"))) {
                if (error.value(QStringLiteral("note"))
                        .toString()
                        .startsWith(QStringLiteral("accept error: ")))
                    return true;
            }
            return false;
        },
        5000);
    // Restored whether or not the note came, so the waiting connection can now be accepted.
    ASSERT_EQ(::prlimit(pid, RLIMIT_NOFILE, &saved, nullptr), 0);

    const bool served = readsTheSeededFile(client);
    EXPECT_TRUE(noted) << "no accept error was noted";
    EXPECT_TRUE(served) << "the waiting connection was not served";
    // Once accepting works again, the end of each later batch of accepts is
    // no error.
    RawClient later;
    ASSERT_TRUE(later.connectTo(port));
    EXPECT_TRUE(readsTheSeededFile(later));
    // Exactly one error entry: the accept error noted while the limit held.
    EXPECT_EQ(logged(logPath(), QStringLiteral("error")).size(), 1);
}

TEST_F(DevsimProgram, EndsCleanlyOnSigterm)
{
    start();
    ::kill(pid_t(process.processId()), SIGTERM);
    // On SIGTERM the program ends itself: a normal exit with code 0, not a death by signal.
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(DevsimProgram, AfterRebootRefusesConnectionsForTheRestartTimeGiven)
{
    // 60 s of restart keeps connections refused until the test ends.
    start({QStringLiteral("--restart-ms"), QStringLiteral("60000")});
    RawClient client;
    ASSERT_TRUE(client.connectTo(port));
    const Message reply = client.request(0x8000, 0xF1, 0, {Param::bytes("REBOOT")});
    EXPECT_EQ(reply.blocks.value(0).value(0).toS32(), 0);
    EXPECT_TRUE(client.waitClosed());
    RawClient late;
    // The device, restarting, refuses the new connection.
    EXPECT_FALSE(late.connectTo(port));
}

TEST_F(DevsimProgram, RefusesABadRestartTime)
{
    // A negative, non-numeric or empty restart time makes the program exit with code 2; the
    // QProcess is reused once each run has finished.
    for (const char *value : {"-1", "soon", ""}) {
        SCOPED_TRACE(value);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"),
            {QStringLiteral("--restart-ms"), QString::fromLatin1(value)});
        ASSERT_TRUE(process.waitForFinished(5000));
        EXPECT_EQ(process.exitCode(), 2);
    }
}

TEST_F(DevsimProgram, RefusesABadSeedFolder)
{
    // A seed folder that does not exist makes the program exit with a non-zero code.
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"),
        {QStringLiteral("--files"), dir.filePath(QStringLiteral("missing"))});
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_NE(process.exitCode(), 0);
}

} // namespace
