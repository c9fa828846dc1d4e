/*
 * Builds one host-link frame in a single buffer: the length header, the channel byte, then the
 * payload.
 */
#include "hostLinkFrame.h"

#include <QtEndian>

QByteArray encodeHostLinkFrame(hostLinkChannel channel, QByteArrayView payload)
{
    Q_ASSERT(payload.size() <= hostLinkMaxPayloadSize);
    char length[hostLinkLengthSize];
    // The length covers the channel byte too: a 10-byte payload gives 11.
    qToBigEndian(quint32(payload.size() + 1), length);
    QByteArray frame;
    frame.reserve(hostLinkLengthSize + 1 + payload.size());
    frame.append(length, hostLinkLengthSize);
    frame.append(char(channel));
    frame.append(payload);
    return frame;
}
