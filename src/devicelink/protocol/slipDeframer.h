#pragma once

#include "protocol/proByteArray.h"
#include "protocol/protocol.h"

#include <functional>

// Cuts one peer's byte stream into SLIP frames, across reads. Empty frames
// (C0 C0) are counted as acknowledgements; other frames are decoded and handed
// on, those with a bad escape dropped. A frame longer than the limit is
// dropped up to and including its closing C0, so one peer can never make the
// buffer grow without bound.
//
// A byte outside a frame is skipped up to the next C0, and framing starts
// again there: in the run of C0s from that one, each pair is an
// acknowledgement, as it would be between frames, and a frame's first byte
// after the run belongs to a frame opened by the run's last C0. So every
// frame sent after the stray bytes is read as it was sent, and one that
// follows the end of a frame whose start was lost is read as well.
class SlipDeframer
{
public:
    using BodySink = std::function<void(const ProByteArray &body)>;

    explicit SlipDeframer(int maxFrameLength = protocol::kMaxFrameLength);

    void feed(const quint8 *bytes, qsizetype count, int *acks, const BodySink &sink);
    // Forgets a partly received frame.
    void reset();
    bool isBetweenFrames() const { return m_state == State::Idle; }

private:
    enum class State {
        Idle, // between frames: the next byte must be C0
        Skipping, // lost: everything up to the next C0 is dropped
        Resync, // in the run of C0s met after skipped bytes
        Open, // collecting a frame; m_frame holds its opening C0 and what followed
        Discarding, // frame over the limit: dropped up to its closing C0
    };

    void openFrame();
    const quint8 *resync(const quint8 *from, const quint8 *end, int *acks);
    const quint8 *collect(const quint8 *from, const quint8 *end, int *acks, const BodySink &sink);

    ProByteArray m_frame;
    const int m_maxFrameLength;
    State m_state = State::Idle;
    bool m_resyncRunEven = false; // that run holds an even number of C0s
};
