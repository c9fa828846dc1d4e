// editorsim: the editor's side of the host link, for trying the device process
// by hand and from scripts.
//   editorsim [options] <command>...
// Starts the process with the five arguments the editor gives it, waits for
// its hello, sends each command as a document of its own (--together: all in
// one document), waits for each command's "<command>_reply" (for "close", for
// the process's end), then closes the link and waits for the process to end.
// A command is a bare name ("save_project") or a whole message as key=value
// text ("command=load_project,extension=<...>"). Every frame sent and received
// is printed on standard output; the process's debug output is passed on to
// standard error. Exits with the process's exit code (2 when it could not be
// started, 3 when it crashed or would not end).
// With --stdin, more commands follow on standard input, one a line, each sent
// as it comes, until the input closes or the link does; so a script can act
// on a reply (the page server's port) while the process runs.

#include "editorSimulator.h"
#include "link/runtimePlace.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <unistd.h>

using namespace editorsim;

namespace {

// A sanitizer build on a busy machine can take well beyond ten seconds to
// start or to end; each wait ends as soon as its event comes.
constexpr int kStartedWithin = 30000;
constexpr int kEndedWithin = 30000;

void out(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void err(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

QString describe(const QByteArray &document)
{
    QList<HostMessage> messages;
    if (!readControlCommands(document, messages))
        return QStringLiteral("(does not parse) ") + QString::fromUtf8(document).simplified();
    QStringList texts;
    for (const HostMessage &message : messages)
        texts << writeKeyValueText(message);
    return texts.isEmpty() ? QStringLiteral("(no messages)") : texts.join(QStringLiteral(" | "));
}

void printFrame(const char *direction, quint8 channel, const QByteArray &payload)
{
    QString text;
    if (channel == quint8(Channel::Documents))
        text = describe(payload);
    else if (channel == quint8(Channel::Meters))
        text = QStringLiteral("%1 bytes").arg(payload.size());
    else
        text = QString::fromUtf8(payload);
    out(QStringLiteral("%1 %2 %3").arg(QLatin1String(direction), channelName(channel), text));
}

HostMessage messageOf(const QString &argument)
{
    if (!argument.contains(QLatin1Char('=')))
        return {{QStringLiteral("command"), argument}};
    return readKeyValueText(argument);
}

bool hasReplyAfter(const HostLinkServer &link, int from, const QString &command)
{
    const QString reply = command + QStringLiteral("_reply");
    for (int i = from; i < link.messages().size(); ++i) {
        if (link.messages().at(i).value(QStringLiteral("command")) == reply)
            return true;
    }
    return false;
}

// Sends one document and waits for what it asks for.
void exchange(EditorSimulator &editor, const QList<HostMessage> &messages, int waitMs)
{
    const int before = int(editor.link().messages().size());
    printFrame(">>", quint8(Channel::Documents), writeControlCommands(messages));
    if (!editor.send(messages)) {
        out(QStringLiteral("-- the link is closed: nothing sent"));
        return;
    }
    for (const HostMessage &message : messages) {
        const QString command = message.value(QStringLiteral("command"));
        if (command == QLatin1String("close"))
            continue;
        if (!editor.waitFor([&] { return hasReplyAfter(editor.link(), before, command); }, waitMs))
            out(QStringLiteral("-- no %1_reply within %2 ms").arg(command).arg(waitMs));
    }
    if (std::any_of(messages.cbegin(), messages.cend(), [](const HostMessage &message) {
            return message.value(QStringLiteral("command")) == QLatin1String("close");
        }))
        editor.waitForEnd(kEndedWithin);
}

// Standard input read as it comes, in the event loop, so the process's frames
// are printed while a script takes its time. A line longer than the cap ends
// the input.
class inputLines
{
public:
    static constexpr qsizetype kLineCap = 1024 * 1024;

    inputLines()
        : m_notifier(STDIN_FILENO, QSocketNotifier::Read)
    {
        QObject::connect(&m_notifier, &QSocketNotifier::activated, [this] { readSome(); });
    }

    // The next command line; false once the input or the link has ended.
    bool next(EditorSimulator &editor, QString &line)
    {
        QEventLoop loop;
        QObject::connect(&m_notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit,
            Qt::QueuedConnection);
        QObject::connect(&editor.link(), &HostLinkServer::linkClosed, &loop, &QEventLoop::quit);
        QObject::connect(&editor.process(), &DeviceProcess::ended, &loop, &QEventLoop::quit);
        while (m_lines.isEmpty() && !m_ended && editor.link().isConnected())
            loop.exec();
        if (m_lines.isEmpty() || !editor.link().isConnected())
            return false;
        line = m_lines.takeFirst();
        return true;
    }

private:
    void readSome()
    {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (count <= 0) {
            take(m_buffer);
            m_buffer.clear();
            end();
            return;
        }
        m_buffer.append(chunk, count);
        qsizetype newline = -1;
        while ((newline = m_buffer.indexOf('\n')) >= 0) {
            take(m_buffer.left(newline));
            m_buffer.remove(0, newline + 1);
        }
        if (m_buffer.size() > kLineCap) {
            err(QStringLiteral("editorsim: a line of standard input is too long; input ended"));
            m_buffer.clear();
            end();
        }
    }

    void take(const QByteArray &bytes)
    {
        const QString line = QString::fromUtf8(bytes).trimmed();
        if (!line.isEmpty())
            m_lines << line;
    }

    void end()
    {
        m_ended = true;
        m_notifier.setEnabled(false);
    }

    QSocketNotifier m_notifier;
    QByteArray m_buffer;
    QStringList m_lines;
    bool m_ended = false;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString here = QCoreApplication::applicationDirPath();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The editor's side of the host link."));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("program"), QStringLiteral("The device program."), QStringLiteral("path"),
            here + QStringLiteral("/QAD2470")},
        {QStringLiteral("editor"), QStringLiteral("The editor folder (extFileDir)."),
            QStringLiteral("dir"), here + QStringLiteral("/editor")},
        {QStringLiteral("work"), QStringLiteral("The working folder (default: a temporary one)."),
            QStringLiteral("dir")},
        {QStringLiteral("id"), QStringLiteral("The device id."), QStringLiteral("id"),
            QStringLiteral("QAD2470-sample")},
        {QStringLiteral("label"), QStringLiteral("The device label."), QStringLiteral("label"),
            QStringLiteral("QAD2470")},
        {QStringLiteral("port"), QStringLiteral("The host-link port."), QStringLiteral("n"),
            QStringLiteral("49999")},
        {QStringLiteral("wait"), QStringLiteral("How long to wait for each reply."),
            QStringLiteral("ms"), QStringLiteral("5000")},
        {QStringLiteral("env"),
            QStringLiteral("Start the device program with this variable set, for instance "
                           "LC_ALL=de_DE or TZ=UTC (repeatable)."),
            QStringLiteral("name=value")},
        {QStringLiteral("together"), QStringLiteral("Send every command in one document.")},
        {QStringLiteral("stdin"),
            QStringLiteral("Then send the commands read from standard input, one a line.")},
    });
    parser.addPositionalArgument(
        QStringLiteral("command"), QStringLiteral("A command name or a key=value message."));
    parser.process(app);

    bool portOk = false, waitOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    const int waitMs = parser.value(QStringLiteral("wait")).toInt(&waitOk);
    if (!portOk || port == 0 || port > 0xFFFF || !waitOk || waitMs < 0) {
        err(QStringLiteral("editorsim: bad --port or --wait"));
        return 2;
    }
    QTemporaryDir temporaryWork;
    EditorSimulator::Options options;
    options.program = parser.value(QStringLiteral("program"));
    options.arguments.id = parser.value(QStringLiteral("id"));
    options.arguments.label = parser.value(QStringLiteral("label"));
    options.arguments.extFileDir = parser.value(QStringLiteral("editor"));
    options.arguments.work = parser.isSet(QStringLiteral("work"))
        ? parser.value(QStringLiteral("work"))
        : temporaryWork.filePath(QStringLiteral("work"));
    options.arguments.port = quint16(port);
    options.environment = QProcessEnvironment::systemEnvironment();
    for (const QString &setting : parser.values(QStringLiteral("env"))) {
        const qsizetype equals = setting.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            err(QStringLiteral("editorsim: bad --env, name=value expected"));
            return 2;
        }
        options.environment.insert(setting.left(equals), setting.mid(equals + 1));
    }

    EditorSimulator editor;
    std::optional<inputLines> input;
    if (parser.isSet(QStringLiteral("stdin")))
        input.emplace();
    QObject::connect(&editor.link(), &HostLinkServer::frameArrived,
        [](const ReceivedFrame &frame) { printFrame("<<", frame.channel, frame.payload); });
    QObject::connect(&editor.process(), &DeviceProcess::errorLine, err);
    QString error;
    if (!editor.start(options, &error)) {
        err(QStringLiteral("editorsim: cannot start: ") + error);
        return 2;
    }
    out(QStringLiteral("-- listening on %1, process %2 started")
            .arg(editor.link().path())
            .arg(editor.process().processId()));

    if (editor.waitForHello(kStartedWithin)) {
        QList<HostMessage> messages;
        for (const QString &argument : parser.positionalArguments())
            messages << messageOf(argument);
        if (parser.isSet(QStringLiteral("together"))) {
            exchange(editor, messages, waitMs);
        } else {
            for (const HostMessage &message : messages) {
                if (!editor.link().isConnected())
                    break;
                exchange(editor, {message}, waitMs);
            }
        }
        QString line;
        while (input && input->next(editor, line))
            exchange(editor, {messageOf(line)}, waitMs);
    } else {
        out(QStringLiteral("-- no hello from the process"));
    }
    if (editor.link().isConnected()) {
        out(QStringLiteral("-- closing the link"));
        editor.link().closeLink();
    }
    for (const QString &problem : editor.link().problems())
        out(QStringLiteral("-- ") + problem);
    if (!editor.waitForEnd(kEndedWithin)) {
        out(QStringLiteral("-- the process did not end; killed"));
        editor.process().kill();
        return 3;
    }
    if (editor.process().crashed()) {
        out(QStringLiteral("-- the process crashed"));
        return 3;
    }
    out(QStringLiteral("-- the process ended with exit code %1").arg(editor.process().exitCode()));
    return editor.process().exitCode();
}
