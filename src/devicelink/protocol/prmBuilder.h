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
    // The bytes of all partial messages together, whatever their source: the
    // other limits alone would let one peer park sources x messages x total.
    quint64 maxHeldBytes = 64u * 1024u * 1024u;
    // The parameters one received message may make, over all its blocks; the
    // parameters a short block only announces are not made and do not count.
    // Each made parameter is a heap object of some 70-80 bytes however few
    // bytes it took on the wire, so a 64 MiB message of one-byte parameters
    // would otherwise cost several GB. What this link really receives is far
    // smaller: a parameter reply holds about ten, a meter frame a handful, and
    // file data comes as one byte string. 65536 (one more than a single block
    // can announce) leaves that room by orders of magnitude, while keeping the
    // objects of one message to about 5 MB. The blocks need no cap of their
    // own: the header counts them in a u16.
    int maxParameters = 65536;
};

// Collects the chunks of each command message per (source, seq), checks the
// command header of a completed message and splits it into one CommandData
// per block.
//
// Chunks are appended in arrival order and a chunk at offset 0 always starts
// the message afresh. Because the peer is outside our control, a message is
// also dropped when a chunk would take it past its total or carries a total
// other than its first chunk's; totals above the limit, or above the budget
// of held bytes, are refused; each source keeps only a few partial messages,
// only a few sources are kept at all, and the partial messages together keep
// within the budget, the least recently active giving way in every case.
// Every chunk of a started message counts for the acknowledgement, also the
// one that causes a drop, except a first chunk that completes its message on
// its own. A completed message that would make more parameters than the cap
// is dropped whole, as one that runs past its payload.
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
    // The bytes kept in partial messages now.
    quint64 heldBytes() const { return m_heldBytes; }

    // Checks the header sum and reads the twelve header bytes.
    static bool parseHeader(const ProByteArray &message, CommandData &command);
    // Appends one CommandData per block of a whole message; appends nothing and
    // answers false when a count, length or value runs past the payload, or
    // when the blocks together hold more than maxParameters parameters.
    static bool splitBlocks(
        CommandData &whole, CommandList &parts, int maxParameters = Limits().maxParameters);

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

    using Sources = std::map<QString, Source>;

    bool addChunk(Messages &messages, const PacketData &packet, int *acks);
    Message *startMessage(Messages &messages, const PacketData &packet);
    // Drops the least recently active partial messages other than keep, of
    // any source, until count more bytes fit in the budget.
    void makeRoom(quint64 count, const Message *keep);
    void dropMessage(Messages &messages, quint16 seq);
    void forgetMessage(Messages &messages, Messages::iterator message);
    void forgetSource(Sources::iterator source);
    std::unique_ptr<CommandData> takeMessage(Messages &messages, quint16 seq);
    // unmade: how many more parameters the message may make; counts down.
    static bool splitBlock(const CommandData &whole, int &position, int &unmade, CommandData &part);
    Sources::iterator addSource(const QString &key);

    Sources m_sources;
    const Limits m_limits;
    quint64 m_clock = 0;
    quint64 m_heldBytes = 0;
};
