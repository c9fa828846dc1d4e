/*
 * Decodes a meter block into per-meter maps and reports the collected maps through the notify
 * interface. decode validates everything before appending, so a rejected block leaves meters
 * unchanged.
 */
#include "meters/notify_meter.h"

#include "interfaces.h"
#include "protocol/parameterData.h"

namespace {

constexpr int kMeterParams = 3;
// The count plus one meter: a block must carry at least one meter's worth of bytes.
constexpr int kMinPayload = 6;
constexpr int kCountLength = 2;
constexpr int kMeterLength = 4;

} // namespace

notify_meter::notify_meter(IModuleNotify *notify)
    : m_notify(notify)
{ }

bool notify_meter::decode(const ParameterDatas &params, QList<QVariantMap> &meters) const
{
    if (!m_notify || params.size() < kMeterParams)
        return false;
    for (int i = 0; i < kMeterParams; ++i) {
        if (!params.at(i) || params.at(i)->rawLength() == 0)
            return false;
    }
    ProByteArray payload;
    params.at(2)->toBytes(payload);
    if (payload.length() < kMinPayload)
        return false;
    const int count = payload.readU16(0);
    // Example: count 2 needs 2 + 4 × 2 = 10 bytes; meter 1 then reads its value at offset 6 and
    // its peak at 8.
    if (payload.length() < kCountLength + kMeterLength * count)
        return false;

    // Memory and component are shared by every meter of the block.
    const QVariant mem = QVariant::fromValue(quint32(params.at(0)->toU16()));
    const QVariant cpt = QVariant::fromValue(params.at(1)->toU32());
    meters.reserve(meters.size() + count);
    for (int i = 0; i < count; ++i) {
        const int offset = kCountLength + kMeterLength * i;
        meters.append({{QStringLiteral("mem"), mem}, {QStringLiteral("cpt"), cpt},
            {QStringLiteral("meterIndex"), QVariant::fromValue(quint16(i))},
            {QStringLiteral("meterVal"), QVariant::fromValue(payload.readU16(offset))},
            {QStringLiteral("meterPeak"), QVariant::fromValue(payload.readU16(offset + 2))}});
    }
    return true;
}

void notify_meter::report(const QList<QVariantMap> &meters) const
{
    if (m_notify)
        m_notify->notifyMeter(QStringLiteral("ntf_Meter"), meters);
}
