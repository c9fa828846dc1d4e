// pageclient: the pages' side of the page server, for talking to a running
// process by hand and from scripts.
//   pageclient --port P get <path>
//     Prints the raw reply to a GET of the path (exit 0 once it is whole).
//   pageclient --port P --key K [--timeout-ms T] [--until TEXT] send <message>...
//     Opens the WebSocket under the page key K (target "/ws/K") with random
//     keys, sends each message as one frame and prints every frame received,
//     one per line, as it arrives. With --until it ends at the first frame
//     that contains TEXT (exit 0); otherwise it listens until the time is up
//     (exit 0). The time running out while waiting for TEXT, or the server
//     closing first, exits 1.
// Exit 2: bad arguments, no connection or a handshake that was not exact.

#include "pageConnection.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

using namespace pageclient;

namespace {

constexpr int kFailed = 1;
constexpr int kUnusable = 2;

void err(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
    std::fflush(stderr);
}

void out(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

int runGet(pageConnection &connection, const QString &path, int timeoutMs)
{
    if (!connection.send(httpRequestBytes("GET", path.toUtf8(), connection.port()), timeoutMs)) {
        err(QStringLiteral("pageclient: the request could not be sent"));
        return kUnusable;
    }
    const bool whole = connection.waitForReply(timeoutMs) && connection.reply().complete;
    out(connection.received());
    if (!whole)
        err(QStringLiteral("pageclient: no whole reply within %1 ms").arg(timeoutMs));
    return whole ? 0 : kFailed;
}

int runSend(pageConnection &connection, const QString &key, const QStringList &messages,
    const QString &until, int timeoutMs)
{
    const pageOpening opening = pageOpening::random("/ws/" + key.toUtf8());
    if (!connection.open(opening, timeoutMs)) {
        err(QStringLiteral("pageclient: no exact handshake under the key \"%1\"").arg(key));
        return kUnusable;
    }

    QEventLoop loop;
    int result = until.isEmpty() ? 0 : kFailed;
    auto take = [&](const QString &message) {
        out(message.toUtf8() + '\n');
        if (!until.isEmpty() && message.contains(until)) {
            result = 0;
            loop.quit();
        }
    };
    QObject::connect(&connection, &pageConnection::frameArrived, &loop, take);
    QObject::connect(&connection, &pageConnection::closed, &loop, [&] {
        err(QStringLiteral("pageclient: the server closed the connection"));
        result = kFailed;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);

    // Frames that came with the handshake are printed first.
    for (const QString &message : connection.frames())
        take(message);
    if (!until.isEmpty() && result == 0)
        return 0;
    for (const QString &message : messages) {
        if (!connection.sendFrame(message, timeoutMs)) {
            err(QStringLiteral("pageclient: a frame could not be sent"));
            return kFailed;
        }
    }
    if (result == 0 && !until.isEmpty())
        return 0;
    loop.exec();
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The pages' side of the page server: get <path> | send <message>..."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("The page server's port on 127.0.0.1."), QStringLiteral("port"));
    const QCommandLineOption keyOption(QStringLiteral("key"),
        QStringLiteral("The page key to open under (send)."), QStringLiteral("key"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout-ms"),
        QStringLiteral("How long to wait (default 10000)."), QStringLiteral("ms"),
        QStringLiteral("10000"));
    const QCommandLineOption untilOption(QStringLiteral("until"),
        QStringLiteral("End at the first frame holding this text."), QStringLiteral("text"));
    parser.addOptions({portOption, keyOption, timeoutOption, untilOption});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("get or send"));
    parser.process(app);

    bool portValid = false;
    const uint port = parser.value(portOption).toUInt(&portValid);
    bool timeoutValid = false;
    const int timeoutMs = parser.value(timeoutOption).toInt(&timeoutValid);
    QStringList arguments = parser.positionalArguments();
    const QString command = arguments.isEmpty() ? QString() : arguments.takeFirst();
    const bool getUsable = command == QLatin1String("get") && arguments.size() == 1;
    const bool sendUsable = command == QLatin1String("send") && parser.isSet(keyOption)
        && !parser.value(keyOption).isEmpty();
    if (!portValid || port == 0 || port > 65535 || !timeoutValid || timeoutMs <= 0
        || !(getUsable || sendUsable)) {
        err(parser.helpText());
        return kUnusable;
    }

    pageConnection connection;
    if (!connection.connectTo(quint16(port), timeoutMs)) {
        err(QStringLiteral("pageclient: no connection to 127.0.0.1:%1").arg(port));
        return kUnusable;
    }
    if (getUsable)
        return runGet(connection, arguments.first(), timeoutMs);
    return runSend(
        connection, parser.value(keyOption), arguments, parser.value(untilOption), timeoutMs);
}
