/*
 * Encodes a component's meters as a count followed by value and peak pairs. A component with no
 * stored values gets m_defaultCount zeroed meters; with the default of 4 that is 2 + 4 × 4 = 18
 * bytes.
 */
#include "device/meterTable.h"

#include "codec/wire.h"

namespace devsim {

QByteArray MeterTable::payload(quint16 mem, quint32 cpt) const
{
    const auto it = m_values.constFind({mem, cpt});
    const QList<MeterValue> values
        = it != m_values.constEnd() ? *it : QList<MeterValue>(m_defaultCount);
    QByteArray bytes;
    appendU16(bytes, quint16(values.size()));
    for (const MeterValue &meter : values) {
        appendU16(bytes, meter.value);
        appendU16(bytes, meter.peak);
    }
    return bytes;
}

} // namespace devsim
