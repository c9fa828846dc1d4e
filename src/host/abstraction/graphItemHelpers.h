#pragma once

// What the graph families share when they find their graph, read its inputs
// and name its items.

#include "AbstractorTables.h"
#include "mapGetters.h"

#include <QString>
#include <QVariantMap>

#include <climits>
#include <cmath>

namespace graphItems {

// The memory's read of a graph input: value, extension bits and type.
constexpr quint32 graphRead = 0x110;
// The same with the limits, for an input whose setter needs them.
constexpr quint32 graphReadWithLimits = 0x113;
// The speaker processor's curves, of each channel or way.
constexpr int pointsOfSpkProc = 628;

inline int recordInt(const QVariantMap &record, const char *key)
{
    qint32 value = 0;
    getMapInt(value, record, key);
    return value;
}

// A value as the integer a graph stores, cut toward zero (a conversion of a
// real may round); false for a value no 32-bit integer holds.
inline bool wholeValue(int &out, double value)
{
    if (!std::isfinite(value))
        return false;
    const double whole = std::trunc(value);
    if (whole > double(INT_MAX) || whole < double(INT_MIN))
        return false;
    out = int(whole);
    return true;
}

// A reply's key as such an integer; false when it is missing or not a number.
inline bool wholeOf(int &out, const QVariantMap &reply, const char *key)
{
    bool isNumber = false;
    const double value = reply.value(QLatin1String(key)).toDouble(&isNumber);
    return isNumber && wholeValue(out, value);
}

inline QString lineName(const QString &base, int x)
{
    return QStringLiteral("%1_%2_0").arg(base).arg(x);
}

template <class Map>
typename Map::mapped_type::element_type *graphUnder(const Map &graphs, const QString &key)
{
    const auto found = graphs.find(key);
    return found == graphs.end() ? nullptr : found->second.get();
}

// The graph of the record's channel ("mem/cpt/xPos"), or none.
template <class Map>
typename Map::mapped_type::element_type *channelGraph(const Map &graphs, const QVariantMap &record)
{
    QString key;
    Abstractor::makeGraphKey(key, record.value(QStringLiteral("mem")).toUInt(),
        record.value(QStringLiteral("cpt")).toUInt(),
        record.value(QStringLiteral("xPos")).toUInt());
    return graphUnder(graphs, key);
}

// The graph of the record's component ("mem/cpt"), or none.
template <class Map>
typename Map::mapped_type::element_type *componentGraph(
    const Map &graphs, const QVariantMap &record)
{
    QString key;
    makeMemCptKey(key, record.value(QStringLiteral("mem")).toUInt(),
        record.value(QStringLiteral("cpt")).toUInt());
    return graphUnder(graphs, key);
}

// Drops every graph of "mem/cpt", whatever channels the element now lists.
template <class Map> void dropComponentGraphs(Map &graphs, int mem, int cpt)
{
    const QString prefix = QStringLiteral("%1/%2/").arg(mem).arg(cpt);
    for (auto it = graphs.begin(); it != graphs.end();) {
        if (it->first.startsWith(prefix))
            it = graphs.erase(it);
        else
            ++it;
    }
}

} // namespace graphItems
