#include "integratorClient.h"

#include "hostLinkPath.h"
#include "keyValueText.h"
#include "logging.h"
#include "socketWrite.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

constexpr auto retryPause = 50ms;
// Meters are lossy, commands never are: a meter document is dropped while
// this much is still waiting to be written.
constexpr qint64 maxPendingMeterBytes = 1024 * 1024;
// Bounds what Qt holds for us and what one read hands to the frame reader.
constexpr qint64 readBufferSize = 1024 * 1024;
constexpr qint64 readChunkSize = 64 * 1024;
// What the editor's side still has to read of our last documents (the reply
// to its "close") gets this long at teardown.
constexpr auto closingFlushSpan = 1s;

QByteArray controlCommand(const char *command)
{
    return QByteArrayLiteral("<ControlCommands>\n <ControlCommand command=\"") + command
        + QByteArrayLiteral("\"/>\n</ControlCommands>\n");
}

} // namespace

integratorClient::integratorClient(QObject *parent, std::chrono::milliseconds connectSpan)
    : QObject(parent)
    , connectSpan(connectSpan)
    , socket(new QLocalSocket(this))
{
    socket->setReadBufferSize(readBufferSize);
    // Both only schedule: documents are handed out from the event loop, never
    // from inside the socket's own signal.
    connect(socket, &QLocalSocket::readyRead, this, &integratorClient::scheduleIncoming);
    connect(socket, &QLocalSocket::disconnected, this, &integratorClient::scheduleIncoming);
}

integratorClient::~integratorClient()
{
    socket->disconnect(this);
    flushBeforeClosing();
    socket->abort();
}

bool integratorClient::start(const QString &devUID, int port)
{
    if (socket->state() != QLocalSocket::UnconnectedState) {
        qCDebug(lcHost).noquote() << QStringLiteral("integratorClient::start() already started");
        return false;
    }
    if (port < 0) {
        qCDebug(lcHost).noquote()
            << QStringLiteral("integratorClient::start() bad port %1").arg(port);
        return false;
    }
    const QString path = hostLinkSocketPath(port);
    if (!connectWithin(path)) {
        qCDebug(lcHost).noquote() << QStringLiteral(
            "integratorClient::start() cannot connect to %1: %2")
                                         .arg(path, socket->errorString());
        return false;
    }
    if (!peerIsThisUser()) {
        qCDebug(lcHost).noquote() << QStringLiteral(
            "integratorClient::start() peer of %1 runs under another user")
                                         .arg(path);
        socket->abort();
        return false;
    }
    const QString hello = stringMapToKeyValueText({{QStringLiteral("id"), devUID},
        {QStringLiteral("pid"), QString::number(QCoreApplication::applicationPid())},
        {QStringLiteral("proto"), QStringLiteral("1")}});
    if (!writeFrame(hostLinkChannel::Control, hello.toUtf8())) {
        socket->abort();
        return false;
    }
    reader = hostLinkFrameReader();
    linkUp = true;
    return true;
}

bool integratorClient::send(const QByteArray &bytes)
{
    return linkUp && writeFrame(hostLinkChannel::Document, bytes);
}

bool integratorClient::sendState(const QByteArray &bytes)
{
    if (!linkUp || socket->bytesToWrite() > maxPendingMeterBytes)
        return false;
    return writeFrame(hostLinkChannel::Meter, bytes);
}

void integratorClient::setReceiver(const QString &channel, QObject *receiver)
{
    if (channel == QLatin1String("TCP"))
        tcpReceiver = receiver;
    else if (channel == QLatin1String("UDP"))
        udpReceiver = receiver;
}

bool integratorClient::connectWithin(const QString &path)
{
    const QDeadlineTimer deadline(connectSpan);
    for (;;) {
        socket->connectToServer(path);
        if (socket->waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 0))))
            return true;
        socket->abort();
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        QThread::msleep(std::min<qint64>(left, retryPause.count()));
    }
}

bool integratorClient::peerIsThisUser() const
{
    ucred peer{};
    socklen_t size = sizeof peer;
    const qintptr descriptor = socket->socketDescriptor();
    return descriptor >= 0
        && getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0
        && size == sizeof peer && peer.uid == getuid();
}

bool integratorClient::writeFrame(hostLinkChannel channel, const QByteArray &payload)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return false;
    if (payload.size() > hostLinkMaxPayloadSize) {
        qCDebug(lcHost).noquote() << QStringLiteral(
            "integratorClient::writeFrame() document too large for the link");
        return false;
    }
    const QByteArray frame = encodeHostLinkFrame(channel, payload);
    // Meter documents leave several times a second: straight to the socket
    // they cost no pass of the event loop.
    if (!writeThroughDescriptor(*socket, socket->socketDescriptor(), frame)) {
        qCDebug(lcHost).noquote() << QStringLiteral(
            "integratorClient::writeFrame() write failed: %1")
                                         .arg(socket->errorString());
        return false;
    }
    if (socket->bytesToWrite() > 0)
        socket->flush();
    return true;
}

void integratorClient::scheduleIncoming()
{
    if (incomingScheduled)
        return;
    incomingScheduled = true;
    QMetaObject::invokeMethod(this, &integratorClient::processIncoming, Qt::QueuedConnection);
}

// Reads until the socket holds nothing more, handing out each frame before
// reading on; a receiver may delete this client, or run the event loop and
// bring us back here, while it holds a document.
void integratorClient::processIncoming()
{
    incomingScheduled = false;
    if (delivering)
        return;
    delivering = true;
    hostLinkFrame frame;
    for (;;) {
        if (reader.takeFrame(frame)) {
            if (!deliver(frame))
                return;
            continue;
        }
        if (reader.failed() || socket->bytesAvailable() <= 0)
            break;
        reader.feed(socket->read(readChunkSize));
    }
    delivering = false;
    if (reader.failed() && socket->state() != QLocalSocket::UnconnectedState) {
        qCDebug(lcHost).noquote() << QStringLiteral(
            "integratorClient::processIncoming() %1, link closed")
                                         .arg(hostLinkFrameReader::errorText(reader.error()));
        socket->abort();
    }
    if (linkUp && socket->state() == QLocalSocket::UnconnectedState)
        endLink();
}

// False when this client was deleted by the receiver.
bool integratorClient::deliver(const hostLinkFrame &frame)
{
    const QPointer<integratorClient> alive(this);
    switch (frame.channel) {
    case hostLinkChannel::Document:
        if (IRx *rx = qobject_cast<IRx *>(tcpReceiver.data()))
            rx->receive(frame.payload);
        break;
    case hostLinkChannel::Meter:
        if (IRx *rx = qobject_cast<IRx *>(udpReceiver.data()))
            rx->receiveOther(frame.payload);
        break;
    case hostLinkChannel::Control:
        // The editor's side sends no control frames of its own yet.
        break;
    }
    return !alive.isNull();
}

void integratorClient::endLink()
{
    linkUp = false;
    qCDebug(lcHost).noquote() << QStringLiteral(
        "integratorClient::endLink() link to the editor lost");
    if (!deliver({hostLinkChannel::Document, controlCommand("disconnect")}))
        return;
    deliver({hostLinkChannel::Document, controlCommand("close")});
}

void integratorClient::flushBeforeClosing()
{
    const QDeadlineTimer deadline(closingFlushSpan);
    while (socket->state() == QLocalSocket::ConnectedState && socket->bytesToWrite() > 0
        && !deadline.hasExpired()) {
        if (!socket->waitForBytesWritten(int(deadline.remainingTime())))
            break;
    }
}
