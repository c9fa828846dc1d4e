/*
 * Runs a five-state machine that keeps its place across feed calls. feed dispatches on m_state,
 * collect gathers frame bytes into m_frame up to the next C0, and resync counts the C0 run met
 * after skipped bytes. A finished frame is decoded inside m_frame and passed to the sink by
 * reference, so the body is only valid during that call.
 */
#include "protocol/slipDeframer.h"

#include <cstring>

using namespace protocol;

namespace {
// Returns end when no C0 is left, which is why callers test at < end.
const quint8 *findEnd(const quint8 *from, const quint8 *end)
{
    const void *found = std::memchr(from, kSlipEnd, size_t(end - from));
    return found ? static_cast<const quint8 *>(found) : end;
}
} // namespace

SlipDeframer::SlipDeframer(int maxFrameLength)
    : m_maxFrameLength(maxFrameLength)
{ }

void SlipDeframer::reset()
{
    m_frame.truncate(0);
    m_state = State::Idle;
    m_resyncRunEven = false;
}

void SlipDeframer::openFrame()
{
    m_frame.truncate(0);
    m_frame.appendU8(kSlipEnd);
    m_state = State::Open;
}

void SlipDeframer::feed(const quint8 *bytes, qsizetype count, int *acks, const BodySink &sink)
{
    const quint8 *at = bytes;
    const quint8 *const end = bytes + count;
    while (at < end) {
        switch (m_state) {
        case State::Idle:
            if (*at == kSlipEnd) {
                ++at;
                openFrame();
            } else {
                m_state = State::Skipping;
            }
            break;
        case State::Skipping:
            at = findEnd(at, end);
            if (at < end) {
                // The C0 that ends the skipped bytes is the first of the run, so the parity starts
                // odd.
                ++at;
                m_resyncRunEven = false;
                m_state = State::Resync;
            }
            break;
        case State::Resync:
            at = resync(at, end, acks);
            break;
        case State::Open:
            at = collect(at, end, acks, sink);
            break;
        case State::Discarding:
            at = findEnd(at, end);
            if (at < end) {
                ++at;
                m_state = State::Idle;
            }
            break;
        }
    }
}

const quint8 *SlipDeframer::resync(const quint8 *from, const quint8 *end, int *acks)
{
    const quint8 *at = from;
    for (; at < end && *at == kSlipEnd; ++at) {
        // Every second C0 in the run is an acknowledgement. After skipping, C0 C0 C0 X counts one
        // acknowledgement, and X opens the frame of the third C0. The parity survives a run that
        // is split across feeds.
        m_resyncRunEven = !m_resyncRunEven;
        if (m_resyncRunEven && acks)
            ++*acks;
    }
    if (at < end) // a frame's first byte: the last C0 opened it
        openFrame();
    return at;
}

const quint8 *SlipDeframer::collect(
    const quint8 *from, const quint8 *end, int *acks, const BodySink &sink)
{
    const quint8 *const close = findEnd(from, end);
    const qsizetype run = close - from;
    // One byte is kept free for the closing delimiter.
    if (m_frame.length() + qint64(run) >= m_maxFrameLength) {
        m_frame.clear();
        m_state = State::Discarding;
        return from;
    }
    if (run > 0)
        m_frame.append(from, int(run));
    if (close == end)
        return end;
    // If only the opening C0 was collected, this was C0 C0: an acknowledgement, not a body.
    if (m_frame.length() == 1) {
        if (acks)
            ++*acks;
        m_state = State::Idle;
        return close + 1;
    }
    // The closing C0 is put back so slipDecode sees a whole frame. A frame with a bad escape is
    // dropped without notice.
    m_frame.appendU8(kSlipEnd);
    m_state = State::Idle;
    if (m_frame.slipDecode())
        sink(m_frame);
    return close + 1;
}
