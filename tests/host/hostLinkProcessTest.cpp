// The device process as the editor meets it: started with its five arguments
// and a private runtime folder, spoken to over the host link by the editor
// simulator, whose codecs are its own.

#include "codec/keyValueText.h"
#include "hostLinkProcessFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace editorsim;

namespace {

TEST_F(HostLinkProcess, FirstSendsTheHelloNamingTheDeviceAndTheProcess)
{
    start(41001);
    ASSERT_FALSE(editor.link().frames().isEmpty());
    EXPECT_EQ(editor.link().frames().first().channel, quint8(Channel::Control));
    EXPECT_EQ(editor.link().hello(),
        QStringLiteral("id=QAD-T1,pid=%1,proto=1").arg(editor.process().processId()));
    closeAndWait();
}

// The reply is three lines whatever the attribute order; a device id holding
// every character an attribute must escape comes back unchanged, and its line
// feed cannot break the line.
TEST_F(HostLinkProcess, RepliesInThreeExactLinesWithEscapedValues)
{
    const QString ids[] = {QStringLiteral("QAD-T2"), QStringLiteral("Q&<\">'\n\r\t2")};
    quint16 port = 41002;
    for (const QString &id : ids) {
        SCOPED_TRACE(id.toStdString());
        EditorSimulator session;
        QTemporaryDir workHere;
        EditorSimulator::Options options = this->options(port++, id);
        options.arguments.work = workHere.filePath(QStringLiteral("work"));
        QString error;
        ASSERT_TRUE(session.start(options, &error)) << error.toStdString();
        ASSERT_TRUE(session.waitForHello(kStartWithin));
        ASSERT_TRUE(session.send({command(QStringLiteral("get_project_modified"))}));
        ASSERT_TRUE(session.waitForMessages(1, kAnswerWithin));

        const ReceivedFrame reply = session.link().frames().last();
        EXPECT_EQ(reply.channel, quint8(Channel::Documents));
        const QList<QByteArray> lines = reply.payload.split('\n');
        ASSERT_EQ(lines.size(), 4) << reply.payload.toStdString();
        EXPECT_EQ(lines[0], "<ControlCommands>");
        EXPECT_TRUE(lines[1].startsWith(" <ControlCommand ")) << lines[1].toStdString();
        EXPECT_TRUE(lines[1].endsWith("/>")) << lines[1].toStdString();
        EXPECT_FALSE(lines[1].contains('\r') || lines[1].contains('\t'));
        EXPECT_EQ(lines[2], "</ControlCommands>");
        EXPECT_EQ(lines[3], "");
        EXPECT_EQ(session.link().messages(),
            (QList<HostMessage>{
                {{"command", "get_project_modified_reply"}, {"id", id}, {"result", "ng"}}}));

        ASSERT_TRUE(session.send({command(QStringLiteral("close"))}));
        ASSERT_TRUE(session.waitForEnd(kEndWithin));
        EXPECT_EQ(session.process().exitCode(), 0);
    }
}

// The other way: a command name with the escaped characters reaches the
// process unchanged, as its error line shows.
TEST_F(HostLinkProcess, ReadsEscapedValuesOfTheEditorsDocuments)
{
    start(41004);
    const QString name = QStringLiteral("x&<\">'\ty\r\nz");
    ASSERT_TRUE(editor.send({command(name), command(QStringLiteral("get_project_modified"))}));
    ASSERT_TRUE(editor.waitForMessages(1, kAnswerWithin));
    closeAndWait();
    const QString all = editor.process().errorLines().join(QLatin1Char('\n'));
    EXPECT_EQ(all.count(kErrorLine + name), 1) << stderrText();
}

TEST_F(HostLinkProcess, AnswersSaveThenGetOfOneDocumentInOrder)
{
    start(41005);
    ASSERT_TRUE(editor.send({command(QStringLiteral("save_project")),
        command(QStringLiteral("get_project_modified"))}));
    ASSERT_TRUE(editor.waitForMessages(2, kAnswerWithin)) << stderrText();
    const QList<HostMessage> &messages = editor.link().messages();
    EXPECT_EQ(messages[0],
        (HostMessage{{"command", "save_project_reply"}, {"id", "QAD-T1"}, {"result", "ok"}}));
    EXPECT_EQ(messages[1],
        (HostMessage{
            {"command", "get_project_modified_reply"}, {"id", "QAD-T1"}, {"result", "ng"}}));
    // One document a reply.
    EXPECT_EQ(documentFrames().size(), 2);
    closeAndWait();
    EXPECT_EQ(editor.link().messages().size(), 2);
}

struct Refused
{
    const char *name;
    quint16 port;
    HostMessage message;
    const char *logged; // the name in the error line
};

void PrintTo(const Refused &row, std::ostream *os)
{
    *os << row.name;
}

class HostLinkRefusal : public HostLinkProcess, public ::testing::WithParamInterface<Refused>
{
};

TEST_P(HostLinkRefusal, AnswersOnlyTheNextCommandAndWritesOneErrorLine)
{
    start(GetParam().port);
    ASSERT_NO_FATAL_FAILURE(sendUnansweredThenClose(GetParam().message));
    EXPECT_EQ(errorLinesStartingWith(kErrorLine),
        QStringList{kErrorLine + QLatin1String(GetParam().logged)})
        << stderrText();
}

INSTANTIATE_TEST_SUITE_P(Rows, HostLinkRefusal,
    ::testing::Values(Refused{"chat", 41010, {{"command", "chat"}}, "chat"},
        Refused{"empty name", 41011, {{"command", ""}}, ""},
        Refused{"no command attribute", 41012, {{"id", "QAD-T1"}}, ""},
        Refused{"unknown name", 41013, {{"command", "Save_Project"}}, "Save_Project"}));

// Bytes that are no document, or a document with a DOCTYPE, are dropped
// without a word: the refused "chat" inside them never reaches the dispatch.
TEST_F(HostLinkProcess, DropsDocumentsThatDoNotParseOrCarryADoctype)
{
    start(41020);
    const QByteArray drops[]
        = {"not a document", "<ControlCommands>\n <ControlCommand command=\"chat\"/>\n",
            "<!DOCTYPE ControlCommands>\n<ControlCommands>\n <ControlCommand command=\"chat\"/>\n"
            "</ControlCommands>\n"};
    for (const QByteArray &bytes : drops)
        ASSERT_TRUE(editor.link().sendFrame(quint8(Channel::Documents), bytes));
    ASSERT_TRUE(editor.send({command(QStringLiteral("get_project_modified"))}));
    ASSERT_TRUE(editor.waitForMessages(1, kAnswerWithin)) << stderrText();
    closeAndWait();
    EXPECT_EQ(editor.link().messages().size(), 1);
    EXPECT_TRUE(errorLinesStartingWith(kErrorLine).isEmpty()) << stderrText();
}

TEST_F(HostLinkProcess, AnswersNgAfterDisconnectAndStillCloses)
{
    start(41021);
    ASSERT_TRUE(editor.send({command(QStringLiteral("disconnect"))}));
    ASSERT_TRUE(editor.waitForMessages(1, kAnswerWithin)) << stderrText();
    ASSERT_TRUE(editor.send({command(QStringLiteral("get_project_modified"))}));
    ASSERT_TRUE(editor.waitForMessages(2, kAnswerWithin)) << stderrText();
    closeAndWait();
    const QList<HostMessage> &messages = editor.link().messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0],
        (HostMessage{{"command", "disconnect_reply"}, {"id", "QAD-T1"}, {"result", "ok"}}));
    EXPECT_EQ(messages[1],
        (HostMessage{
            {"command", "get_project_modified_reply"}, {"id", "QAD-T1"}, {"result", "ng"}}));
}

// The editor's sample tables over the engine's defaults: the device label (a
// text) and the unit id (0 to 255, at 1), and an id without its item.
TEST_F(HostLinkProcess, AnswersParameterReadsFromTheSampleTables)
{
    start(41060);
    HostMessage label = command(QStringLiteral("get_prm"));
    label.insert(QStringLiteral("id"), QStringLiteral("EDITOR/0/1/DeviceLabel_0_0"));
    HostMessage unitId = command(QStringLiteral("get_prm"));
    unitId.insert(QStringLiteral("id"), QStringLiteral("EDITOR/1024/1/UnitID_0_0"));
    HostMessage malformed = command(QStringLiteral("get_prm"));
    malformed.insert(QStringLiteral("id"), QStringLiteral("EDITOR/0/1"));
    malformed.insert(QStringLiteral("tag"), QStringLiteral("7"));
    ASSERT_TRUE(editor.send({label, unitId, malformed}));
    ASSERT_TRUE(editor.waitForMessages(3, kAnswerWithin)) << stderrText();
    EXPECT_EQ(editor.link().messages(),
        (QList<HostMessage>{{{"command", "get_prm_reply"}, {"id", "QAD-T1/0/1/DeviceLabel_0_0"},
                                {"enable", "1"}, {"lock", "0"}, {"string", "QAD2470"},
                                {"value", "0"}, {"visible", "1"}, {"result", "ok"}},
            {{"command", "get_prm_reply"}, {"id", "QAD-T1/1024/1/UnitID_0_0"}, {"enable", "1"},
                {"lock", "0"}, {"string", "1"}, {"value", "0.00392157"}, {"visible", "1"},
                {"result", "ok"}},
            {{"command", "get_prm_reply"}, {"id", "EDITOR/0/1"}, {"tag", "7"}, {"value", ""},
                {"result", "ng"}}}));
    closeAndWait();
    EXPECT_TRUE(errorLinesStartingWith(kErrorLine).isEmpty()) << stderrText();
}

TEST_F(HostLinkProcess, CloseEndsTheProcessWithoutAReply)
{
    start(41022);
    closeAndWait();
    EXPECT_TRUE(documentFrames().isEmpty());
    EXPECT_TRUE(errorLinesStartingWith(kErrorLine).isEmpty()) << stderrText();
    EXPECT_GE(editor.process().endedAtMs(), editor.link().frames().first().atMs);
}

// The plug-in answers the closed link with "disconnect" and "close"; the
// reply to the first has nowhere to go, which is the one error line.
TEST_F(HostLinkProcess, EndsWhenTheEditorClosesTheLink)
{
    start(41023);
    editor.link().closeLink();
    ASSERT_TRUE(editor.waitForEnd(kEndWithin)) << stderrText();
    EXPECT_FALSE(editor.process().crashed());
    EXPECT_EQ(editor.process().exitCode(), 0);
    EXPECT_EQ(
        errorLinesStartingWith(kErrorLine), QStringList{kErrorLine + QStringLiteral("disconnect")})
        << stderrText();
}

struct Damage
{
    const char *name;
    quint16 port;
    QByteArray bytes;
    bool editorCloses; // the editor's end closes the link after the bytes
};

void PrintTo(const Damage &row, std::ostream *os)
{
    *os << row.name;
}

class HostLinkDamage : public HostLinkProcess, public ::testing::WithParamInterface<Damage>
{
};

// A frame the process must refuse closes the link, and the process ends
// through its normal teardown rather than waiting for 8 MiB that never come;
// a link the editor closes inside a frame ends it the same way.
TEST_P(HostLinkDamage, EndsTheProcess)
{
    start(GetParam().port);
    ASSERT_TRUE(editor.link().sendRaw(GetParam().bytes));
    if (GetParam().editorCloses)
        editor.link().closeLink();
    ASSERT_TRUE(editor.waitForEnd(kEndWithin)) << stderrText();
    EXPECT_FALSE(editor.process().crashed());
    EXPECT_EQ(editor.process().exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostLinkDamage,
    ::testing::Values(Damage{"over the cap", 41030,
                          frameHeader(kMaxFrameLength + 1, 0) + QByteArray(4096, 'x'), false},
        Damage{"unknown channel", 41031, encodeFrame(quint8(3), "<ControlCommands/>\n"), false},
        Damage{"link closed inside a frame", 41032,
            encodeFrame(Channel::Documents, writeControlCommands({command("close")})).left(9),
            true}));

// Takes the 5 s the client keeps trying.
TEST_F(HostLinkProcess, EndsWithoutServingWhenNobodyListens)
{
    EditorSimulator::Options options = this->options(41040);
    options.listen = false;
    QString error;
    ASSERT_TRUE(editor.start(options, &error)) << error.toStdString();
    ASSERT_TRUE(editor.waitForEnd(kEndWithin)) << stderrText();
    EXPECT_FALSE(editor.process().crashed());
    // A start that fails ends with 0, as the editor expects of a companion
    // that will not serve.
    EXPECT_EQ(editor.process().exitCode(), 0);
}

bool copyTree(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(
        from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(source, target))
            return false;
    }
    return true;
}

// The program in a folder of its own with everything but the plug-in.
TEST_F(HostLinkProcess, EndsWithNothingSentWhenThePlugInIsMissing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath(QStringLiteral("QAD2470"));
    ASSERT_TRUE(QFile::copy(programFolder() + QStringLiteral("/QAD2470"), program));
    ASSERT_TRUE(copyTree(programFolder() + QStringLiteral("/memoryAPI"),
        folder.filePath(QStringLiteral("memoryAPI"))));
    ASSERT_FALSE(QFile::exists(folder.filePath(QStringLiteral("libintegratorClient.so"))));

    EditorSimulator::Options options = this->options(41041);
    options.program = program;
    QString error;
    ASSERT_TRUE(editor.start(options, &error)) << error.toStdString();
    ASSERT_TRUE(editor.waitForEnd(kEndWithin)) << stderrText();
    EXPECT_FALSE(editor.process().crashed());
    EXPECT_EQ(editor.process().exitCode(), 0);
    EXPECT_FALSE(editor.link().wasConnected());
    EXPECT_TRUE(editor.link().frames().isEmpty());

    // The same folder with the plug-in put back serves: the plug-in was all
    // it lacked.
    ASSERT_TRUE(QFile::copy(programFolder() + QStringLiteral("/libintegratorClient.so"),
        folder.filePath(QStringLiteral("libintegratorClient.so"))));
    EditorSimulator control;
    options.arguments.port = 41042;
    ASSERT_TRUE(control.start(options, &error)) << error.toStdString();
    EXPECT_TRUE(control.waitForHello(kStartWithin));
    ASSERT_TRUE(control.send({command(QStringLiteral("close"))}));
    EXPECT_TRUE(control.waitForEnd(kEndWithin));
}

} // namespace
