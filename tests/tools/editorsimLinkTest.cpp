// The editor simulator's end of the host link, met by a bare local socket in
// a private runtime folder.

#include "codec/frame.h"
#include "link/hostLinkServer.h"
#include "link/runtimePlace.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace editorsim;

namespace {

TEST(RuntimePlace, FollowsXdgRuntimeDirOrFallsBackToTheUsersTmpFolder)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/run/user/7"));
    // The socket file lives in an "ostrel-hostlink" folder under the runtime folder and is named
    // after the port.
    EXPECT_EQ(socketPath(runtimeDirOf(environment), 40001),
        QStringLiteral("/run/user/7/ostrel-hostlink/40001.sock"));
    // An empty XDG_RUNTIME_DIR counts as unset and falls back to /tmp/runtime- plus the name of
    // the effective user.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString());
    EXPECT_EQ(runtimeDirOf(environment),
        QStringLiteral("/tmp/runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
    // An environment without the variable gives the same fallback as one with it empty.
    EXPECT_EQ(runtimeDirOf(QProcessEnvironment()), runtimeDirOf(environment));
}

// Each test gets a private temporary folder as the runtime folder, a server listening for port
// 40001 there, and a connected client socket.
class EditorLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        QString error;
        // The port only names the socket file inside the runtime folder; the link runs over a
        // local socket.
        ASSERT_TRUE(server.listen(runtime.path(), 40001, &error)) << error.toStdString();
        client.connectToServer(server.path());
        ASSERT_TRUE(client.waitForConnected(3000));
        // The client can report connected before the server has taken the connection, so the setup
        // waits until the server sees it too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.isConnected(); }, 3000));
    }

    void write(const QByteArray &bytes)
    {
        // Flushing pushes the bytes out at once instead of waiting for the event loop.
        client.write(bytes);
        client.flush();
    }

    QTemporaryDir runtime;
    HostLinkServer server;
    QLocalSocket client;
};

TEST_F(EditorLink, ListensInAPrivateFolderInPlaceOfAStaleSocketFile)
{
    const QString folder = socketFolder(runtime.path());
    // The mask 0x7777 keeps every QFile permission flag, so the folder must give owner access and
    // nothing to group or others.
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7777,
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
            | QFile::ExeUser);
    EXPECT_EQ(server.path(), socketPath(runtime.path(), 40001));

    // A file left by a run that did not clean up is replaced.
    QFile stale(socketPath(runtime.path(), 40002));
    // An empty regular file is left where the socket for port 40002 will go.
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    HostLinkServer second;
    QString error;
    ASSERT_TRUE(second.listen(runtime.path(), 40002, &error)) << error.toStdString();
    QLocalSocket other;
    other.connectToServer(second.path());
    EXPECT_TRUE(other.waitForConnected(3000));
}

TEST_F(EditorLink, TakesTheHelloDocumentsAndMetersAsTheyCome)
{
    const QByteArray document = "<ControlCommands>\n <ControlCommand command=\"a_reply\"/>\n"
                                "</ControlCommands>\n";
    const QByteArray meters = "<ControlCommands>\n <ControlCommand command=\"meter\" "
                              "value=\"0.95\"/>\n</ControlCommands>\n";
    const QByteArray stream = encodeFrame(Channel::Control, "id=D1,pid=7,proto=1")
        + encodeFrame(Channel::Meters, "<ControlCommands/>\n")
        + encodeFrame(Channel::Documents, document) + encodeFrame(Channel::Meters, meters);
    // Split inside the document frame, so one frame spans two reads.
    write(stream.left(40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.frames().size() == 1; }, 3000));
    write(stream.mid(40));
    // The second meter document is the last frame in the stream, so seeing two meter frames means
    // everything has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.meterFrames() == 2; }, 3000));

    EXPECT_EQ(server.hello(), QStringLiteral("id=D1,pid=7,proto=1"));
    ASSERT_EQ(server.frames().size(), 2);
    // frames() holds the hello at index 0 and the document at index 1; meter frames are kept
    // apart.
    EXPECT_EQ(server.frames()[1].channel, 0);
    EXPECT_EQ(server.frames()[1].payload, document);
    EXPECT_LE(server.frames()[0].atMs, server.frames()[1].atMs);
    EXPECT_EQ(server.messages(), (QList<HostMessage>{{{"command", "a_reply"}}}));
    // Meter documents are read as they come and placed among the other frames.
    ASSERT_EQ(server.meterDocuments().size(), 2);
    EXPECT_TRUE(server.meterDocuments()[0].messages.isEmpty());
    // framesBefore counts the entries of frames() that came before each meter document: only the
    // hello for the first, the hello and document for the second.
    EXPECT_EQ(server.meterDocuments()[0].framesBefore, 1);
    EXPECT_EQ(server.meterDocuments()[1].messages,
        (QList<HostMessage>{{{"command", "meter"}, {"value", "0.95"}}}));
    EXPECT_EQ(server.meterDocuments()[1].framesBefore, 2);
    EXPECT_TRUE(server.problems().isEmpty());

    // A one-byte meter payload is not a document, so it is counted as a meter frame and recorded
    // as a problem.
    write(encodeFrame(Channel::Meters, "m"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.meterFrames() == 3; }, 3000));
    EXPECT_EQ(server.problems(), QStringList({"a meter document that does not parse"}));
}

TEST_F(EditorLink, SendsDocumentsFramedOnChannelZero)
{
    const QList<HostMessage> messages{{{"command", "save_project"}}, {{"command", "close"}}};
    ASSERT_TRUE(server.sendDocument(messages));
    const QByteArray expected = encodeFrame(Channel::Documents, writeControlCommands(messages));
    QByteArray got;
    // Bytes may arrive over several reads, so they are gathered until at least the expected length
    // is in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            got += client.readAll();
            return got.size() >= expected.size();
        },
        3000));
    EXPECT_EQ(got, expected);
}

struct Refused
{
    const char *name;
    QByteArray bytes;
    const char *problem;
};

void PrintTo(const Refused &row, std::ostream *os)
{
    *os << row.name;
}

class EditorLinkRefusal : public EditorLink, public ::testing::WithParamInterface<Refused>
{
};

// A refused stream must close the client's side, record exactly one problem, keep no frames and
// make later sends fail.
TEST_P(EditorLinkRefusal, ClosesTheLink)
{
    write(GetParam().bytes);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 3000));
    ASSERT_EQ(server.problems().size(), 1);
    EXPECT_TRUE(server.problems()[0].contains(QLatin1String(GetParam().problem)))
        << server.problems()[0].toStdString();
    EXPECT_TRUE(server.frames().isEmpty());
    EXPECT_FALSE(server.sendFrame(0, "late"));
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorLinkRefusal,
    ::testing::Values(
        Refused{"over the cap", frameHeader(kMaxFrameLength + 1, 0) + QByteArray(64, 'x'), "limit"},
        Refused{"unknown channel", encodeFrame(quint8(7), "x"), "unknown channel 7"}));

TEST_F(EditorLink, NotesALinkClosedInsideAFrame)
{
    // Eight bytes are the 4-byte length, the channel byte and the first 3 payload bytes, leaving
    // the frame unfinished.
    write(encodeFrame(Channel::Documents, "<ControlCommands/>\n").left(8));
    // Waiting until every byte is written makes sure the server holds the partial frame before the
    // close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesToWrite() == 0; }, 3000));
    client.disconnectFromServer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.isConnected(); }, 3000));
    EXPECT_EQ(server.problems(), QStringList{QStringLiteral("the link closed inside a frame")});
    EXPECT_TRUE(server.frames().isEmpty());
}

} // namespace
