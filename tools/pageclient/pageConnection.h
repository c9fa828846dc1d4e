#pragma once

#include "codec/frameCodec.h"
#include "codec/httpMessages.h"
#include "codec/openingHandshake.h"

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpSocket>

#include <functional>

// One page's TCP connection to the page server on the loopback, driven from
// a test or the program. Every wait turns the event loop and never blocks the
// thread, so the server may live in the same thread; every wait ends by
// itself after its time in milliseconds.
namespace pageclient {

constexpr int kDefaultWaitMs = 10000;
// Between two pieces of a split send: the time the event loop is turned once
// the piece has left, so that the server reads it on its own.
constexpr int kPieceGapMs = 20;
// All bytes kept of one connection: a server that sends more is at fault and
// the connection is dropped, so a test peer never grows without bound.
constexpr qsizetype kReceivedCap = 16 * 1024 * 1024;

class pageConnection : public QObject
{
    Q_OBJECT

public:
    explicit pageConnection(QObject *parent = nullptr);
    ~pageConnection() override;

    bool connectTo(quint16 port, int ms = kDefaultWaitMs,
        const QHostAddress &address = QHostAddress(QHostAddress::LocalHost));
    quint16 port() const { return m_port; }

    // One write; true when every byte has left within the time.
    bool send(const QByteArray &bytes, int ms = kDefaultWaitMs);
    // Separate writes cut at the given offsets (ascending, inside the bytes),
    // each leaving before the next is written, the event loop turned between.
    bool sendInPieces(
        const QByteArray &bytes, const QList<qsizetype> &cuts, int ms = kDefaultWaitMs);

    // Every byte received so far, handshake and frames included.
    QByteArray received() const { return m_received; }
    // The received bytes read as one HTTP reply.
    httpReply reply() const { return httpReply::parse(m_received, m_closed); }
    // Until the reply is complete (Content-Length honoured) or the server closed.
    bool waitForReply(int ms = kDefaultWaitMs);

    bool isClosed() const { return m_closed; }
    bool waitClosed(int ms = kDefaultWaitMs);
    void close();

    // Sends the opening and waits for its handshake: true when the bytes
    // received are exactly expectedReply (frames after it go to frames()).
    bool open(const pageOpening &opening, int ms = kDefaultWaitMs);
    // For an opening sent by hand (whole or split): waits until as many bytes
    // as the expected reply are in, true when they are exactly it. Only then
    // are later bytes read as frames.
    bool waitForHandshake(const QByteArray &expectedReply, int ms = kDefaultWaitMs);
    bool isOpen() const { return m_handshakeDone; }
    // The bytes received differ from the handshake awaited.
    bool handshakeFailed() const { return m_handshakeFailed; }

    bool sendFrame(const QString &message, int ms = kDefaultWaitMs);
    // Decoded messages received after the handshake, in order.
    QStringList frames() const { return m_frames; }
    bool waitForFrames(int count, int ms = kDefaultWaitMs);
    // Sends `marker` and waits for its answer, the first frame containing
    // `answerMark`: true when nothing arrived before it, so whatever the
    // server had to send ahead of the marker stayed unsent. The answer is
    // taken out of frames(), which keep only what the test is about.
    bool quietBefore(const QString &marker, const QString &answerMark, int ms = kDefaultWaitMs);
    // Bytes outside a frame, after the handshake (a server fault when not 0),
    // and whether an incoming frame passed the input cap.
    qsizetype strayBytes() const { return m_decoder.strayBytes(); }
    bool frameInputFailed() const { return m_decoder.failed(); }
    // More than kReceivedCap bytes came; the connection was dropped.
    bool overflowed() const { return m_overflowed; }

signals:
    void frameArrived(const QString &message);
    void closed();

private:
    void onReadyRead();
    void onDisconnected();
    void checkHandshake();
    void takeFrames(const QByteArray &bytes);
    bool writeAndDrain(const QByteArray &bytes, int ms);
    bool waitFor(const std::function<bool()> &condition, int ms);

    QTcpSocket m_socket;
    quint16 m_port = 0;
    QByteArray m_received;
    QByteArray m_expectedHandshake;
    bool m_handshakeDone = false;
    bool m_handshakeFailed = false;
    bool m_overflowed = false;
    bool m_closed = false;
    frameDecoder m_decoder;
    QStringList m_frames;
};

} // namespace pageclient
