/*
 * Rebuilds command messages from packets, keeping one partial buffer per seq. add is called once
 * per decoded packet. A chunk at offset 0 opens or restarts a message, and later chunks must
 * continue it exactly. Any mismatch drops that message and reports a problem rather than buffering
 * out of order. A finished message is handed back once and forgotten.
 */
#include "codec/reassembler.h"

namespace devsim {

Reassembler::Reassembler(quint32 maxMessage, int maxOpen)
    : m_maxMessage(maxMessage)
    , m_maxOpen(maxOpen)
{ }

Reassembler::Result Reassembler::add(const Packet &packet)
{
    Result result;
    if (packet.offset == 0) {
        // A new first chunk replaces an unfinished message of the same seq.
        if (m_partials.remove(packet.seq))
            result.problems
                << QStringLiteral("seq %1 restarted before it was complete").arg(packet.seq);
        if (packet.total > m_maxMessage) {
            result.problems
                << QStringLiteral("message of %1 bytes exceeds the limit").arg(packet.total);
            return result;
        }
        // This is checked after the removal above, so a restart never counts itself. At the limit
        // everything is dropped, and this message becomes the only one open.
        if (m_partials.size() >= m_maxOpen) {
            result.problems << QStringLiteral("too many unfinished messages; all dropped");
            m_partials.clear();
        }
        Partial partial;
        partial.total = packet.total;
        partial.bytes.reserve(qsizetype(packet.total));
        m_partials.insert(packet.seq, partial);
    }
    auto it = m_partials.find(packet.seq);
    if (it == m_partials.end()) {
        result.problems << QStringLiteral("chunk at offset %1 of seq %2 without a first chunk")
                               .arg(packet.offset)
                               .arg(packet.seq);
        return result;
    }
    // Chunks must arrive in order and carry the first chunk's total; a gap, a repeat or a changed
    // total ends the message.
    if (packet.offset != quint32(it->bytes.size()) || packet.total != it->total) {
        result.problems << QStringLiteral(
            "chunk of seq %1 at offset %2 (total %3) does not follow %4 of %5 bytes")
                               .arg(packet.seq)
                               .arg(packet.offset)
                               .arg(packet.total)
                               .arg(it->bytes.size())
                               .arg(it->total);
        m_partials.erase(it);
        return result;
    }
    // Compared in 64 bits so the sum of sizes cannot wrap.
    if (quint64(it->bytes.size()) + quint64(packet.chunk.size()) > it->total) {
        result.problems << QStringLiteral("chunks of seq %1 exceed the total %2")
                               .arg(packet.seq)
                               .arg(it->total);
        m_partials.erase(it);
        return result;
    }
    it->bytes.append(packet.chunk);
    result.accepted = true;
    result.complete = quint32(it->bytes.size()) == it->total;
    // Only a message completed by its first chunk is single-chunk; a zero-total message with an
    // empty chunk counts as one.
    result.multiChunk = !(packet.offset == 0 && result.complete);
    // A wrong more flag is reported, but the chunk is still accepted.
    if (result.complete != (packet.more == 0))
        result.problems << QStringLiteral("more flag %1 on a chunk that %2 seq %3")
                               .arg(packet.more)
                               .arg(result.complete ? QStringLiteral("completes")
                                                    : QStringLiteral("does not complete"))
                               .arg(packet.seq);
    if (result.complete) {
        result.message = it->bytes;
        m_partials.erase(it);
    }
    return result;
}

QByteArray Reassembler::head(quint16 seq) const
{
    const auto it = m_partials.constFind(seq);
    return it == m_partials.constEnd() ? QByteArray() : it->bytes.left(kHeaderSize);
}

} // namespace devsim
