/*
 * Builds the meter subscription block for singleStepSequencer, which sends it with
 * deviceInterface::AddressRead and awaits a five-parameter meter reply.
 */
#include "meters/seq_setMeter.h"

#include "exchanges/requestBlock.h"
#include "mapGetters.h"

namespace {

constexpr int kMeterReplyParams = 5;

} // namespace

seq_setMeter::seq_setMeter(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : singleStepSequencer(notify, device, name, receivedId::meter, kMeterReplyParams,
        StartFailure::Silent, deviceInterface::AddressRead)
{ }

bool seq_setMeter::buildBlock(requestBlock &block) const
{
    quint32 time = 0, cycle = 0, mem = 0, cpt = 0;
    if (!getMapUInt(time, m_request, "meterTime") || !getMapUInt(mem, m_request, "mem")
        || !getMapUInt(cpt, m_request, "cpt"))
        return false;
    // A cancellation needs no cycle.
    if (time != 0 && !getMapUInt(cycle, m_request, "meterCycle"))
        return false;
    // The order is time, cycle, mem, cpt; mem is cut to 16 bits, and a cancellation sends cycle 0.
    block.u32(time).u32(cycle).u16(quint16(mem)).u32(cpt);
    return true;
}
