#pragma once

#include <QList>
#include <QVariantMap>

class IModuleNotify;
class ParameterDatas;

// Turns one meter block of the device (memory, component, and a payload of
// the meter count followed by a value and a peak per meter, all u16
// big-endian) into one "ntf_Meter" map per meter, in meter order.
class notify_meter
{
public:
    explicit notify_meter(IModuleNotify *notify);
    virtual ~notify_meter() = default;
    notify_meter(const notify_meter &) = delete;
    notify_meter &operator=(const notify_meter &) = delete;

    // Appends the block's meters to meters, to be reported with those of
    // the other blocks of the same datagram: one report for one datagram
    // keeps its meters in one batch. False, and nothing appended, for a
    // block that is not a whole meter block.
    bool decode(const ParameterDatas &params, QList<QVariantMap> &meters) const;
    // "ntf_Meter" with the meters.
    void report(const QList<QVariantMap> &meters) const;

private:
    IModuleNotify *m_notify;
};
