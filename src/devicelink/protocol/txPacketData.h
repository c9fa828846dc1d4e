#pragma once

#include "protocol/proByteArray.h"
#include "protocol/protocol.h"

#include <memory>
#include <vector>

// One outgoing transport packet around a chunk of a command message, already
// SLIP-framed, remembering the seq of its message.
class txPacketData
{
public:
    // Chunks longer than protocol::kMaxChunkLength are refused.
    bool build(bool more, const protocol::PacketAddress &destination,
        const protocol::PacketAddress &source, quint16 seq, quint32 total, quint32 offset,
        const quint8 *chunk, quint16 chunkLength);
    // Sum of the bytes from offset 2 to the current end.
    quint8 checksum() const;
    quint16 seq() const { return m_seq; }
    const ProByteArray &frame() const { return m_frame; }

private:
    ProByteArray m_frame;
    quint16 m_seq = 0;
};

using TxPacketList = std::vector<std::unique_ptr<txPacketData>>;

// Cuts a command message into chunks of at most 4096 bytes, one framed packet
// each: offsets 4096 apart, "more" set on all but the last, total = message
// length. Appends them to packets; on failure appends nothing.
bool buildPackets(const ProByteArray &message, quint16 seq,
    const protocol::PacketAddress &destination, const protocol::PacketAddress &source,
    TxPacketList &packets);

// One command message on its way out, framed a packet at a time as the link
// asks for the next: the packets buildPackets gives, without holding them
// all, so a large message is never held framed as well.
class txMessageChunks
{
public:
    // Replaces whatever was still unsent.
    void reset(ProByteArray message, quint16 seq);
    void clear();
    // Packets still to come.
    int remaining() const;
    // The next packet; false when none is left or it cannot be framed.
    bool next(txPacketData &packet, const protocol::PacketAddress &destination,
        const protocol::PacketAddress &source);

private:
    ProByteArray m_message;
    quint16 m_seq = 0;
    int m_offset = 0;
};
