#pragma once

#include "codec/param.h"

#include <QMap>
#include <QString>

namespace devsim {

// Full address of one parameter of a component memory.
struct ParamAddress
{
    quint16 mem = 0;
    quint32 cpt = 0;
    quint16 elm = 0;
    quint16 xPos = 0;
    quint16 yPos = 0;
    quint16 prmNo = 0;
    quint32 index = 0;

    // Seven decimal fields joined by "/".
    QString text() const;
    static bool fromText(const QString &text, ParamAddress &out);
    // The first seven parameters of a parameter message.
    static bool fromParams(const ParamList &params, ParamAddress &out);
    ParamList toParams() const;

    bool operator<(const ParamAddress &other) const;
    bool operator==(const ParamAddress &other) const
    {
        return !(*this < other) && !(other < *this);
    }
};

struct StoredValue
{
    quint16 typeCode = 0;
    QByteArray bytes;
};

// The device's parameters keyed by full address, seeded from text: one
// parameter a line, "<address> <type number> <value>", the value being the
// rest of the line; empty lines and lines starting with '#' are skipped.
class ParameterStore
{
public:
    bool loadText(const QString &text, QString *error = nullptr);
    bool setValueText(const ParamAddress &address, int typeNumber, const QString &value);

    const StoredValue *find(const ParamAddress &address) const;
    void put(const ParamAddress &address, const StoredValue &value)
    {
        m_values.insert(address, value);
    }
    // The value as text by its type, or an empty text when unknown.
    QString valueText(const ParamAddress &address) const;
    int size() const { return int(m_values.size()); }

    // The device settings of the main memory and the device's own memory.
    static QString defaultSeed();

private:
    QMap<ParamAddress, StoredValue> m_values;
};

} // namespace devsim
