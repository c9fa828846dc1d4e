#pragma once

#include "hostLinkFrame.h"

#include <QQueue>
#include <QString>

// Turns the host link's byte stream into frames, whatever the pieces it comes
// in. A bad frame stops the reader for good: the link it came from cannot be
// resynchronised. The length is judged from the header alone, so an oversized
// frame is refused before any of its payload is held.
class hostLinkFrameReader
{
public:
    enum class Error {
        None,
        EmptyFrame, // a length of zero: not even a channel byte
        FrameTooLarge,
        UnknownChannel,
    };

    explicit hostLinkFrameReader(quint32 maxFrameLength = hostLinkMaxFrameLength);

    // Consumes all of the bytes, up to the first bad frame.
    void feed(QByteArrayView bytes);
    // The oldest complete frame, false when there is none. Frames completed
    // before a bad one stay available.
    bool takeFrame(hostLinkFrame &frame);

    bool failed() const { return state == State::Failed; }
    Error error() const { return lastError; }
    static QString errorText(Error error);

private:
    enum class State { Length, Channel, Payload, Failed };

    qsizetype readLength(QByteArrayView bytes);
    qsizetype readChannel(QByteArrayView bytes);
    qsizetype readPayload(QByteArrayView bytes);
    void finishFrame();
    void fail(Error error);

    quint32 maxFrameLength;
    State state = State::Length;
    Error lastError = Error::None;
    quint32 length = 0;
    qsizetype lengthBytesRead = 0;
    qsizetype payloadRemaining = 0;
    hostLinkFrame current;
    QQueue<hostLinkFrame> frames;
};
