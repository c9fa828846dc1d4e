// "set_native" against the device process: the page server's port, the
// network information answered from the communication manager's report, and
// the dispatch's silence.

#include "hostLinkProcessFixture.h"
#include "pageConnection.h"

#include <QFile>

using namespace editorsim;

namespace {

using NativeProcess = HostLinkProcess;

// The port answered is where the pages are: a page comes whole, and a
// WebSocket opens.
TEST_F(NativeProcess, GetViewPortAnswersWhereThePagesAreServed)
{
    start(41104);
    ASSERT_TRUE(editor.send({native({{"command", "get_view_port"}, {"tag", "<a,b>"}})}));
    ASSERT_TRUE(waitForNativeReplies(1)) << stderrText();
    TextMap reply = nativeReplies().first();
    bool number = false;
    const quint16 port = reply.take(QStringLiteral("port")).toUShort(&number);
    ASSERT_TRUE(number && port != 0);
    EXPECT_EQ(reply,
        (TextMap{{"command", "get_view_port_reply"}, {"tag", "<a,b>"}, {"<id>", "QAD-T1"},
            {"<result>", "ok"}}));

    QFile index(programFolder() + QStringLiteral("/html/index.html"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    pageclient::pageConnection page;
    ASSERT_TRUE(page.connectTo(port));
    ASSERT_TRUE(page.send(pageclient::httpRequestBytes("GET", "/index.html", port)));
    ASSERT_TRUE(page.waitForReply());
    EXPECT_EQ(page.reply().statusCode, 200);
    EXPECT_EQ(page.reply().body, index.readAll());

    pageclient::pageConnection socket;
    ASSERT_TRUE(socket.connectTo(port));
    EXPECT_TRUE(socket.open(pageclient::pageOpening::random("/ws/preset")));
    socket.close();
    closeAndWait();
    EXPECT_TRUE(errorLinesStartingWith(kErrorLine).isEmpty()) << stderrText();
}

const TextMap sixKeys{{"pcip", "127.0.0.1"}, {"pcmac", "00:11:22:33:44:55"}, {"ip", "127.0.0.1"},
    {"mac", "66:77:88:99:AA:BB"}, {"port", "47130"}, {"protocol_ver", "1"}};

TextMap networkInfo(const TextMap &changes)
{
    TextMap value = sixKeys;
    value.insert(changes);
    value.insert(QStringLiteral("command"), QStringLiteral("set_network_info"));
    return value;
}

TextMap networkReply(const TextMap &keys, const QString &result)
{
    TextMap reply = keys;
    reply.insert(QStringLiteral("command"), QStringLiteral("set_network_info_reply"));
    reply.insert(QStringLiteral("<id>"), QStringLiteral("QAD-T1"));
    reply.insert(QStringLiteral("<result>"), result);
    return reply;
}

// Set, then forgotten through an empty "protocol_ver", then refused for an
// address that is none: each answered once, from its report.
TEST_F(NativeProcess, AnswersTheNetworkInformationFromItsReport)
{
    start(41100);
    const TextMap emptyKeys{
        {"pcip", ""}, {"pcmac", ""}, {"ip", ""}, {"mac", ""}, {"port", ""}, {"protocol_ver", ""}};
    TextMap badKeys = sixKeys;
    badKeys.insert(QStringLiteral("pcip"), QStringLiteral("abc"));
    const QList<TextMap> expected{networkReply(sixKeys, QStringLiteral("ok")),
        networkReply(emptyKeys, QStringLiteral("ok")), networkReply(badKeys, QStringLiteral("ng"))};
    const TextMap requests[]
        = {networkInfo({}), networkInfo({{"protocol_ver", ""}}), networkInfo({{"pcip", "abc"}})};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(editor.send({native(requests[step])}));
        ASSERT_TRUE(waitForNativeReplies(step + 1)) << stderrText();
    }
    closeAndWait();
    EXPECT_EQ(nativeReplies(), expected);
    EXPECT_TRUE(errorLinesStartingWith(kErrorLine).isEmpty()) << stderrText();
}

struct Silent
{
    const char *name;
    quint16 port;
    HostMessage message;
    bool fails; // the dispatch writes its error line naming "set_native"
};

void PrintTo(const Silent &row, std::ostream *os)
{
    *os << row.name;
}

class NativeSilence : public NativeProcess, public ::testing::WithParamInterface<Silent>
{
};

// Nothing of the value may show in the debug output: it stands in for a
// password.
TEST_P(NativeSilence, AnswersOnlyTheNextCommand)
{
    start(GetParam().port);
    ASSERT_NO_FATAL_FAILURE(sendUnansweredThenClose(GetParam().message));
    EXPECT_EQ(errorLinesStartingWith(kErrorLine),
        GetParam().fails ? QStringList{kErrorLine + QStringLiteral("set_native")} : QStringList())
        << stderrText();
    EXPECT_FALSE(editor.process().errorLines().join(QLatin1Char('\n')).contains("secret-7"))
        << stderrText();
}

INSTANTIATE_TEST_SUITE_P(Rows, NativeSilence,
    ::testing::Values(
        Silent{"no value", 41101, {{"command", "set_native"}, {"password", "secret-7"}}, true},
        Silent{"unknown command", 41102,
            native({{"command", "set_password"}, {"password", "secret-7"}}), false},
        Silent{"no command", 41103, native({{"password", "secret-7"}}), false}));

} // namespace
