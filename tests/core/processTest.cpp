// The program as the editor starts it: its five arguments, a private settings
// folder, SIGTERM at the end.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/types.h>

namespace {

constexpr int waitMs = 20000;

class Process : public testing::Test
{
protected:
    QTemporaryDir temp;

    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        ASSERT_TRUE(QDir().mkpath(temp.filePath("config")));
    }

    QString path(const QString &relative) const { return temp.filePath(relative); }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
    void makeFile(const QString &relative)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // The sample editor files, as the editor hands its own folder over.
    static QString editorFolder() { return QStringLiteral(QAD_EDITOR_DIR); }

    QStringList arguments(const QString &id, const QString &work) const
    {
        return {"id=" + id, "label=QAD2470", "native=extFileDir=" + editorFolder(), "work=" + work,
            "port=49999"};
    }

    std::unique_ptr<QProcess> start(const QStringList &args)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", temp.filePath("config"));
        environment.insert("XDG_RUNTIME_DIR", temp.filePath("runtime"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(QAD_BIN_DIR "/QAD2470"), args);
        EXPECT_TRUE(process->waitForStarted(waitMs));
        return process;
    }

    static void expectCleanExit(QProcess &process)
    {
        ASSERT_TRUE(process.waitForFinished(waitMs));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    static void terminate(QProcess &process)
    {
        ASSERT_EQ(::kill(pid_t(process.processId()), SIGTERM), 0);
        expectCleanExit(process);
    }

    bool waitFor(const QString &relative) const
    {
        return QTest::qWaitFor([&] { return exists(relative); }, waitMs);
    }
};

TEST_F(Process, aMissingArgumentEndsTheStartWithZeroAndNoFolder)
{
    const QStringList all = arguments("A", path("work"));
    for (int missing = 0; missing < all.size(); ++missing) {
        QStringList args = all;
        args.removeAt(missing);
        auto process = start(args);
        expectCleanExit(*process);
        EXPECT_FALSE(exists("work/A")) << args.join(' ').toStdString();
    }
}

TEST_F(Process, anIdThatIsNoPlainNameEndsTheStartAndDeletesNothing)
{
    makeFile("work/keep.txt");
    makeFile("work/sub/keep.txt");
    makeFile("config/Ostrel/QAD2470/old/keep.txt");
    for (const char *id : {"..", "a/b", ".", ""}) {
        for (const QString &work : {path("work/sub"), QString()}) {
            auto process = start(arguments(id, work));
            expectCleanExit(*process);
        }
    }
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
    ASSERT_TRUE(waitFor("work/A"));
    EXPECT_EQ(process->state(), QProcess::Running);
    terminate(*process);
    EXPECT_FALSE(exists("work/A"));
    EXPECT_TRUE(exists("work/sibling/keep.txt"));
    EXPECT_TRUE(exists("work/keep.txt"));
}

TEST_F(Process, sigintAlsoEndsTheLoopWithTeardown)
{
    auto process = start(arguments("A", path("work")));
    ASSERT_TRUE(waitFor("work/A"));
    ASSERT_EQ(::kill(pid_t(process->processId()), SIGINT), 0);
    expectCleanExit(*process);
    EXPECT_FALSE(exists("work/A"));
}

TEST_F(Process, aSecondProcessForTheSameDeviceEndsAtOnceAndHarmsNothing)
{
    auto first = start(arguments("A", path("work")));
    ASSERT_TRUE(waitFor("work/A"));
    makeFile("work/A/marshaller.xml");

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

    auto first = start(arguments("A", QString()));
    ASSERT_TRUE(waitFor(base + "/A"));
    EXPECT_FALSE(exists(base + "/stale1"));
    EXPECT_FALSE(exists(base + "/stale2"));
    EXPECT_TRUE(exists(base + "/loose.txt"));

    makeFile(base + "/stale3/marshaller.xml");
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
