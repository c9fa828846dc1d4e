/*
 * Keeps a page's raw bytes and decodes them into messages one piece at a time, only when next
 * finds no decoded message left. heldBytes counts the raw bytes, the unfinished frame and the
 * decoded messages together.
 */
#include "pageInput.h"

namespace {

// What a message holds in memory: its characters and the string itself.
qsizetype messageBytes(const QString &message)
{
    // For "ping" this is sizeof(QString) plus 8 bytes.
    return qsizetype(sizeof(QString)) + message.size() * qsizetype(sizeof(QChar));
}

} // namespace

pageInput::pageInput(qsizetype frameCap, qsizetype pieceSize)
    : m_pieceSize(pieceSize)
    , m_reader(frameCap)
{ }

void pageInput::append(const QByteArray &bytes)
{
    if (m_failed || bytes.isEmpty())
        return;
    // Once every byte has been read, new bytes replace the buffer instead of extending it, so the
    // consumed part is freed.
    if (allRead()) {
        m_bytes = bytes;
        m_at = 0;
        return;
    }
    m_bytes.append(bytes);
}

bool pageInput::next(QString &message)
{
    while (m_messages.isEmpty() && !allRead())
        readPiece();
    if (m_messages.isEmpty())
        return false;
    message = m_messages.takeFirst();
    m_messageBytes -= messageBytes(message);
    return true;
}

void pageInput::readPiece()
{
    const qsizetype size = qMin(m_pieceSize, m_bytes.size() - m_at);
    const QByteArray piece = m_bytes.mid(m_at, size);
    m_at += size;
    if (allRead()) {
        m_bytes = QByteArray();
        m_at = 0;
    }
    const bool wasInFrame = m_reader.inFrame();
    const qsizetype before = m_messages.size();
    if (!m_reader.feed(piece, m_messages)) {
        m_failed = true;
        m_bytes = QByteArray();
        m_at = 0;
    }
    for (qsizetype i = before; i < m_messages.size(); ++i)
        m_messageBytes += messageBytes(m_messages.at(i));
    // A piece that completes one frame and starts the next leaves the reader in a frame as before,
    // so newly completed messages also mark a new beginning.
    if (m_reader.inFrame() && (!wasInFrame || m_messages.size() > before))
        m_frameBegun = true;
}

bool pageInput::takeFrameBegun()
{
    const bool begun = m_frameBegun;
    m_frameBegun = false;
    return begun;
}

qsizetype pageInput::heldBytes() const
{
    return m_bytes.size() + m_reader.bufferedBytes() + m_messageBytes;
}

void pageInput::discard()
{
    m_reader.discard();
    m_bytes = QByteArray();
    m_at = 0;
    m_messages.clear();
    m_messageBytes = 0;
    m_frameBegun = false;
}
