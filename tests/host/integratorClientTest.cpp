/*
 * Exercises the integrator client plug-in over a local socket. A fixture makes a private runtime
 * folder, points XDG_RUNTIME_DIR at it, listens where the plug-in will connect, loads the plug-in
 * library and creates a client whose receivers are a recording host. Each link test first runs
 * startAndAccept, which takes the connection and checks the hello frame, then writes frames built
 * with frameBytes or reads what the client sent. The recorded call list shows what the plug-in
 * delivered and in which order, including the disconnect and close documents that end every link
 * in these tests. Separate tests cover a start that finds no listener and the socket path rules.
 */
#include "integratorClient.h"
#include "handMadeFrames.h"
#include "hostLinkPath.h"
#include "interfaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <functional>
#include <utility>

namespace {

using namespace std::chrono_literals;

// The two documents the plug-in hands to receive when a link ends; every ending test expects
// disconnect before close.
const QByteArray disconnectCommand
    = "<ControlCommands>\n <ControlCommand command=\"disconnect\"/>\n</ControlCommands>\n";
const QByteArray closeCommand
    = "<ControlCommands>\n <ControlCommand command=\"close\"/>\n</ControlCommands>\n";

// Points XDG_RUNTIME_DIR at a private folder (or unsets it) for one test and
// puts the old value back afterwards.
class scopedRuntimeDir
{
public:
    // wasSet and old are read in the initialisers, before the body changes the variable, so the
    // destructor can restore it exactly, keeping apart unset and set-but-empty.
    explicit scopedRuntimeDir(const QString &dir)
        : wasSet(qEnvironmentVariableIsSet(name))
        , old(qgetenv(name))
    {
        // A null string unsets the variable; an empty non-null one sets it to empty, which the
        // path test's "empty" row relies on.
        if (dir.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(dir));
    }
    ~scopedRuntimeDir()
    {
        if (wasSet)
            qputenv(name, old);
        else
            qunsetenv(name);
    }

private:
    static constexpr const char *name = "XDG_RUNTIME_DIR";
    const bool wasSet;
    const QByteArray old;
};

// The host as the plug-in sees it: every call in arrival order, "receive" or
// "receiveOther" with the bytes; a test may act inside a call.
class recordingRx : public QObject, public IRx
{
    Q_OBJECT
    Q_INTERFACES(IRx)
public:
    QList<std::pair<QString, QByteArray>> calls;
    std::function<void()> duringReceive;

    bool receive(const QByteArray &bytes) override
    {
        calls.append({QStringLiteral("receive"), bytes});
        // The hook is taken out of the member before it runs, so it fires once only, and it may
        // delete the client or set receivers without a re-entered receive running it again.
        if (duringReceive)
            std::exchange(duringReceive, nullptr)();
        // Always reports success, so no test here depends on a refused delivery.
        return true;
    }
    bool receiveOther(const QByteArray &bytes) override
    {
        calls.append({QStringLiteral("receiveOther"), bytes});
        return true;
    }
};

using callList = QList<std::pair<QString, QByteArray>>;

// The editor's side: a test-owned listener at the link's path under a private
// runtime folder, and the real plug-in loaded from the program's folder.
class IntegratorClientLink : public ::testing::Test
{
protected:
    // Must equal the number in the socket file name, since start is given this port and the client
    // finds its path from it.
    static constexpr int port = 47123;

    void SetUp() override
    {
        ASSERT_TRUE(runtimeDir.isValid());
        // Folder and file follow the layout hostLinkSocketPath gives: runtime folder, then
        // ostrel-hostlink, then <port>.sock, as the path test checks.
        ASSERT_TRUE(QDir(runtimeDir.path()).mkdir(QStringLiteral("ostrel-hostlink")));
        ASSERT_TRUE(
            server.listen(runtimeDir.filePath(QStringLiteral("ostrel-hostlink/%1.sock").arg(port))))
            << server.errorString().toStdString();

        QPluginLoader loader(
            QCoreApplication::applicationDirPath() + QStringLiteral("/libintegratorClient.so"));
        QObject *root = loader.instance();
        ASSERT_TRUE(root) << loader.errorString().toStdString();
        IFactory *factory = qobject_cast<IFactory *>(root);
        ASSERT_TRUE(factory);
        // The factory root is deleted right after create, yet the tests keep using the client, so
        // the client must not be owned by the root.
        client = factory->create(&host);
        delete root;
        ASSERT_TRUE(client);
        // The one object must offer all three interfaces, because the tests reach start, sending
        // and receiver setup through separate casts of the same pointer.
        ASSERT_TRUE(qobject_cast<IIntegratorClient *>(client));
        ASSERT_TRUE(qobject_cast<ITx *>(client));
        ASSERT_TRUE(qobject_cast<IRxContainer *>(client));
        setReceivers();
    }

    void setReceivers()
    {
        // Channel 0 frames reach the receiver named "TCP" through receive, and channel 1 frames
        // the one named "UDP" through receiveOther, as the cleared-receiver test shows; both point
        // at host here.
        qobject_cast<IRxContainer *>(client)->setReceiver(QStringLiteral("TCP"), &host);
        qobject_cast<IRxContainer *>(client)->setReceiver(QStringLiteral("UDP"), &host);
    }

    ITx *tx() { return qobject_cast<ITx *>(client); }

    // Starts the client, takes its connection and reads its hello.
    void startAndAccept()
    {
        ASSERT_TRUE(
            qobject_cast<IIntegratorClient *>(client)->start(QStringLiteral("DEV-1"), port));
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }));
        peer = server.nextPendingConnection();
        const QByteArray hello = QStringLiteral("id=DEV-1,pid=%1,proto=1")
                                     .arg(QCoreApplication::applicationPid())
                                     .toUtf8();
        // The hello travels on channel 2; each frame is its payload plus 5 more bytes, so the read
        // size is 5 plus the hello's length.
        EXPECT_EQ(readFromClient(5 + hello.size()), frameBytes(2, hello));
    }

    QByteArray readFromClient(qsizetype size)
    {
        // qWaitFor runs the event loop so the socket can fill; on timeout read returns only what
        // arrived and the caller's comparison fails.
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer->bytesAvailable() >= size; }, 10000))
            << peer->bytesAvailable() << " of " << size;
        return peer->read(size);
    }

    void writeToClient(const QByteArray &bytes)
    {
        peer->write(bytes);
        // Pushes the bytes to the socket now, so the client can see them while the test waits.
        peer->flush();
    }

    bool waitForCalls(qsizetype count)
    {
        return QTest::qWaitFor([&] { return host.calls.size() >= count; }, 10000);
    }

    QTemporaryDir runtimeDir;
    // Initialised from runtimeDir, so runtimeDir must stay declared first; destruction in reverse
    // order restores the variable before the folder is removed.
    scopedRuntimeDir runtimeEnv{runtimeDir.path()};
    QLocalServer server;
    QLocalSocket *peer = nullptr;
    recordingRx host;
    QObject *client = nullptr; // a child of the host
};

TEST_F(IntegratorClientLink, sendsCommandsWithoutLossAndDropsMetersBehindABacklog)
{
    startAndAccept();
    const QByteArray large(3 * 1024 * 1024, 'd');
    EXPECT_TRUE(tx()->send("<a/>"));
    EXPECT_TRUE(tx()->sendState("<m/>"));
    // More than the kernel takes at once: most of it waits to be written.
    EXPECT_TRUE(tx()->send(large));
    // Refused because the large frame is still queued, so this meter frame is dropped and absent
    // from expected, while the next command is still taken.
    EXPECT_FALSE(tx()->sendState("<dropped/>"));
    EXPECT_TRUE(tx()->send("<last/>"));

    const QByteArray expected = frameBytes(0, "<a/>") + frameBytes(1, "<m/>") + frameBytes(0, large)
        + frameBytes(0, "<last/>");
    // One read of the whole stream: the two small frames, the 3 MiB frame and "<last/>", in send
    // order.
    EXPECT_TRUE(readFromClient(expected.size()) == expected);
    // Once the backlog is written, meters flow again.
    EXPECT_TRUE(tx()->sendState("<m2/>"));
    // 5 header bytes plus the 5 bytes of "<m2/>".
    EXPECT_EQ(readFromClient(5 + 5), frameBytes(1, "<m2/>"));
}

TEST_F(IntegratorClientLink, deliversEachDocumentOnceInArrivalOrder)
{
    startAndAccept();
    const QByteArray large(2 * 1024 * 1024 + 7, 'L');
    const QByteArray tail = frameBytes(0, "<tail/>");
    // Several frames in one write, then one frame split across two writes.
    writeToClient(frameBytes(0, "<d1/>") + frameBytes(1, "<m1/>") + frameBytes(2, "x=1")
        + frameBytes(0, "") + frameBytes(0, large) + tail.left(6));
    // The first write holds four deliverable frames: "<d1/>", "<m1/>", the empty document and the
    // large one. The channel 2 frame gives no call, and the six tail bytes are a 5-byte header and
    // one payload byte, so "<tail/>" waits for the rest.
    ASSERT_TRUE(waitForCalls(4));
    writeToClient(tail.mid(6));
    ASSERT_TRUE(waitForCalls(5));
    // The editor's side leaves: everything before it came exactly once.
    peer->disconnectFromServer();
    // Ending the link adds the disconnect and close documents, 7 calls in all.
    ASSERT_TRUE(waitForCalls(7));

    const callList expected
        = {{"receive", "<d1/>"}, {"receiveOther", "<m1/>"}, {"receive", ""}, {"receive", large},
            {"receive", "<tail/>"}, {"receive", disconnectCommand}, {"receive", closeCommand}};
    EXPECT_TRUE(host.calls == expected);
    // Once the link has ended the client refuses to send.
    EXPECT_FALSE(tx()->send("<late/>"));
}

struct linkEndCase
{
    const char *name;
    QByteArray bytes; // what the editor's side sends after one good document
    // Whether the editor disconnects, rather than the plug-in ending the link on a bad frame.
    bool editorCloses;
};

void PrintTo(const linkEndCase &row, std::ostream *os)
{
    *os << row.name;
}

class IntegratorClientLinkEnd : public IntegratorClientLink,
                                public ::testing::WithParamInterface<linkEndCase>
{
};

TEST_P(IntegratorClientLinkEnd, endsTheProcessWithDisconnectThenClose)
{
    startAndAccept();
    writeToClient(frameBytes(0, "<before/>") + GetParam().bytes);
    if (GetParam().editorCloses)
        peer->disconnectFromServer();
    // Three calls in every row: the good document, then disconnect and close; nothing written
    // after a bad frame is delivered.
    ASSERT_TRUE(waitForCalls(3));
    // A bad frame closes the link from the plug-in's side.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer->state() == QLocalSocket::UnconnectedState; }));

    const callList expected
        = {{"receive", "<before/>"}, {"receive", disconnectCommand}, {"receive", closeCommand}};
    EXPECT_TRUE(host.calls == expected);
    EXPECT_FALSE(tx()->send("<after/>"));
    EXPECT_FALSE(tx()->sendState("<after/>"));
}

// Rows: the editor leaving; a frame on channel 9 followed by a good one; a length over 8 MiB with
// only 64 bytes behind it, so the client must act on the length alone; and a zero length with no
// room for the channel byte.
INSTANTIATE_TEST_SUITE_P(Ends, IntegratorClientLinkEnd,
    ::testing::Values(linkEndCase{"editorCloses", {}, true},
        linkEndCase{"unknownChannel", frameBytes(9, "x") + frameBytes(0, "<after/>"), false},
        linkEndCase{
            "frameOverEightMiB", lengthField(8 * 1024 * 1024 + 1) + QByteArray(64, 'x'), false},
        linkEndCase{"frameWithoutChannel", lengthField(0) + frameBytes(0, "<after/>"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(IntegratorClientLink, clientTornDownInsideReceiveDeliversNothingMore)
{
    startAndAccept();
    // The host's teardown: the receivers once more, then the client goes.
    host.duringReceive = [&] {
        setReceivers();
        delete client;
        // Cleared so nothing later in the test uses the deleted object.
        client = nullptr;
    };
    writeToClient(frameBytes(0, "<one/>") + frameBytes(0, "<two/>") + frameBytes(1, "<m/>"));
    // The client's end closes the link.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer->state() == QLocalSocket::UnconnectedState; }));
    const callList expected = {{"receive", "<one/>"}};
    EXPECT_TRUE(host.calls == expected);
}

TEST_F(IntegratorClientLink, clearedReceiverAndUnknownChannelNamesGetNothing)
{
    recordingRx other;
    auto *receivers = qobject_cast<IRxContainer *>(client);
    // A null receiver clears "TCP"; "tcp" and "MIDI" are different names, so "<lost/>" on channel
    // 0 goes nowhere and other gets nothing.
    receivers->setReceiver(QStringLiteral("TCP"), nullptr);
    receivers->setReceiver(QStringLiteral("tcp"), &other);
    receivers->setReceiver(QStringLiteral("MIDI"), &other);
    startAndAccept();
    writeToClient(frameBytes(0, "<lost/>") + frameBytes(1, "<m/>"));
    ASSERT_TRUE(waitForCalls(1));
    // Only channel 1 is still routed, to host through the "UDP" name.
    const callList expected = {{"receiveOther", "<m/>"}};
    EXPECT_TRUE(host.calls == expected);
    EXPECT_TRUE(other.calls.isEmpty());
}

struct refusedStartCase
{
    const char *name;
    std::function<void(const QString &path)> prepare;
};

void PrintTo(const refusedStartCase &row, std::ostream *os)
{
    *os << row.name;
}

class IntegratorClientStart : public ::testing::TestWithParam<refusedStartCase>
{
};

TEST_P(IntegratorClientStart, failsAfterTryingForItsSpan)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    scopedRuntimeDir runtimeEnv(dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ostrel-hostlink")));
    GetParam().prepare(dir.filePath(QStringLiteral("ostrel-hostlink/47124.sock")));

    // Built directly with no host and a 100 ms span, so start gives up within that span.
    integratorClient client(nullptr, 100ms);
    // Fails both when nothing is at the path and when a regular file is there; afterwards the
    // client refuses both kinds of send.
    EXPECT_FALSE(client.start(QStringLiteral("DEV-1"), 47124));
    EXPECT_FALSE(client.send("<a/>"));
    EXPECT_FALSE(client.sendState("<m/>"));
}

INSTANTIATE_TEST_SUITE_P(Refused, IntegratorClientStart,
    ::testing::Values(refusedStartCase{"nobodyListens", [](const QString &) {}},
        refusedStartCase{"notASocket",
            [](const QString &path) {
                // Creates an empty regular file at the socket path; it is closed when file leaves
                // scope.
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HostLinkSocketPath, followsTheRuntimeLocation)
{
    // The fallback folder is named from the effective user's login name.
    const passwd *user = getpwuid(geteuid());
    ASSERT_TRUE(user);
    const QString fallback = QStringLiteral("/tmp/runtime-%1/ostrel-hostlink/47.sock")
                                 .arg(QString::fromLocal8Bit(user->pw_name));
    const struct
    {
        const char *name;
        QString runtimeDir; // null: unset
        QString path;
    } rows[] = {
        {"set", QStringLiteral("/run/user/test"),
            QStringLiteral("/run/user/test/ostrel-hostlink/47.sock")},
        {"unset", QString(), fallback},
        {"empty", QStringLiteral(""), fallback},
    };
    // Each row sets the variable in its own scope, so the next row starts from the restored value.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        scopedRuntimeDir runtimeEnv(row.runtimeDir);
        // Set gives the runtime folder plus ostrel-hostlink/47.sock; unset and empty both fall
        // back to /tmp/runtime-<user>.
        EXPECT_EQ(hostLinkSocketPath(47), row.path);
    }
}

} // namespace

#include "integratorClientTest.moc"
