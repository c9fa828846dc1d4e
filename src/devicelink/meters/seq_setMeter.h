#pragma once

#include "exchanges/singleStepSequencer.h"

// "cmd_MeterInfo": subscribes the device to stream one component's meters
// for "meterTime" ms every "meterCycle" ms, or cancels with "meterTime" 0.
// A request that cannot be sent ends without a report.
class seq_setMeter : public singleStepSequencer
{
public:
    seq_setMeter(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
};
