#pragma once

#include "protocol/parameterData.h"

#include <QByteArray>

// Builds the one parameter block of a request, parameter by parameter; one
// failed parameter spoils the whole block.
class requestBlock
{
public:
    requestBlock &u8(quint8 value);
    requestBlock &u16(quint16 value);
    requestBlock &s16(qint16 value);
    requestBlock &u32(quint32 value);
    requestBlock &bytes(const QByteArray &value);

    bool isValid() const { return m_valid; }
    const ParameterDatas &parameters() const { return m_parameters; }

private:
    template <class Set> requestBlock &add(Set set);

    ParameterDatas m_parameters;
    bool m_valid = true;
};
