// The program as the editor starts it: its five arguments, a private settings
// folder, SIGTERM at the end.

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>

namespace {

// One bound, in milliseconds, for every wait here: starting, finishing and each folder poll.
constexpr int waitMs = 20000;

// Each test gets its own temporary tree holding the config and runtime folders, and start() points
// the XDG variables at them, so every file the program makes lands inside that tree.
class Process : public testing::Test
{
protected:
    // Deleted, with whatever the program left in it, when the fixture is destroyed.
    QTemporaryDir temp;
    // The editor's side of the host link, where the program's start-up
    // connects; these tests send nothing through it.
    QLocalServer editor;

    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir().mkpath(temp.filePath("config")));
        const QString links = temp.filePath("runtime/ostrel-hostlink");
        ASSERT_TRUE(QDir().mkpath(links));
        // Both runtime levels are set to owner read, write and search only before the socket is
        // created in them.
        for (const QString &folder : {temp.filePath("runtime"), links})
            ASSERT_TRUE(QFile::setPermissions(
                folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // The socket's number matches "port=49999" in arguments(), so the program finds the editor
        // already listening when it starts.
        ASSERT_TRUE(editor.listen(links + "/49999.sock"));
    }

    QString path(const QString &relative) const { return temp.filePath(relative); }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
    // Makes the parent folders and an empty file. A failed ASSERT here returns only from this
    // helper, so the calling test goes on.
    void makeFile(const QString &relative)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The sample editor files, as the editor hands its own folder over.
    static QString editorFolder() { return QStringLiteral(QAD_EDITOR_DIR); }

    // The five key=value arguments in the order the missing-argument test drops them. Only id and
    // work vary, and an empty work gives "work=".
    QStringList arguments(const QString &id, const QString &work) const
    {
        return {"id=" + id, "label=QAD2470", "native=extFileDir=" + editorFolder(), "work=" + work,
            "port=49999"};
    }

    // `captureOutput` keeps what the program writes for the test to read;
    // otherwise its diagnostics go to the test's own error output.
    std::unique_ptr<QProcess> start(const QStringList &args, bool captureOutput = false)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // With this setting the default base resolves to config/<organisation>/<application>
        // inside the temporary tree, and the runtime setting makes the host link socket path the
        // one SetUp listens on.
        environment.insert("XDG_CONFIG_HOME", temp.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", temp.filePath("runtime"));
        process->setProcessEnvironment(environment);
        // Merged channels put standard output and error into one stream, which the tests read with
        // readAll once the process has ended.
        process->setProcessChannelMode(
            captureOutput ? QProcess::MergedChannels : QProcess::ForwardedErrorChannel);
        // A test runner started under nohup hands an ignored SIGHUP down, and
        // the program rightly keeps it ignored; these tests want the default.
        process->setChildProcessModifier([] { ::signal(SIGHUP, SIG_DFL); });
        process->start(QStringLiteral(QAD_BIN_DIR "/QAD2470"), args);
        // EXPECT because the helper returns a value; after a failed start the caller's next wait
        // fails as well.
        EXPECT_TRUE(process->waitForStarted(waitMs));
        return process;
    }

    static void expectCleanExit(QProcess &process)
    {
        ASSERT_TRUE(process.waitForFinished(waitMs));
        // A process ended by an unhandled signal reports CrashExit, so this check proves the
        // signal was handled.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    static void terminate(QProcess &process)
    {
        // kill itself must succeed before the exit is awaited.
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
        expectCleanExit(process);
    }

    bool waitFor(const QString &relative) const
    {
        // qWaitFor runs the event loop between checks and returns false once waitMs has passed
        // without the path appearing.
        return QTest::qWaitFor([&] { return exists(relative); }, waitMs);
    }
};

TEST_F(Process, aMissingArgumentIsNamedAndEndsTheStartWithZeroAndNoFolder)
{
    const QStringList all = arguments("A", path("work"));
    // Drops each argument in turn: with missing = 3, "work=..." is removed and the expected key is
    // "work".
    for (int missing = 0; missing < all.size(); ++missing) {
        QStringList args = all;
        // section('=', 0, 0) keeps the text before the first '=', so "native=extFileDir=..."
        // yields "native".
        const QString key = args.takeAt(missing).section('=', 0, 0);
        SCOPED_TRACE(key.toStdString());
        auto process = start(args, true);
        expectCleanExit(*process);
        EXPECT_FALSE(exists("work/A"));
        const QString output = QString::fromUtf8(process->readAll());
        EXPECT_TRUE(output.contains(
            "deviceApplication::parseCommandLine() missing argument : " + key + "\n"))
            << output.toStdString();
    }
}

TEST_F(Process, aPortOutsideOneTo65535IsRefusedLikeAMissingArgument)
{
    // Empty, non-numeric, zero, one above the range, far above it and negative; the empty row
    // sends "port=".
    for (const char *port : {"", "abc", "0", "65536", "99999", "-1"}) {
        SCOPED_TRACE(port);
        QStringList args = arguments("A", path("work"));
        args.last() = QStringLiteral("port=") + port;
        auto process = start(args, true);
        expectCleanExit(*process);
        EXPECT_FALSE(exists("work/A"));
        const QString output = QString::fromUtf8(process->readAll());
        EXPECT_TRUE(output.contains(
            QStringLiteral("deviceApplication::parseCommandLine() bad port : %1\n").arg(port)))
            << output.toStdString();
    }
}

TEST_F(Process, anIdThatIsNoPlainNameEndsTheStartAndDeletesNothing)
{
    makeFile("work/keep.txt");
    makeFile("work/sub/keep.txt");
    makeFile("config/Ostrel/QAD2470/old/keep.txt");
    // From work/sub, ".." would reach work and "" or "." would be work/sub itself; with a null
    // work the base is the default one under config, whose old folder would vanish if stale
    // clearing ran.
    for (const char *id : {"..", "a/b", ".", ""}) {
        for (const QString &work : {path("work/sub"), QString()}) {
            auto process = start(arguments(id, work));
            expectCleanExit(*process);
        }
    }
    // Exact listings, so neither a deletion nor a newly made entry gets through.
    EXPECT_EQ(QDir(path("work")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList({"keep.txt", "sub"}));
    EXPECT_EQ(QDir(path("work/sub")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
        QStringList({"keep.txt"}));
    EXPECT_TRUE(exists("config/Ostrel/QAD2470/old/keep.txt"));
}

TEST_F(Process, runsUntilSigtermAndRemovesOnlyItsDeviceFolder)
{
    makeFile("work/sibling/keep.txt");
    makeFile("work/keep.txt");
    auto process = start(arguments("A", path("work")));
    // Waits until the device folder exists so the signal arrives after start-up has finished.
    ASSERT_TRUE(waitFor("work/A"));
    EXPECT_EQ(process->state(), QProcess::Running);
    terminate(*process);
    EXPECT_FALSE(exists("work/A"));
    EXPECT_TRUE(exists("work/sibling/keep.txt"));
    EXPECT_TRUE(exists("work/keep.txt"));
}

// Each of these ends the process on the spot when left at its default, and
// the device folder stays behind.
TEST_F(Process, everyQuitSignalEndsTheLoopWithTeardown)
{
    const struct
    {
        const char *name;
        int number;
    } rows[] = {{"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGQUIT", SIGQUIT}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh process for each signal, each with the same id, because the previous one removed
        // its folder.
        auto process = start(arguments("A", path("work")));
        ASSERT_TRUE(waitFor("work/A"));
        ASSERT_EQ(::kill(pid_t(process->processId()), row.number), 0);
        expectCleanExit(*process);
        EXPECT_FALSE(exists("work/A"));
    }
}

TEST_F(Process, aSecondProcessForTheSameDeviceEndsAtOnceAndHarmsNothing)
{
    auto first = start(arguments("A", path("work")));
    ASSERT_TRUE(waitFor("work/A"));
    makeFile("work/A/marshaller.xml");

    // The second start uses the same id while the first runs; it must exit with code 0 and leave
    // the first process and its file alone.
    auto second = start(arguments("A", path("work")));
    expectCleanExit(*second);
    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_TRUE(exists("work/A/marshaller.xml"));

    terminate(*first);
    EXPECT_FALSE(exists("work/A"));
}

TEST_F(Process, theFirstProcessOnTheDefaultBaseClearsStaleFoldersLaterOnesDoNot)
{
    const QString base = "config/Ostrel/QAD2470";
    makeFile(base + "/stale1/marshaller.xml");
    makeFile(base + "/stale2/1/sceneTable.xml");
    makeFile(base + "/loose.txt");

    // A null work means the default base, config/<organisation>/<application>; stale1 and stale2
    // go, the loose file stays.
    auto first = start(arguments("A", QString()));
    ASSERT_TRUE(waitFor(base + "/A"));
    EXPECT_FALSE(exists(base + "/stale1"));
    EXPECT_FALSE(exists(base + "/stale2"));
    EXPECT_TRUE(exists(base + "/loose.txt"));

    makeFile(base + "/stale3/marshaller.xml");
    // The second start, with the first still alive, leaves stale3; it is still there after both
    // end because no later first start follows.
    auto second = start(arguments("B", QString()));
    ASSERT_TRUE(waitFor(base + "/B"));
    EXPECT_TRUE(exists(base + "/stale3/marshaller.xml"));
    EXPECT_TRUE(exists(base + "/A"));

    terminate(*second);
    terminate(*first);
    EXPECT_FALSE(exists(base + "/A"));
    EXPECT_FALSE(exists(base + "/B"));
    EXPECT_TRUE(exists(base + "/stale3/marshaller.xml"));
}

} // namespace
