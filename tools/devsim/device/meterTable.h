#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>

namespace devsim {

struct MeterValue
{
    quint16 value = 0;
    quint16 peak = 0;
};

// The meter values the device reports per component; a component without
// values of its own reports defaultCount meters at 0.
class MeterTable
{
public:
    void set(quint16 mem, quint32 cpt, const QList<MeterValue> &values)
    {
        m_values.insert({mem, cpt}, values);
    }
    void setDefaultCount(int count) { m_defaultCount = count; }
    // Count, then value and peak per meter, all big-endian u16.
    QByteArray payload(quint16 mem, quint32 cpt) const;

private:
    int m_defaultCount = 4;
    QMap<QPair<quint16, quint32>, QList<MeterValue>> m_values;
};

} // namespace devsim
