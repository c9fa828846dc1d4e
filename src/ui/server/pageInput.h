#pragma once

#include "webSocketFrameReader.h"

#include <QByteArray>
#include <QStringList>

// What a page sent and the server has not handled yet. The bytes are kept as
// they came and read into frames a piece at a time, only once the frames read
// before are taken, so that a burst is never held decoded all at once.
class pageInput
{
public:
    explicit pageInput(qsizetype frameCap = 1024 * 1024, qsizetype pieceSize = 4 * 1024);

    // Bytes from the page, behind those not yet read into frames. Nothing is
    // taken once a frame passed the cap.
    void append(const QByteArray &bytes);
    // The next complete frame's message, in order; false when the bytes
    // appended so far complete no further frame.
    bool next(QString &message);
    // Bytes appended and not yet read into frames, or frames not yet taken.
    bool hasMore() const { return m_at < m_bytes.size() || !m_messages.isEmpty(); }
    // Everything appended has been read into frames: what follows must come
    // from the page.
    bool allRead() const { return m_at == m_bytes.size(); }
    // A frame passed the cap: the frames completed before it are still
    // taken, nothing after it.
    bool failed() const { return m_failed; }
    // A frame was begun and not yet ended.
    bool inFrame() const { return m_reader.inFrame(); }
    // A frame began since the last call: its deadline starts.
    bool takeFrameBegun();
    // What all of it holds, in bytes.
    qsizetype heldBytes() const;
    // Forgets everything and frees its bytes.
    void discard();

private:
    void readPiece();

    const qsizetype m_pieceSize;
    webSocketFrameReader m_reader;
    QByteArray m_bytes; // appended, read into frames up to m_at
    qsizetype m_at = 0;
    QStringList m_messages; // complete and not yet taken
    qsizetype m_messageBytes = 0;
    bool m_failed = false;
    bool m_frameBegun = false;
};
