#pragma once

#include "protocol/proByteArray.h"

#include <utility>

class ParameterDatas;

// Builds one outgoing command message: the 12-byte header with its sum, the
// blocks unchanged, the sum of everything before it.
class TxCommandData
{
public:
    // The block count is written as given; matching it to the blocks is the
    // caller's duty.
    bool build(quint16 seq, quint8 format, quint16 addressCode, quint16 category, quint16 command,
        quint16 blockCount, const ProByteArray &blocks);
    // The same message from `count` parameter lists, each written straight
    // into a message reserved at its exact length; the block count is `count`.
    bool build(quint16 seq, quint8 format, quint16 addressCode, quint16 category, quint16 command,
        const ParameterDatas *blocks, int count);
    // Sum of every byte built so far.
    quint8 checksum() const;
    const ProByteArray &message() const { return m_message; }
    // Hands the message over, leaving nothing built.
    ProByteArray takeMessage() { return std::move(m_message); }

private:
    bool appendHeader(quint16 seq, quint8 format, quint16 addressCode, quint16 category,
        quint16 command, quint16 blockCount);

    ProByteArray m_message;
};
