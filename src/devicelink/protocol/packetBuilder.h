#pragma once

#include "protocol/packetData.h"
#include "protocol/slipDeframer.h"

#include <QByteArray>
#include <QString>

#include <map>

// Turns each peer's received bytes into checked transport packets: cuts the
// stream into frames (SlipDeframer), counts acknowledgements and parses every
// frame body. The peer key is the caller's (the session uses the device's
// address), so the number of peers is the caller's to bound.
class PacketBuilder
{
public:
    explicit PacketBuilder(int maxFrameLength = protocol::kMaxFrameLength);

    // Appends one packet per good frame and adds 1 to *acks (when given) per
    // empty frame; returns the number of packets appended.
    int deframe(const QString &peer, const QByteArray &bytes, PacketList &packets, int *acks);
    // Checks and parses one frame body; none when it is not a valid packet.
    static std::unique_ptr<PacketData> parse(const ProByteArray &body);
    void clearAll();

private:
    std::map<QString, SlipDeframer> m_peers;
    const int m_maxFrameLength;
};
