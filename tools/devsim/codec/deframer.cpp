/*
 * Cuts an incoming byte stream into SLIP frames with a byte-by-byte state machine. m_state,
 * m_frame and m_evenRun carry over between feed() calls, so a frame may span several chunks. Each
 * call returns items for the frames completed in that chunk: Ack for an empty frame, Body for an
 * unescaped frame, and BadFrame for a bad escape or an over-long frame. Bytes outside frames are
 * counted until takeSkipped() collects them, and clear() returns every piece of state to Between,
 * so the next frame is read from scratch.
 */
#include "codec/deframer.h"

#include "codec/wire.h"

#include <cstring>

namespace devsim {

// The limit counts the escaped bytes of one frame as they arrive, before unescaping.
Deframer::Deframer(int maxEscapedFrame)
    : m_maxFrame(maxEscapedFrame)
{ }

QList<Deframer::Item> Deframer::feed(const QByteArray &bytes)
{
    QList<Item> items;
    const char *const end = bytes.constData() + bytes.size();
    // Inside a frame, at jumps over a whole run, so the loop's ++at moves it just one byte
    // further.
    for (const char *at = bytes.constData(); at != end; ++at) {
        const char c = *at;
        const bool isEnd = c == kFrameEnd;
        switch (m_state) {
        // In Between, an end byte opens a frame, and any other byte starts a skip.
        case State::Between:
        case State::Skipping:
            if (!isEnd) {
                m_state = State::Skipping;
                ++m_skipped;
            } else if (m_state == State::Skipping) {
                m_state = State::AfterSkip;
                // The end byte that closes a skip counts as the first of the run, making the run
                // odd.
                m_evenRun = false;
            } else {
                m_state = State::InFrame;
                m_frame.clear();
            }
            break;
        case State::AfterSkip:
            // Each further end byte flips the parity, and every second one makes a pair that is an
            // Ack. For skipped bytes followed by three end bytes, the second gives an Ack and the
            // third is left open.
            if (isEnd) {
                m_evenRun = !m_evenRun;
                if (m_evenRun)
                    items.append({Item::Ack, {}, {}});
                break;
            }
            // The frame's first byte: the run's last C0 opened it.
            m_state = State::InFrame;
            m_frame.clear();
            [[fallthrough]];
        case State::InFrame:
            if (!isEnd) {
                // The frame's bytes up to its end, or as many as the limit
                // leaves room for, are taken at once.
                const char *const close
                    = static_cast<const char *>(std::memchr(at, kFrameEnd, size_t(end - at)));
                const qsizetype run = (close ? close : end) - at;
                const qsizetype room = m_maxFrame - m_frame.size();
                // If there is more than the limit leaves room for, the frame is refused. For
                // example, with a limit of 10, 8 bytes held and a run of 5, there is room for only
                // 2.
                if (run > room) {
                    m_state = State::Overlong;
                    m_frame.clear();
                    items.append({Item::BadFrame, {},
                        QStringLiteral("frame longer than %1 bytes").arg(m_maxFrame)});
                    at += room;
                } else {
                    m_frame.append(at, run);
                    // at stops on the run's last byte, so the next pass sees the end byte or the
                    // chunk ends.
                    at += run - 1;
                }
                break;
            }
            // An end byte right after the opening one is an empty frame, which is an
            // acknowledgement.
            if (m_frame.isEmpty()) {
                items.append({Item::Ack, {}, {}});
                m_state = State::Between;
                break;
            }
            {
                Item item;
                if (slipUnescape(m_frame, item.body)) {
                    item.kind = Item::Body;
                } else {
                    item.kind = Item::BadFrame;
                    item.error = QStringLiteral("bad SLIP escape");
                    // A failed unescape leaves no partial body on the BadFrame item.
                    item.body.clear();
                }
                items.append(item);
            }
            m_frame.clear();
            m_state = State::Between;
            break;
        case State::Overlong:
            // Everything up to the next end byte is dropped, and that end byte goes back to
            // Between without opening a frame.
            if (isEnd)
                m_state = State::Between;
            break;
        }
    }
    return items;
}

int Deframer::takeSkipped()
{
    const int skipped = m_skipped;
    m_skipped = 0;
    return skipped;
}

void Deframer::clear()
{
    m_state = State::Between;
    m_evenRun = false;
    m_frame.clear();
    m_skipped = 0;
}

} // namespace devsim
