#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

// One frame of the host link, the same both ways: a 4-byte big-endian length
// of what follows, one channel byte, the payload.
enum class hostLinkChannel : quint8 {
    Document = 0,
    Meter = 1,
    Control = 2,
};

constexpr qsizetype hostLinkLengthSize = 4;
// The largest length field either side accepts (the channel byte and the
// payload); a larger one ends the link.
constexpr quint32 hostLinkMaxFrameLength = 8 * 1024 * 1024;
constexpr qsizetype hostLinkMaxPayloadSize = hostLinkMaxFrameLength - 1;

struct hostLinkFrame
{
    hostLinkChannel channel = hostLinkChannel::Document;
    QByteArray payload;
};

// The payload must not exceed hostLinkMaxPayloadSize.
QByteArray encodeHostLinkFrame(hostLinkChannel channel, QByteArrayView payload);
