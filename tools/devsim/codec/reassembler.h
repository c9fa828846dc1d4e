#pragma once

#include "codec/message.h"

#include <QHash>
#include <QStringList>

// Collects the chunks of each command message by seq. Strict as a peer may
// be: chunks must come in order, with the total of the first chunk, and a
// message may not exceed the size limit.
namespace devsim {

class Reassembler
{
public:
    struct Result
    {
        bool accepted = false; // the chunk was taken into a message
        bool multiChunk = false; // ... and belongs to a message of several chunks
        bool complete = false;
        QByteArray message; // the whole message when complete
        QStringList problems;
    };

    explicit Reassembler(quint32 maxMessage = 16u * 1024 * 1024, int maxOpen = 16);

    Result add(const Packet &packet);
    // The first bytes collected so far for seq (to tell whose chunks arrive).
    QByteArray head(quint16 seq) const;
    void clear() { m_partials.clear(); }

private:
    struct Partial
    {
        quint32 total = 0;
        QByteArray bytes;
    };

    quint32 m_maxMessage;
    int m_maxOpen;
    QHash<quint16, Partial> m_partials;
};

} // namespace devsim
