/*
 * Encodes and decodes the host link's frames. encodeFrame and frameHeader write the 5-byte header,
 * whose length counts the channel byte. FrameReader::feed runs a state machine over input that may
 * be split at any byte: four length bytes, one channel byte, then the payload. Partial length or
 * payload bytes are kept in m_pending between calls.
 */
#include "codec/frame.h"

#include <QtEndian>

namespace editorsim {

bool isKnownChannel(quint8 channel)
{
    // This relies on the channels being numbered from 0 up to Control with no gaps.
    return channel <= quint8(Channel::Control);
}

QString channelName(quint8 channel)
{
    switch (channel) {
    case quint8(Channel::Documents):
        return QStringLiteral("doc");
    case quint8(Channel::Meters):
        return QStringLiteral("meter");
    case quint8(Channel::Control):
        return QStringLiteral("ctl");
    default:
        return QStringLiteral("ch%1").arg(channel);
    }
}

QByteArray frameHeader(quint32 length, quint8 channel)
{
    QByteArray header(5, '\0');
    qToBigEndian(length, header.data());
    header[4] = char(channel);
    return header;
}

QByteArray encodeFrame(quint8 channel, const QByteArray &payload)
{
    // A 3-byte payload on channel 1 gives the header 00 00 00 04 01, followed by the payload.
    return frameHeader(quint32(payload.size()) + 1, channel) + payload;
}

FrameReader::FrameReader(quint32 maxLength)
    : m_maxLength(maxLength)
{ }

void FrameReader::fail(const QString &error)
{
    m_state = State::Failed;
    m_error = error;
    // Dropping the held bytes keeps nothing of the bad frame, so midFrame is false from here on.
    m_pending.clear();
}

QList<FrameReader::Frame> FrameReader::feed(const QByteArray &bytes)
{
    QList<Frame> frames;
    qsizetype at = 0;
    // After a failure the rest of the input is ignored, but frames finished earlier in the same
    // call are still returned.
    while (at < bytes.size() && m_state != State::Failed) {
        switch (m_state) {
        case State::Length: {
            const qsizetype take = qMin<qsizetype>(4 - m_pending.size(), bytes.size() - at);
            m_pending.append(bytes.constData() + at, take);
            at += take;
            if (m_pending.size() < 4)
                break;
            m_length = qFromBigEndian<quint32>(m_pending.constData());
            m_pending.clear();
            // Past this check m_length is at least 1, so m_length - 1 below never wraps.
            if (m_length == 0)
                fail(QStringLiteral("frame without a channel byte"));
            else if (m_length > m_maxLength)
                fail(QStringLiteral("frame of %1 bytes is over the limit of %2")
                         .arg(m_length)
                         .arg(m_maxLength));
            else
                m_state = State::Channel;
            break;
        }
        case State::Channel:
            m_channel = quint8(bytes.at(at++));
            if (!isKnownChannel(m_channel)) {
                fail(QStringLiteral("unknown channel %1").arg(m_channel));
                break;
            }
            m_state = State::Payload;
            // Falling through finishes a length-1 frame, one with an empty payload, even when the
            // channel byte was the last byte fed. Without it the loop would end and that frame
            // would wait for more input.
            [[fallthrough]];
        case State::Payload: {
            const qsizetype want = qsizetype(m_length - 1) - m_pending.size();
            const qsizetype take = qMin<qsizetype>(want, bytes.size() - at);
            m_pending.append(bytes.constData() + at, take);
            at += take;
            if (m_pending.size() == qsizetype(m_length - 1)) {
                frames.append({m_channel, m_pending});
                m_pending.clear();
                m_state = State::Length;
            }
            break;
        }
        case State::Failed:
            break;
        }
    }
    return frames;
}

} // namespace editorsim
