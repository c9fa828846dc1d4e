#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The host link's framing, both ways: a 4-byte big-endian length of what
// follows, one channel byte, the payload.
namespace editorsim {

enum class Channel : quint8 { Documents = 0, Meters = 1, Control = 2 };

constexpr quint32 kMaxFrameLength = 8 * 1024 * 1024;

bool isKnownChannel(quint8 channel);
QString channelName(quint8 channel);

QByteArray encodeFrame(quint8 channel, const QByteArray &payload);
inline QByteArray encodeFrame(Channel channel, const QByteArray &payload)
{
    return encodeFrame(quint8(channel), payload);
}
// A header alone, announcing `length` bytes (the channel byte included):
// lets a test claim a length it does not send.
QByteArray frameHeader(quint32 length, quint8 channel);

// Cuts a byte stream into frames. A length over the limit, a length of zero
// (no room for the channel byte) or an unknown channel stops the reader for
// good: the link that carried it is to be closed, so nothing after it counts.
class FrameReader
{
public:
    struct Frame
    {
        quint8 channel = 0;
        QByteArray payload;
    };

    explicit FrameReader(quint32 maxLength = kMaxFrameLength);

    QList<Frame> feed(const QByteArray &bytes);
    bool failed() const { return m_state == State::Failed; }
    QString error() const { return m_error; }
    // Bytes of a frame begun but not finished.
    bool midFrame() const
    {
        return m_state == State::Channel || m_state == State::Payload
            || (m_state == State::Length && !m_pending.isEmpty());
    }

private:
    enum class State { Length, Channel, Payload, Failed };

    void fail(const QString &error);

    quint32 m_maxLength;
    State m_state = State::Length;
    QByteArray m_pending; // length bytes, then payload bytes
    quint32 m_length = 0;
    quint8 m_channel = 0;
    QString m_error;
};

} // namespace editorsim
