#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Cuts a byte stream into SLIP frames. The empty frame C0 C0 is an
// acknowledgement. A byte outside a frame is skipped up to the next C0, where
// framing starts again: in the run of C0s from there each pair is an
// acknowledgement, and a frame's first byte after the run belongs to a frame
// opened by the run's last C0. Frames longer than the limit are dropped.
namespace devsim {

class Deframer
{
public:
    struct Item
    {
        enum Kind { Ack, Body, BadFrame };
        Kind kind = Ack;
        QByteArray body; // the unescaped body (Body)
        QString error; // what was wrong (BadFrame)
    };

    explicit Deframer(int maxEscapedFrame = 2 * (4096 + 27) + 2);

    QList<Item> feed(const QByteArray &bytes);
    // Bytes skipped outside frames since the last call.
    int takeSkipped();
    void clear();

private:
    // AfterSkip: in the run of C0s that ended skipped bytes.
    enum class State { Between, Skipping, AfterSkip, InFrame, Overlong };

    int m_maxFrame;
    State m_state = State::Between;
    bool m_evenRun = false; // the run after skipped bytes holds an even number of C0s
    QByteArray m_frame;
    int m_skipped = 0;
};

} // namespace devsim
