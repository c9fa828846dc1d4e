/*
 * Reassembles command messages from transport packets per source and per sequence number, then
 * splits each finished message into one CommandData per block. build drives assemble, which goes
 * through addChunk and startMessage to grow a Message and, once it reaches its total, through
 * takeMessage to check the header and cut out the payload; splitBlocks then parses the blocks. One
 * logical clock, m_clock, stamps sources and messages on every use so evictions pick the least
 * recently active, and m_heldBytes tracks the bytes of all partial messages; every path that
 * erases a message subtracts its bytes.
 */
#include "protocol/prmBuilder.h"

#include <algorithm>
#include <new>

using namespace protocol;

PrmBuilder::PrmBuilder(Limits limits)
    : m_limits(limits)
{ }

int PrmBuilder::build(const PacketList &packets, CommandList &commands, int *acks)
{
    int appended = 0;
    for (const auto &packet : packets) {
        std::unique_ptr<CommandData> whole = assemble(*packet, acks);
        if (!whole)
            continue;
        // Counting against the size before the split gives only this message's parts; a refused
        // split appends nothing.
        const std::size_t before = commands.size();
        if (splitBlocks(*whole, commands, m_limits.maxParameters))
            appended += int(commands.size() - before);
    }
    return appended;
}

std::unique_ptr<CommandData> PrmBuilder::assemble(const PacketData &packet, int *acks)
{
    auto source = m_sources.find(packet.sourceKey);
    if (source == m_sources.end()) {
        // Only a first chunk may bring in a new source, so stray chunks cannot
        // push out the partial messages of a source that is really sending.
        if (packet.offset != 0)
            return nullptr;
        source = addSource(packet.sourceKey);
    }
    // Stamped before the chunk is added, so this source ranks newest when addSource next evicts.
    source->second.lastUse = ++m_clock;

    std::unique_ptr<CommandData> whole;
    if (addChunk(source->second.messages, packet, acks)) {
        whole = takeMessage(source->second.messages, packet.seq);
        if (whole)
            whole->sourceKey = packet.sourceKey;
    }
    // A source is kept only while it has partial messages, so a completed, refused or dropped
    // message can leave it to be removed here.
    if (source->second.messages.empty())
        m_sources.erase(source);
    return whole;
}

void PrmBuilder::clearPeer(const QString &sourceKey)
{
    const auto source = m_sources.find(sourceKey);
    if (source != m_sources.end())
        forgetSource(source);
}

void PrmBuilder::clearAll()
{
    m_sources.clear();
    m_heldBytes = 0;
}

PrmBuilder::Sources::iterator PrmBuilder::addSource(const QString &key)
{
    // At the source limit the source used longest ago goes, with all its partial messages.
    if (int(m_sources.size()) >= m_limits.maxSources) {
        auto quietest = std::min_element(m_sources.begin(), m_sources.end(),
            [](const auto &a, const auto &b) { return a.second.lastUse < b.second.lastUse; });
        forgetSource(quietest);
    }
    return m_sources.emplace(key, Source()).first;
}

void PrmBuilder::forgetSource(Sources::iterator source)
{
    for (const auto &message : source->second.messages)
        m_heldBytes -= quint64(message.second.bytes.length());
    m_sources.erase(source);
}

bool PrmBuilder::addChunk(Messages &messages, const PacketData &packet, int *acks)
{
    Message *message = nullptr;
    if (packet.offset == 0) {
        message = startMessage(messages, packet);
    } else {
        auto found = messages.find(packet.seq);
        if (found == messages.end())
            return false; // nothing started: dropped and not acknowledged
        message = &found->second;
    }

    const bool first = packet.offset == 0;
    const int length = packet.chunk.length();
    // A chunk fits only if it repeats the first chunk's total and keeps the bytes within it; a
    // null message from a refused start never fits.
    bool fits = message && packet.total == message->total
        && qint64(message->bytes.length()) + length <= message->total;
    if (fits) {
        // Room is made before the append, never by evicting the message being extended.
        makeRoom(quint64(length), message);
        fits = packet.chunk.appendTo(message->bytes);
    }
    if (fits)
        m_heldBytes += quint64(length);
    const bool complete = fits && quint32(message->bytes.length()) == message->total;
    // With total 100, a 60-byte first chunk and a 40-byte second each add one ack; a single
    // 100-byte first chunk adds none.
    if (acks && !(first && complete))
        ++*acks;
    // A message that does not fit is dropped whole and its bytes released.
    if (!fits)
        dropMessage(messages, packet.seq);
    else
        message->lastUse = ++m_clock;
    return complete;
}

PrmBuilder::Message *PrmBuilder::startMessage(Messages &messages, const PacketData &packet)
{
    // An offset-0 chunk restarts its seq: the old partial bytes leave the budget before the new
    // total is checked.
    dropMessage(messages, packet.seq);
    // A message that could never fit the budget would only push out others.
    if (packet.total > m_limits.maxTotal || packet.total > m_limits.maxHeldBytes)
        return nullptr;
    // At the per-source limit the least recently extended message of this source goes.
    if (int(messages.size()) >= m_limits.maxMessagesPerSource) {
        auto stalest = std::min_element(messages.begin(), messages.end(),
            [](const auto &a, const auto &b) { return a.second.lastUse < b.second.lastUse; });
        forgetMessage(messages, stalest);
    }
    Message &message = messages[packet.seq];
    message.total = packet.total;
    return &message;
}

void PrmBuilder::makeRoom(quint64 count, const Message *keep)
{
    // The message being extended never needs to go: its total was checked
    // against the budget when it started.
    while (m_heldBytes + count > m_limits.maxHeldBytes) {
        auto stalestSource = m_sources.end();
        Messages::iterator stalest;
        for (auto source = m_sources.begin(); source != m_sources.end(); ++source) {
            Messages &messages = source->second.messages;
            for (auto message = messages.begin(); message != messages.end(); ++message) {
                if (&message->second == keep)
                    continue;
                if (stalestSource == m_sources.end()
                    || message->second.lastUse < stalest->second.lastUse) {
                    stalestSource = source;
                    stalest = message;
                }
            }
        }
        // Only keep is left: the loop gives up rather than drop the message being extended.
        if (stalestSource == m_sources.end())
            return;
        forgetMessage(stalestSource->second.messages, stalest);
        // keep's own source never runs empty here, so the caller's hold on it
        // stays valid.
        if (stalestSource->second.messages.empty())
            m_sources.erase(stalestSource);
    }
}

void PrmBuilder::dropMessage(Messages &messages, quint16 seq)
{
    const auto found = messages.find(seq);
    if (found != messages.end())
        forgetMessage(messages, found);
}

void PrmBuilder::forgetMessage(Messages &messages, Messages::iterator message)
{
    m_heldBytes -= quint64(message->second.bytes.length());
    messages.erase(message);
}

std::unique_ptr<CommandData> PrmBuilder::takeMessage(Messages &messages, quint16 seq)
{
    auto found = messages.find(seq);
    // Called only after addChunk reported completion, so the seq is present; the bytes leave the
    // budget before any check can refuse them.
    const ProByteArray bytes = std::move(found->second.bytes);
    m_heldBytes -= quint64(bytes.length());
    messages.erase(found);

    std::unique_ptr<CommandData> whole(new (std::nothrow) CommandData);
    // A message shorter than the minimum or with a bad header sum is discarded, its bytes already
    // released.
    if (!whole || bytes.length() < kMinMessageLength || !parseHeader(bytes, *whole))
        return nullptr;
    const int payloadLength = bytes.length() - kMinMessageLength;
    if (!bytes.copyRange(whole->payload, payloadLength, kCommandHeaderLength))
        return nullptr;
    whole->messageSum = bytes.readU8(bytes.length() - 1);
    return whole;
}

bool PrmBuilder::parseHeader(const ProByteArray &message, CommandData &command)
{
    if (message.length() < kCommandHeaderLength)
        return false;
    // The header's last byte is the sum of the bytes before it; the fields follow at offsets 0, 2,
    // 3, 5, 7 and 9.
    const quint8 sum = message.readU8(kCommandHeaderLength - 1);
    if (byteSum(message.data(), kCommandHeaderLength - 1) != sum)
        return false;
    command.seq = message.readU16(0);
    command.format = message.readU8(2);
    command.addressCode = message.readU16(3);
    command.category = message.readU16(5);
    command.command = message.readU16(7);
    command.blockCount = message.readU16(9);
    command.headerSum = sum;
    return true;
}

bool PrmBuilder::splitBlocks(CommandData &whole, CommandList &parts, int maxParameters)
{
    // Nothing reaches parts until every block is split, so a message refused
    // halfway gives back all it made when split goes out of scope.
    CommandList split;
    int position = 0;
    // One budget of parameters for the whole message, shared by all its blocks through the
    // reference.
    int unmade = maxParameters;
    for (int block = 0; block < whole.blockCount; ++block) {
        std::unique_ptr<CommandData> part(new (std::nothrow) CommandData);
        if (!part || !splitBlock(whole, position, unmade, *part))
            return false;
        split.push_back(std::move(part));
    }
    whole.payload.clear();
    for (auto &part : split)
        parts.push_back(std::move(part));
    return true;
}

bool PrmBuilder::splitBlock(const CommandData &whole, int &position, int &unmade, CommandData &part)
{
    // Every part repeats the header of the whole message and counts as a single block.
    part.sourceKey = whole.sourceKey;
    part.timedOut = whole.timedOut;
    part.seq = whole.seq;
    part.format = whole.format;
    part.addressCode = whole.addressCode;
    part.category = whole.category;
    part.command = whole.command;
    part.headerSum = whole.headerSum;
    part.messageSum = whole.messageSum;
    part.blockCount = 1;
    part.parameters.clear();
    part.payload.clear();

    const ProByteArray &payload = whole.payload;
    if (!payload.hasRange(position, 2))
        return false;
    const int count = payload.readU16(position);
    qint64 at = position + 2;
    for (int i = 0; i < count; ++i) {
        // A block that announces more parameters than it holds yields the
        // surplus as parameters of type 0x00 without value. They are counted,
        // not made: the count is the peer's to choose, the memory ours.
        if (!payload.hasRange(at, 1)) {
            part.parameters.appendAbsent(count - i);
            break;
        }
        // Checked before the object is made, so an oversized message never
        // costs more than the cap's worth of parameters.
        if (unmade <= 0)
            return false;
        --unmade;
        auto parameter = std::unique_ptr<ParameterData>(new (std::nothrow) ParameterData);
        if (!parameter)
            return false;
        const quint8 type = payload.readU8(int(at));
        bool read = false;
        // A byte string carries a u32 length after its type; its value must lie wholly in the
        // payload.
        if (type == TypeBytes) {
            if (!payload.hasRange(at + 1, 4))
                return false;
            const quint32 length = payload.readU32(int(at + 1));
            if (!payload.hasRange(at + 5, length))
                return false;
            read = parameter->setTypedBytes(type, payload.data() + at + 5, int(length));
        } else {
            // Other types take the width fixedValueWidth gives, which may be 0.
            if (!payload.hasRange(at + 1, fixedValueWidth(type)))
                return false;
            read = parameter->setValue(type, payload.data() + at + 1);
        }
        if (!read)
            return false;
        // rawLength is exactly the bytes consumed, 1 plus the width or 5 plus the length, so at
        // moves to the next form.
        at += parameter->rawLength();
        part.parameters.append(parameter.release());
    }
    // The block sum is skipped, not verified.
    position = int(qMin<qint64>(at + 1, payload.length()));
    return true;
}
