// devsim: a QAD2470 on 127.0.0.1 for end-to-end tests and demonstrations.
//   devsim [--tcp-port N] [--files DIR] [--params FILE] [--log FILE] [--restart-ms MS]
// Prints the port it listens on as one line when ready, then takes one
// command a line on standard input (see controlCommands.h) and answers each
// on standard output. Ends on SIGTERM or SIGINT, or when standard input closes.

#include "device/deviceSimulator.h"
#include "program/controlCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

// Above the largest image the simulator is given.
constexpr int kKeptBufferBytes = 64 * 1024 * 1024;

int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void answer(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

bool fail(const QString &text)
{
    std::fputs(qPrintable(QStringLiteral("devsim: ") + text + QLatin1Char('\n')), stderr);
    return false;
}

bool setUp(const QCommandLineParser &parser, devsim::DeviceSimulator &simulator)
{
    QString error;
    if (parser.isSet(QStringLiteral("files"))
        && !simulator.state().files.loadFolder(parser.value(QStringLiteral("files")), &error))
        return fail(error);
    if (parser.isSet(QStringLiteral("params"))) {
        QFile file(parser.value(QStringLiteral("params")));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open ") + file.fileName());
        if (!simulator.state().parameters.loadText(QString::fromUtf8(file.readAll()), &error))
            return fail(error);
    }
    if (parser.isSet(QStringLiteral("log"))
        && !simulator.log().writeTo(parser.value(QStringLiteral("log"))))
        return fail(QStringLiteral("cannot write ") + parser.value(QStringLiteral("log")));
    bool ok = false;
    if (parser.isSet(QStringLiteral("restart-ms"))) {
        const int restartMs = parser.value(QStringLiteral("restart-ms")).toInt(&ok);
        if (!ok || restartMs < 0)
            return fail(QStringLiteral("bad --restart-ms"));
        simulator.state().restartMs = restartMs;
    }
    const uint port = parser.value(QStringLiteral("tcp-port")).toUInt(&ok);
    if (!ok || port > 0xFFFF)
        return fail(QStringLiteral("bad --tcp-port"));
    if (!simulator.listen(quint16(port)))
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    return true;
}

// Reads standard input without blocking and hands over whole lines.
class LineReader
{
public:
    static constexpr int kMaxLine = 64 * 1024;

    // False at the end of input.
    bool read(QStringList &lines)
    {
        char chunk[4096];
        const ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count <= 0)
            return count < 0 && errno == EINTR;
        m_buffer.append(chunk, int(count));
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
        }
        if (m_buffer.size() > kMaxLine) {
            m_buffer.clear();
            lines << QString(); // a null line: too long
        }
        return true;
    }

private:
    QByteArray m_buffer;
};

} // namespace

int main(int argc, char **argv)
{
    // Every firmware update hands the simulator a whole image, decoded and
    // stored in image-sized buffers: keeping freed buffers for the next one
    // rather than returning them to the system spares a page fault per 4 KiB
    // on each update.
    mallopt(M_MMAP_THRESHOLD, kKeptBufferBytes);
    mallopt(M_TRIM_THRESHOLD, 4 * kKeptBufferBytes);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated QAD2470 on 127.0.0.1"));
    parser.addHelpOption();
    parser.addOptions({
        {QStringLiteral("tcp-port"), QStringLiteral("TCP port to listen on; 0 takes a free one."),
            QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("files"),
            QStringLiteral("Folder whose manifest.txt seeds the device's files."),
            QStringLiteral("dir")},
        {QStringLiteral("params"), QStringLiteral("Parameter seed file added to the defaults."),
            QStringLiteral("file")},
        {QStringLiteral("log"), QStringLiteral("Traffic log, one JSON object a line."),
            QStringLiteral("file")},
        {QStringLiteral("restart-ms"),
            QStringLiteral("How long a restart after REBOOT refuses connections."),
            QStringLiteral("ms")},
    });
    parser.process(app);

    if (::pipe(signalPipe) != 0)
        return 1;
    ::fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    devsim::DeviceSimulator simulator;
    if (!setUp(parser, simulator))
        return 2;
    devsim::ControlCommands commands(simulator);

    LineReader reader;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        QStringList lines;
        if (!reader.read(lines)) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
        for (const QString &line : std::as_const(lines)) {
            if (line.isNull())
                answer(QStringLiteral("error: line too long"));
            else if (!line.trimmed().isEmpty())
                answer(commands.execute(line));
        }
    });

    answer(QString::number(simulator.port()));
    return app.exec();
}
