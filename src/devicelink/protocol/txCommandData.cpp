/*
 * Builds a command message in m_message: the header fields and their sum, then the blocks, then
 * the sum of every earlier byte, the header sum included. Any failed step empties the message, so
 * a half-built message is never left behind.
 */
#include "protocol/txCommandData.h"

#include "protocol/parameterData.h"
#include "protocol/protocol.h"

#include <climits>

using namespace protocol;

bool TxCommandData::build(quint16 seq, quint8 format, quint16 addressCode, quint16 category,
    quint16 command, quint16 blockCount, const ProByteArray &blocks)
{
    m_message.truncate(0);
    // The exact final length is reserved up front, so the appends that follow need no
    // reallocation.
    const bool built = m_message.reserve(kMinMessageLength + blocks.length())
        && appendHeader(seq, format, addressCode, category, command, blockCount)
        && blocks.appendTo(m_message) && m_message.appendU8(checksum());
    if (!built)
        m_message.truncate(0);
    return built;
}

bool TxCommandData::build(quint16 seq, quint8 format, quint16 addressCode, quint16 category,
    quint16 command, const ParameterDatas *blocks, int count)
{
    m_message.truncate(0);
    qint64 length = kMinMessageLength;
    for (int i = 0; i < count; ++i)
        length += blocks[i].blockLength();
    // The lengths are summed in 64 bits so the INT_MAX check sees the real total. A negative count
    // skips the loop and then fails here.
    bool built = count >= 0 && count <= 0xFFFF && length <= INT_MAX
        && m_message.reserve(int(length))
        && appendHeader(seq, format, addressCode, category, command, quint16(count));
    for (int i = 0; built && i < count; ++i)
        built = blocks[i].appendBlockTo(m_message);
    built = built && m_message.appendU8(checksum());
    if (!built)
        m_message.truncate(0);
    return built;
}

bool TxCommandData::appendHeader(quint16 seq, quint8 format, quint16 addressCode,
    quint16 category, quint16 command, quint16 blockCount)
{
    // Eleven bytes of fields plus the sum of those eleven bytes make the 12-byte header.
    return m_message.appendU16(seq) && m_message.appendU8(format)
        && m_message.appendU16(addressCode) && m_message.appendU16(category)
        && m_message.appendU16(command) && m_message.appendU16(blockCount)
        && m_message.appendU8(checksum());
}

quint8 TxCommandData::checksum() const
{
    return byteSum(m_message.data(), m_message.length());
}
