/*
 * Builds the component-recall request from the "mem", "cpt" and "PstData" keys, and turns both the
 * device's reply and its own recall message into an "ntf_CptRecall" report. Both paths read the
 * same four-parameter layout through readRecall. The exchange starts its report from a copy of its
 * request map, so request keys that readRecall does not overwrite stay in the report.
 */
#include "exchanges/componentRecall.h"

#include "exchanges/requestBlock.h"
#include "mapGetters.h"
#include "session/rcvMessageContainer.h"

namespace {

constexpr int kRecallParams = 4;

// The memory, the component (its low 16 bits) and the preset data of a
// recall message: result, memory, component, blob.
void readRecall(const ParameterDatas &params, QVariantMap &map)
{
    ProByteArray data;
    // The result at index 0 is not read here; only the notification path checks it.
    params.at(3)->toBytes(data);
    map.insert(QStringLiteral("mem"), QVariant::fromValue(params.at(1)->toU16()));
    // The component goes out as a u32 but is reported only by its low 16 bits: 0x00012345 comes
    // back as 0x2345.
    map.insert(QStringLiteral("cpt"), QVariant::fromValue(quint16(params.at(2)->toU32())));
    map.insert(QStringLiteral("PstData"), data.toByteArray());
}

} // namespace

seq_cptRecall::seq_cptRecall(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : singleStepSequencer(
        notify, device, name, receivedId::cptRecall, kRecallParams, StartFailure::UnsentReported)
{ }

bool seq_cptRecall::buildBlock(requestBlock &block) const
{
    quint32 mem = 0, cpt = 0;
    QByteArray data;
    if (!getMapUInt(mem, m_request, "mem") || !getMapUInt(cpt, m_request, "cpt")
        || !getMapByteArray(data, m_request, "PstData"))
        return false;
    // "mem" is read as a u32 but written as a u16, so 65536 goes out as 0; "cpt" is written whole.
    block.u16(quint16(mem)).u32(cpt).bytes(data);
    return true;
}

void seq_cptRecall::takeReply(const rcvMessageContainer &reply)
{
    QVariantMap map = m_request;
    readRecall(reply.parameters, map);
    reportList(QStringLiteral("ntf_CptRecall"), map);
}

bool notify_cptRecall::onReceive(int, receivedId, rcvMessageContainer *message)
{
    // A negative result in parameter 0 drops the message without a report.
    if (!checkParams(message, kRecallParams, nullptr, false)
        || message->parameters.at(0)->toS32() < 0)
        return false;
    QVariantMap map;
    readRecall(message->parameters, map);
    reportList(QStringLiteral("ntf_CptRecall"), map);
    return false;
}
