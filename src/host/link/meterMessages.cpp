// Meter documents on the state channel: the hub's meter batches, and the zero
// readings that follow the device leaving the online state.

#include "hostWrapper.h"

#include "Abstractor.h"
#include "hostDocument.h"
#include "keyValueText.h"

namespace {

const QString meterCommand = QStringLiteral("meter");

// "devStatus" as an unsigned decimal number; any other text reads 0.
quint32 readDeviceStatus(const QVariantMap &map)
{
    bool number = false;
    const quint32 status = map.value(QStringLiteral("devStatus")).toString().toUInt(&number);
    return number ? status : 0;
}

} // namespace

// The status is sent before the Abstractor hears of it, so a status the
// editor never saw does not change which meters it gets.
bool hostWrapper::notifyStatusChanged(QVariantMap map)
{
    if (!map.contains(QStringLiteral("devStatus")))
        return false;
    const quint32 status = readDeviceStatus(map);
    if (status > quint32(code(deviceStatus::online)))
        return false;
    m_devStatus = deviceStatus(status);
    m_getter.setOnline(m_devStatus == deviceStatus::online);
    const QString event
        = stringMapToKeyValueText({{QStringLiteral("command"), QStringLiteral("status_changed")},
            {QStringLiteral("state"), QString::number(status)}});
    if (!sendNativeNotify(event))
        return false;
    if (!m_abstractor)
        return true;
    QStringList ids;
    QList<attributeMap> values;
    if (!m_abstractor->statusChanged(ids, values, int(status)) || ids.size() != values.size())
        return false;
    for (int i = 0; i < ids.size(); ++i) {
        controlCommands document;
        document.append(itemMessage(meterCommand, ids.at(i), values.at(i)));
        if (!sendHostState(hostDocumentBytes(document)))
            return false;
    }
    return true;
}

bool hostWrapper::sendMeters(const QList<QVariantMap> &list)
{
    meterDocument document(m_devUID);
    Abstractor::meterReading reading;
    for (const QVariantMap &meter : list) {
        if (!meter.contains(QStringLiteral("meterVal"))
            || !meter.contains(QStringLiteral("meterPeak")))
            continue;
        if (!m_abstractor || !m_abstractor->meterChanged(reading, meter))
            continue;
        document.append(reading.id, reading.value, reading.peak);
    }
    return sendHostState(document.bytes());
}
