/*
 * Scans bytes in place and keeps only the unfinished frame between feed calls, so a frame may span
 * many calls.
 */
#include "webSocketFrameReader.h"

#include "logging.h"

#include <algorithm>

namespace {
constexpr char frameStart = '\x00';
constexpr char frameEnd = '\xFF';
} // namespace

webSocketFrameReader::webSocketFrameReader(qsizetype frameCap)
    : m_frameCap(frameCap)
{ }

bool webSocketFrameReader::feed(const QByteArray &bytes, QStringList &messages)
{
    const char *at = bytes.constData();
    const char *const end = at + bytes.size();
    while (at != end) {
        if (!m_inFrame) {
            at = std::find(at, end, frameStart);
            if (at == end)
                break;
            ++at;
            m_inFrame = true;
            m_frame.clear();
            continue;
        }
        const char *const stop
            = std::find_if(at, end, [](char c) { return c == frameStart || c == frameEnd; });
        // The cap is checked before appending, even while the frame's end has not arrived, so an
        // endless frame fails as soon as it passes the cap.
        if (m_frame.size() + (stop - at) > m_frameCap) {
            qCDebug(lcUi) << "webSocketFrameReader::feed() frame longer than" << m_frameCap
                          << "bytes";
            discard();
            return false;
        }
        m_frame.append(at, stop - at);
        at = stop;
        if (at == end)
            break;
        if (*at == frameEnd) {
            messages.append(QString::fromUtf8(m_frame));
            m_inFrame = false;
        }
        // After an end byte, or a start byte that begins the frame anew, the collected bytes are
        // dropped and scanning goes on past that byte.
        m_frame.clear();
        ++at;
    }
    return true;
}

void webSocketFrameReader::discard()
{
    m_inFrame = false;
    m_frame = QByteArray();
}
