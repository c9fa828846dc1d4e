#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Cuts a byte stream into SLIP frames. The empty frame C0 C0 is an
// acknowledgement. A byte outside a frame is skipped up to the next C0, which
// then opens a frame; a C0 C0 formed by that skipping is taken as the end of
// a frame whose start was lost and the following frame, not as an
// acknowledgement. Frames longer than the limit are dropped.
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
    enum class State { Between, Skipping, InFrame, Overlong };

    int m_maxFrame;
    State m_state = State::Between;
    bool m_openedAfterSkip = false;
    QByteArray m_frame;
    int m_skipped = 0;
};

} // namespace devsim
