// Meter readings of registered components as the editor's meter items, and
// the zero readings that bring its meters down when the device leaves the
// online state.

#include "Abstractor.h"

#include "keyValueText.h"
#include "mapGetters.h"

namespace {

const QChar idSeparator = QLatin1Char('/');

} // namespace

bool Abstractor::meterChanged(QString &id, QString &value, const QVariantMap &meter)
{
    if (m_devStatus != deviceStatus::online)
        return false;
    bool unregistered = true;
    if (!isUnregistered(unregistered, meter) || unregistered)
        return false;
    short meterVal = 0;
    short meterPeak = 0;
    QVariantMap item;
    if (!meterToMeterItem(meterVal, meterPeak, item, meter))
        return false;
    float valuePosition = 0;
    float peakPosition = 0;
    // The device's codes are unsigned 16-bit; only their bits were kept.
    if (!meterToPositions(valuePosition, peakPosition, quint16(meterVal), quint16(meterPeak), item))
        return false;
    return makeMeterReplyItem(id, value, valuePosition, peakPosition, item);
}

bool Abstractor::meterToMeterItem(
    short &meterVal, short &meterPeak, QVariantMap &item, const QVariantMap &meter)
{
    QString cptName;
    if (!componentName(cptName, meter.value(QStringLiteral("mem")).toUInt(),
            meter.value(QStringLiteral("cpt")).toUInt()))
        return false;
    QStringList row;
    if (!findMeterRow(row, meter, cptName, m_meterTable) || row.size() != MeterColumnCount)
        return false;
    item.clear();
    qint16 value = 0;
    qint16 peak = 0;
    getMapShort(value, meter, "meterVal");
    getMapShort(peak, meter, "meterPeak");
    meterVal = value;
    meterPeak = peak;
    item.insert(QStringLiteral("mem"), meter.value(QStringLiteral("mem")));
    item.insert(QStringLiteral("cpt"), meter.value(QStringLiteral("cpt")));
    item.insert(QStringLiteral("meterIdx"), meter.value(QStringLiteral("meterIndex")));
    item.insert(QStringLiteral("cptName"), cptName);
    item.insert(QStringLiteral("itemName"), row.at(MeterItemName));
    item.insert(QStringLiteral("abstType"), row.at(MeterAbstMeterType));
    item.insert(QStringLiteral("reverse"), row.at(MeterReverse));
    item.insert(QStringLiteral("enable"), 1);
    item.insert(QStringLiteral("visible"), 1);
    return true;
}

bool Abstractor::findMeterRow(
    QStringList &out, const QVariantMap &meter, const QString &cptName, const MeterTable &table)
{
    const auto row = table.constFind(
        cptName + idSeparator + meter.value(QStringLiteral("meterIndex")).toString());
    if (row == table.cend())
        return false;
    out = row.value();
    return true;
}

bool Abstractor::makeMeterReplyItem(
    QString &id, QString &value, float valuePosition, float peakPosition, const QVariantMap &item)
{
    id = QStringList{item.value(QStringLiteral("mem")).toString(),
        item.value(QStringLiteral("cpt")).toString(),
        item.value(QStringLiteral("itemName")).toString()}
             .join(idSeparator);
    value = stringMapToKeyValueText(
        {{QStringLiteral("enable"), item.value(QStringLiteral("enable")).toString()},
            {QStringLiteral("peak"), positionText(peakPosition)},
            {QStringLiteral("value"), positionText(valuePosition)}});
    return true;
}

bool Abstractor::statusChanged(QStringList &ids, QStringList &values, int status)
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
            QString value;
            makeMeterReplyItem(id, value, 0, 0, item);
            ids.append(id);
            values.append(value);
        }
    }
    return true;
}
