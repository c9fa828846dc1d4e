// The editorsim program as scripts use it: start the device process offline,
// run a scripted exchange, print it, and end with the process's exit code.

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "testWaits.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

// The program under a private runtime folder and work folder of its own.
class EditorsimProgram : public ::testing::Test
{
protected:
    void start(const QString &port, const QStringList &arguments)
    {
        ASSERT_TRUE(runtime.isValid() && work.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/editorsim"),
            QStringList{QStringLiteral("--port"), port, QStringLiteral("--work"),
                work.filePath(QStringLiteral("work"))}
                + arguments);
    }

    // How long the program waits for each reply: the sanitizer build on a
    // loaded machine needs more than its five seconds.
    static QString replyWait() { return QString::number(scaledMs(20000)); }

    // What the program wrote to its standard error and the test left
    // unread (the device process's lines among it) explains a failure.
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(10000);
        }
        if (HasFailure())
            std::cerr << "Standard error of the editor simulator:\n"
                      << program.readAllStandardError().toStdString() << std::endl;
    }

    QTemporaryDir runtime;
    QTemporaryDir work;
    QProcess program;
};

TEST_F(EditorsimProgram, RunsSaveGetAndCloseAndEndsWithTheProcessExitCode)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("41050"),
        {QStringLiteral("--wait"), replyWait(), QStringLiteral("save_project"), QStringLiteral("get_project_modified"),
            QStringLiteral("close")}));
    ASSERT_TRUE(program.waitForFinished(scaledMs(60000)));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString();

    const QStringList lines = out.split(QLatin1Char('\n'));
    const auto indexOf = [&](const QString &line) { return lines.indexOf(line); };
    const qsizetype hello = lines.indexOf(
        QRegularExpression(QStringLiteral("^<< ctl id=QAD2470-sample,pid=\\d+,proto=1$")));
    const qsizetype saved
        = indexOf(QStringLiteral("<< doc command=save_project_reply,id=QAD2470-sample,result=ok"));
    const qsizetype modified = indexOf(
        QStringLiteral("<< doc command=get_project_modified_reply,id=QAD2470-sample,result=ng"));
    const qsizetype close = indexOf(QStringLiteral(">> doc command=close"));
    const qsizetype ended = indexOf(QStringLiteral("-- the process ended with exit code 0"));
    EXPECT_GE(hello, 0) << out.toStdString();
    EXPECT_GT(saved, hello) << out.toStdString();
    EXPECT_GT(modified, saved) << out.toStdString();
    EXPECT_GT(close, modified) << out.toStdString();
    EXPECT_GT(ended, close) << out.toStdString();
}

// With --stdin a script sends commands while the process runs: each line is
// sent once it arrives, after the argument commands, and the input closing
// ends the run as the last argument would.
TEST_F(EditorsimProgram, SendsTheLinesOfStandardInputAsTheyComeAndEndsWhenItCloses)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("41051"),
        {QStringLiteral("--wait"), replyWait(), QStringLiteral("--stdin"),
            QStringLiteral("get_project_modified")}));
    QString out;
    const QString modified
        = QStringLiteral("<< doc command=get_project_modified_reply,id=QAD2470-sample,result=ng");
    const auto waitForLine = [&](const QString &line) {
        while (!out.contains(line)) {
            if (!program.waitForReadyRead(scaledMs(40000)))
                return false;
            out += QString::fromUtf8(program.readAllStandardOutput());
        }
        return true;
    };
    // Nothing is written before the argument command was answered.
    ASSERT_TRUE(waitForLine(modified)) << out.toStdString();
    program.write("\n  save_project  \nget_project_modified");
    ASSERT_TRUE(waitForLine(
        QStringLiteral("<< doc command=save_project_reply,id=QAD2470-sample,result=ok")))
        << out.toStdString();
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(scaledMs(60000)));
    out += QString::fromUtf8(program.readAllStandardOutput());
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << out.toStdString();
    EXPECT_EQ(out.count(modified), 2) << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral(">> doc ")), 3) << out.toStdString();
    EXPECT_LT(out.lastIndexOf(modified), out.indexOf(QStringLiteral("-- closing the link")))
        << out.toStdString();
}

// The device program runs in the environment the caller adds to, as the
// locale and time-zone tests need; a setting that is no name=value ends the
// run before anything starts.
TEST_F(EditorsimProgram, StartsTheDeviceProgramWithTheVariablesGiven)
{
    ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("41052"),
        {QStringLiteral("--wait"), QStringLiteral("200"), QStringLiteral("--env"),
            QStringLiteral("QT_MESSAGE_PATTERN=given %{message}"), QStringLiteral("--env"),
            QStringLiteral("QT_LOGGING_RULES="), QStringLiteral("command=set_native"),
            QStringLiteral("close")}));
    ASSERT_TRUE(program.waitForFinished(scaledMs(60000)));
    const QString err = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(program.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(
        QStringLiteral("given !!![ERROR] >> reserved error integrator command : set_native")))
        << err.toStdString();

    for (const char *bad : {"=x", "TZ"}) {
        SCOPED_TRACE(bad);
        ASSERT_NO_FATAL_FAILURE(start(QStringLiteral("41053"),
            {QStringLiteral("--env"), QString::fromLatin1(bad), QStringLiteral("close")}));
        ASSERT_TRUE(program.waitForFinished(scaledMs(60000)));
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_TRUE(QString::fromUtf8(program.readAllStandardError()).contains("bad --env"));
    }
}

} // namespace
