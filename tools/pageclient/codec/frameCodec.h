#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The pages' framing of the old WebSocket, both ways: one byte 0x00, the
// message as UTF-8, one byte 0xFF.
namespace pageclient {

constexpr qsizetype kFrameInputCap = 4 * 1024 * 1024;

QByteArray frameBytes(const QString &message);

// Cuts the bytes a server sends after its handshake into messages. Bytes
// outside a frame are counted, not kept: a server that sends them is at fault,
// and a test can see that. An unfinished frame past the cap stops the decoder
// for good (the peer is then no page server worth listening to).
class frameDecoder
{
public:
    explicit frameDecoder(qsizetype cap = kFrameInputCap);

    // Appends every message the bytes complete, in order. False once the cap
    // was passed; nothing is kept then.
    bool feed(const QByteArray &bytes, QStringList &messages);
    bool failed() const { return m_failed; }
    qsizetype strayBytes() const { return m_stray; }
    bool midFrame() const { return m_inFrame; }

private:
    qsizetype m_cap;
    QByteArray m_pending;
    bool m_inFrame = false;
    bool m_failed = false;
    qsizetype m_stray = 0;
};

} // namespace pageclient
