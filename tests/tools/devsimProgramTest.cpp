// The devsim program as its users meet it: started with its arguments, driven
// on standard input, ended by SIGTERM or by closing standard input.

#include "codec/message.h"
#include "rawClient.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using namespace devsim;

namespace {

class DevsimProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile manifest(dir.filePath(QStringLiteral("manifest.txt")));
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
        manifest.write("pst = CURRENT:\\0000\\CURRENT.PST\n");
        manifest.close();
        QFile pst(dir.filePath(QStringLiteral("pst")));
        ASSERT_TRUE(pst.open(QIODevice::WriteOnly));
        pst.write("seeded");
        pst.close();
    }

    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }

    void start(const QStringList &extra = {})
    {
        QStringList arguments{QStringLiteral("--tcp-port"), QStringLiteral("0"),
            QStringLiteral("--files"), dir.path(), QStringLiteral("--log"), logPath()};
        process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"), arguments + extra);
        ASSERT_TRUE(process.waitForStarted(5000));
        const QByteArray line = readLine();
        bool ok = false;
        port = quint16(line.trimmed().toUInt(&ok));
        ASSERT_TRUE(ok && port != 0) << line.toStdString();
    }

    QByteArray readLine()
    {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(5000))
                return {};
        return process.readLine();
    }

    QByteArray command(const QByteArray &line)
    {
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

    EXPECT_EQ(command("fault 0 4 negative code=0x80000005 nth=1"), "ok");
    reply = client.request(0x8000, 0, 4, {Param::u8(0), Param::u8(1)});
    EXPECT_EQ(reply.blocks.value(0).value(0).toU32(), 0x80000005u);

    EXPECT_EQ(command("notify 0xF1 0 text:FLASH_WRITING=ON"), "ok");
    Message note;
    ASSERT_TRUE(client.next(note));
    EXPECT_EQ(note.category, 0xF1);
    EXPECT_EQ(note.blocks.value(0).value(0).toText(), QStringLiteral("FLASH_WRITING=ON"));

    EXPECT_EQ(command("change-param 0/1/0/0/0/2/0 11 Main Hall"), "ok");
    ASSERT_TRUE(client.next(note));
    EXPECT_EQ(note.blocks.value(0).value(8).toText(), QStringLiteral("Main Hall"));

    EXPECT_EQ(command("meter 0 5 10/20 30/40"), "ok");
    EXPECT_TRUE(command("fault 0 4 no-such-kind").startsWith("error:"));
    EXPECT_TRUE(command("bogus").startsWith("error:"));

    EXPECT_EQ(command("drop"), "ok");
    EXPECT_TRUE(client.waitClosed());

    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);

    QFile log(logPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QStringList kinds;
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

TEST_F(DevsimProgram, EndsCleanlyOnSigterm)
{
    start();
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
}

TEST_F(DevsimProgram, RefusesABadSeedFolder)
{
    process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/devsim"),
        {QStringLiteral("--files"), dir.filePath(QStringLiteral("missing"))});
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_NE(process.exitCode(), 0);
}

} // namespace
