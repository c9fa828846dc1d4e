#include "protocol/txCommandData.h"

#include "protocol/protocol.h"

using namespace protocol;

bool TxCommandData::build(quint16 seq, quint8 format, quint16 addressCode, quint16 category,
    quint16 command, quint16 blockCount, const ProByteArray &blocks)
{
    m_message.truncate(0);
    const bool built = m_message.reserve(kMinMessageLength + blocks.length())
        && m_message.appendU16(seq) && m_message.appendU8(format)
        && m_message.appendU16(addressCode) && m_message.appendU16(category)
        && m_message.appendU16(command) && m_message.appendU16(blockCount)
        && m_message.appendU8(checksum()) && blocks.appendTo(m_message)
        && m_message.appendU8(checksum());
    if (!built)
        m_message.truncate(0);
    return built;
}

quint8 TxCommandData::checksum() const
{
    return byteSum(m_message.data(), m_message.length());
}
