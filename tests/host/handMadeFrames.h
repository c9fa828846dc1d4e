#pragma once

#include <QByteArray>
#include <QtEndian>

// Host-link frames built by hand rather than with the plug-in's encoder, so
// that the two cannot share a mistake.

inline QByteArray lengthField(quint32 length)
{
    char bytes[4];
    qToBigEndian(length, bytes);
    return QByteArray(bytes, 4);
}

inline QByteArray frameBytes(quint8 channel, const QByteArray &payload)
{
    return lengthField(quint32(payload.size() + 1)) + char(channel) + payload;
}
