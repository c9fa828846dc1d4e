#pragma once

#include "protocol/packetData.h"

#include <QString>

#include <map>

// What one reassembler keeps at most; tests lower them.
struct PrmBuilderLimits
{
    quint32 maxTotal = protocol::kMaxMessageTotal;
    int maxMessagesPerSource = 4;
    int maxSources = 8;
};

// Collects the chunks of each command message per (source, seq), checks the
// command header of a completed message and splits it into one CommandData
// per block.
//
// Chunks are appended in arrival order and a chunk at offset 0 always starts
// the message afresh. Because the peer is outside our control, a message is
// also dropped when a chunk would take it past its total or carries a total
// other than its first chunk's; totals above the limit are refused; each
// source keeps only a few partial messages and only a few sources are kept at
// all, the least recently active giving way. Every chunk of a started message
// counts for the acknowledgement, also the one that causes a drop, except a
// first chunk that completes its message on its own.
class PrmBuilder
{
public:
    using Limits = PrmBuilderLimits;

    explicit PrmBuilder(Limits limits = Limits());

    // Feeds every packet to reassembly; appends one CommandData per block of
    // each completed good message and returns the number appended.
    int build(const PacketList &packets, CommandList &commands, int *acks);
    // Adds one chunk; the whole message, not yet split, when it completes good.
    std::unique_ptr<CommandData> assemble(const PacketData &packet, int *acks);
    void clearPeer(const QString &sourceKey);
    void clearAll();

    // Checks the header sum and reads the twelve header bytes.
    static bool parseHeader(const ProByteArray &message, CommandData &command);
    // Appends one CommandData per block of a whole message; appends nothing and
    // answers false when a count, length or value runs past the payload.
    static bool splitBlocks(CommandData &whole, CommandList &parts);

private:
    struct Message
    {
        ProByteArray bytes;
        quint32 total = 0;
        quint64 lastUse = 0;
    };
    using Messages = std::map<quint16, Message>;
    struct Source
    {
        Messages messages;
        quint64 lastUse = 0;
    };

    bool addChunk(Messages &messages, const PacketData &packet, int *acks);
    Message *startMessage(Messages &messages, const PacketData &packet);
    static void dropMessage(Messages &messages, quint16 seq);
    static std::unique_ptr<CommandData> takeMessage(Messages &messages, quint16 seq);
    static bool splitBlock(const CommandData &whole, int &position, CommandData &part);
    using Sources = std::map<QString, Source>;
    Sources::iterator addSource(const QString &key);

    Sources m_sources;
    const Limits m_limits;
    quint64 m_clock = 0;
};
