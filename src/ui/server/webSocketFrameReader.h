#pragma once

#include <QByteArray>
#include <QStringList>

// Reads the frames of an old-style WebSocket connection: 0x00, UTF-8 text,
// 0xFF. Bytes outside a frame are skipped up to the next 0x00, and a 0x00
// inside an unfinished frame starts it anew.
class webSocketFrameReader
{
public:
    explicit webSocketFrameReader(qsizetype frameCap = 1024 * 1024);

    // Appends every message the bytes complete, in order, decoded as UTF-8.
    // False as soon as a frame holds more than the cap, whether or not its end
    // is among these bytes: the caller closes the connection. The messages
    // completed before it are appended; nothing of the frame is kept.
    bool feed(const QByteArray &bytes, QStringList &messages);
    // A frame was begun and not yet ended.
    bool inFrame() const { return m_inFrame; }
    // What the reader keeps of the unfinished frame.
    qsizetype bufferedBytes() const { return m_frame.size(); }
    // Forgets the unfinished frame and frees its bytes.
    void discard();

private:
    const qsizetype m_frameCap;
    bool m_inFrame = false;
    QByteArray m_frame; // the bytes of the unfinished frame
};
