// Meter readings of registered components as the editor's meter items, and
// the zero readings that bring its meters down when the device leaves the
// online state.

#include "Abstractor.h"

#include "mapGetters.h"

namespace {

const QChar idSeparator = QLatin1Char('/');

// An address part held as a non-negative integer, whose text is its decimal
// number; other forms (texts among them) are resolved afresh every time.
bool plainNumber(quint32 &out, const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::Int:
        break;
    default:
        return false;
    }
    const qint64 number = value.toLongLong();
    if (number < 0)
        return false;
    out = quint32(number);
    return true;
}

} // namespace

bool Abstractor::meterChanged(meterReading &out, const QVariantMap &meter)
{
    if (m_devStatus != deviceStatus::online)
        return false;
    meterPoint point;
    if (!meterPointOf(point, meter))
        return false;
    qint16 value = 0;
    qint16 peak = 0;
    getMapShort(value, meter, "meterVal");
    getMapShort(peak, meter, "meterPeak");
    out.id = point.id;
    // The device's codes are unsigned 16-bit; only their bits were kept.
    meterPositionTexts(out.value, out.peak, point, quint16(value), quint16(peak));
    return true;
}

bool Abstractor::meterPointOf(meterPoint &out, const QVariantMap &meter)
{
    meterPointKey key;
    const bool plain = plainNumber(key.mem, meter.value(QStringLiteral("mem")))
        && plainNumber(key.cpt, meter.value(QStringLiteral("cpt")))
        && plainNumber(key.meterIndex, meter.value(QStringLiteral("meterIndex")));
    if (plain) {
        const auto known = m_meterPoints.constFind(key);
        if (known != m_meterPoints.cend()) {
            out = known.value();
            return !out.id.isEmpty();
        }
    }
    // A reading that gives no item is remembered as well: the device keeps
    // streaming the meters of components the editor has not registered.
    meterPoint resolved;
    const bool found = resolveMeterPoint(resolved, meter);
    if (plain) {
        // The device names the addresses, so their number has a bound here.
        if (m_meterPoints.size() >= maxMeterPoints)
            m_meterPoints.clear();
        m_meterPoints.insert(key, found ? resolved : meterPoint());
    }
    if (found)
        out = resolved;
    return found;
}

bool Abstractor::resolveMeterPoint(meterPoint &out, const QVariantMap &meter) const
{
    bool unregistered = true;
    QString cptName;
    if (!isUnregistered(unregistered, meter) || unregistered
        || !componentName(cptName, meter.value(QStringLiteral("mem")).toUInt(),
            meter.value(QStringLiteral("cpt")).toUInt()))
        return false;
    const auto row = m_meterTable.constFind(
        cptName + idSeparator + meter.value(QStringLiteral("meterIndex")).toString());
    if (row == m_meterTable.cend() || row.value().size() != MeterColumnCount)
        return false;
    const QVariantMap item{{QStringLiteral("cpt"), meter.value(QStringLiteral("cpt"))},
        {QStringLiteral("abstType"), row.value().at(MeterAbstMeterType)},
        {QStringLiteral("reverse"), row.value().at(MeterReverse)}};
    meterPoint point;
    if (!meterScaleOf(point.scale, point.reverse, item))
        return false;
    point.id = meter.value(QStringLiteral("mem")).toString() + idSeparator
        + meter.value(QStringLiteral("cpt")).toString() + idSeparator
        + row.value().at(MeterItemName);
    out = point;
    return true;
}

bool Abstractor::makeMeterReplyItem(QString &id, attributeMap &value, float valuePosition,
    float peakPosition, const QVariantMap &item)
{
    id = QStringList{item.value(QStringLiteral("mem")).toString(),
        item.value(QStringLiteral("cpt")).toString(),
        item.value(QStringLiteral("itemName")).toString()}
             .join(idSeparator);
    value = {{QStringLiteral("enable"), item.value(QStringLiteral("enable")).toString()},
        {QStringLiteral("peak"), positionText(peakPosition)},
        {QStringLiteral("value"), positionText(valuePosition)}};
    return true;
}

bool Abstractor::statusChanged(QStringList &ids, QList<attributeMap> &values, int status)
{
    m_devStatus = deviceStatus(status);
    ids.clear();
    values.clear();
    if (m_devStatus == deviceStatus::online)
        return true;
    for (auto count = m_registCounts.cbegin(); count != m_registCounts.cend(); ++count) {
        if (count.value() == 0)
            continue;
        const QStringList memCpt = count.key().split(idSeparator);
        QString cptName;
        if (memCpt.size() != 2
            || !componentName(cptName, memCpt.at(0).toUInt(), memCpt.at(1).toUInt()))
            continue;
        for (auto row = m_meterTable.cbegin(); row != m_meterTable.cend(); ++row) {
            if (row.key().section(idSeparator, 0, 0) != cptName || row.value().isEmpty())
                continue;
            const QVariantMap item{{QStringLiteral("mem"), memCpt.at(0)},
                {QStringLiteral("cpt"), memCpt.at(1)},
                {QStringLiteral("itemName"), row.value().at(MeterItemName)},
                {QStringLiteral("enable"), 1}, {QStringLiteral("visible"), 1}};
            QString id;
            attributeMap value;
            makeMeterReplyItem(id, value, 0, 0, item);
            ids.append(id);
            values.append(value);
        }
    }
    return true;
}
