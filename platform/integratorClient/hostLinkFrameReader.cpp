/*
 * feed runs a state machine one step at a time: four length bytes, one channel byte, then the
 * payload. Each step returns how many bytes it used and feed slices them off, so a frame may be
 * split at any byte across calls. Completed frames wait in a queue for takeFrame, and after a
 * failure all further input is ignored.
 */
#include "hostLinkFrameReader.h"

#include <algorithm>

hostLinkFrameReader::hostLinkFrameReader(quint32 maxFrameLength)
    : maxFrameLength(maxFrameLength)
{ }

void hostLinkFrameReader::feed(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && state != State::Failed) {
        qsizetype used = 0;
        switch (state) {
        case State::Length:
            used = readLength(bytes);
            break;
        case State::Channel:
            used = readChannel(bytes);
            break;
        case State::Payload:
            used = readPayload(bytes);
            break;
        case State::Failed:
            break;
        }
        bytes = bytes.sliced(used);
    }
}

bool hostLinkFrameReader::takeFrame(hostLinkFrame &frame)
{
    if (frames.isEmpty())
        return false;
    frame = frames.dequeue();
    return true;
}

QString hostLinkFrameReader::errorText(Error error)
{
    switch (error) {
    case Error::None:
        break;
    case Error::EmptyFrame:
        return QStringLiteral("frame without a channel");
    case Error::FrameTooLarge:
        return QStringLiteral("frame too large");
    case Error::UnknownChannel:
        return QStringLiteral("unknown channel");
    }
    return QString();
}

qsizetype hostLinkFrameReader::readLength(QByteArrayView bytes)
{
    // Builds the length big-endian, one byte per call: 00 00 01 05 gives 0x105, which is 261,
    // after the fourth byte.
    length = (length << 8) | quint8(bytes.front());
    if (++lengthBytesRead < hostLinkLengthSize)
        return 1;
    // Checked only once all four bytes are in, so the limit applies before any payload is stored.
    if (length == 0)
        fail(Error::EmptyFrame);
    else if (length > maxFrameLength)
        fail(Error::FrameTooLarge);
    else
        state = State::Channel;
    return 1;
}

qsizetype hostLinkFrameReader::readChannel(QByteArrayView bytes)
{
    const quint8 channel = quint8(bytes.front());
    if (channel > quint8(hostLinkChannel::Control)) {
        fail(Error::UnknownChannel);
        return 1;
    }
    current.channel = hostLinkChannel(channel);
    // The length includes the channel byte, so a length of 1 means an empty payload, and the frame
    // is finished at once without entering the Payload state.
    payloadRemaining = qsizetype(length) - 1;
    if (payloadRemaining == 0)
        finishFrame();
    else
        state = State::Payload;
    return 1;
}

qsizetype hostLinkFrameReader::readPayload(QByteArrayView bytes)
{
    // Takes no more than the frame still needs; any bytes left over belong to the next frame and
    // are handled on feed's next loop turn.
    const qsizetype used = std::min(payloadRemaining, bytes.size());
    current.payload.append(bytes.first(used));
    payloadRemaining -= used;
    if (payloadRemaining == 0)
        finishFrame();
    return used;
}

void hostLinkFrameReader::finishFrame()
{
    frames.enqueue(std::move(current));
    // The moved-from frame is reset, and the length and its byte count go back to zero, so the
    // next header builds up from nothing.
    current = hostLinkFrame();
    length = 0;
    lengthBytesRead = 0;
    state = State::Length;
}

void hostLinkFrameReader::fail(Error error)
{
    lastError = error;
    // Discards the partial frame, while the frames already queued stay available.
    current = hostLinkFrame();
    state = State::Failed;
}
