/*
 * Each setter wraps one typed value in a new ParameterData through add. add appends it only while
 * the block is still valid, so a chain of calls can be checked once at the end.
 */
#include "exchanges/requestBlock.h"

#include <memory>

template <class Set> requestBlock &requestBlock::add(Set set)
{
    // Once a parameter has failed, later ones are skipped and the block stays invalid.
    if (!m_valid)
        return *this;
    auto parameter = std::make_unique<ParameterData>();
    m_valid = set(*parameter);
    // The list takes the pointer only on success; otherwise unique_ptr frees the parameter.
    if (m_valid)
        m_parameters.append(parameter.release());
    return *this;
}

requestBlock &requestBlock::u8(quint8 value)
{
    return add([value](ParameterData &p) { return p.setU8(value); });
}

requestBlock &requestBlock::u16(quint16 value)
{
    return add([value](ParameterData &p) { return p.setU16(value); });
}

requestBlock &requestBlock::s16(qint16 value)
{
    return add([value](ParameterData &p) { return p.setS16(value); });
}

requestBlock &requestBlock::u32(quint32 value)
{
    return add([value](ParameterData &p) { return p.setU32(value); });
}

requestBlock &requestBlock::bytes(const QByteArray &value)
{
    // Shared, not copied: a file written to the device is held once until the
    // message is built.
    return add([&value](ParameterData &p) { return p.setSharedBytes(value); });
}
