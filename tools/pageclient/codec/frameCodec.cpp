/*
 * Splits the server's byte stream after the handshake into messages framed as 0x00, UTF-8, 0xFF,
 * and builds such frames for sending. The decoder keeps its state between feed calls, so one frame
 * may span any number of reads. Bytes outside a frame are only counted, and an unfinished frame
 * past the cap sets a failure that every later feed reports.
 */
#include "codec/frameCodec.h"

namespace pageclient {

namespace {
constexpr char kFrameStart = '\x00';
constexpr char kFrameEnd = '\xff';
} // namespace

QByteArray frameBytes(const QString &message)
{
    QByteArray frame;
    frame.append(kFrameStart);
    frame.append(message.toUtf8());
    frame.append(kFrameEnd);
    return frame;
}

frameDecoder::frameDecoder(qsizetype cap)
    : m_cap(cap)
{ }

bool frameDecoder::feed(const QByteArray &bytes, QStringList &messages)
{
    if (m_failed)
        return false;
    qsizetype at = 0;
    while (at < bytes.size()) {
        if (!m_inFrame) {
            const qsizetype start = bytes.indexOf(kFrameStart, at);
            // Everything skipped before the start byte counts as stray, or the whole rest when
            // there is none; e.g. at 3 with the start at 5 adds 2.
            m_stray += (start < 0 ? bytes.size() : start) - at;
            if (start < 0)
                break;
            m_inFrame = true;
            at = start + 1;
            continue;
        }
        const qsizetype end = bytes.indexOf(kFrameEnd, at);
        const qsizetype stop = end < 0 ? bytes.size() : end;
        // The cap is checked against the pending bytes plus this chunk before appending, so the
        // kept bytes never exceed it.
        if (m_pending.size() + (stop - at) > m_cap) {
            m_failed = true;
            m_inFrame = false;
            m_pending = QByteArray();
            return false;
        }
        m_pending.append(bytes.constData() + at, stop - at);
        if (end < 0)
            break;
        messages << QString::fromUtf8(m_pending);
        m_pending.clear();
        m_inFrame = false;
        at = end + 1;
    }
    return true;
}

} // namespace pageclient
