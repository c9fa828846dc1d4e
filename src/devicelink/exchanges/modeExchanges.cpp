/*
 * Builds the request blocks of four one-step writes: the device mode, an amplifier's mode, an
 * amplifier's file-sync mode and the PC's UDP port. Each passes its expected reply size to
 * singleStepSequencer. The two amplifier exchanges also overwrite the request with the device's
 * echo.
 */
#include "exchanges/modeExchanges.h"

#include "exchanges/requestBlock.h"
#include "mapGetters.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

namespace {

// These are the highest accepted modes, checked before narrowing to one byte, so a mode of 300
// fails instead of going out as 44.
constexpr quint32 kLastDevExecMode = 1;
constexpr quint32 kLastAmpExecMode = 2;

} // namespace

// Two reply parameters: the result and the echoed mode.
seq_setMode::seq_setMode(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : singleStepSequencer(notify, device, name, receivedId::mode, 2)
{ }

bool seq_setMode::buildBlock(requestBlock &block) const
{
    quint32 mode = 0;
    if (!getMapUInt(mode, m_request, "devExecMode") || mode > kLastDevExecMode)
        return false;
    block.u8(quint8(mode));
    return true;
}

seq_setAmpMode::seq_setAmpMode(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : singleStepSequencer(notify, device, name, receivedId::ampMode, 3)
{ }

bool seq_setAmpMode::buildBlock(requestBlock &block) const
{
    quint8 amp = 0;
    quint32 mode = 0;
    // Both keys are required, and a mode above 2 fails the build.
    if (!getMapUChar(amp, m_request, "ampExecNo") || !getMapUInt(mode, m_request, "ampExecMode")
        || mode > kLastAmpExecMode)
        return false;
    block.u8(amp).u8(quint8(mode));
    return true;
}

void seq_setAmpMode::takeReply(const rcvMessageContainer &reply)
{
    // Reply index 0 is the result; 1 and 2 echo the amplifier and the mode, stored as quint32 over
    // the request's values.
    m_request.insert(
        QStringLiteral("ampExecNo"), QVariant::fromValue(quint32(reply.parameters.at(1)->toU8())));
    m_request.insert(QStringLiteral("ampExecMode"),
        QVariant::fromValue(quint32(reply.parameters.at(2)->toU8())));
}

seq_fileSync::seq_fileSync(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : singleStepSequencer(notify, device, name, receivedId::fileSync, 3)
{ }

bool seq_fileSync::buildBlock(requestBlock &block) const
{
    quint8 amp = 0;
    quint16 mode = 0;
    // The file-sync mode has no range check here; any 16-bit value is sent.
    if (!getMapUChar(amp, m_request, "ampExecNo") || !getMapUShort(mode, m_request, "fileSyncMode"))
        return false;
    block.u8(amp).u16(mode);
    return true;
}

void seq_fileSync::takeReply(const rcvMessageContainer &reply)
{
    m_request.insert(
        QStringLiteral("ampExecNo"), QVariant::fromValue(quint32(reply.parameters.at(1)->toU8())));
    m_request.insert(
        QStringLiteral("fileSyncMode"), QVariant::fromValue(reply.parameters.at(2)->toU16()));
}

seq_setUdpPortNo::seq_setUdpPortNo(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : singleStepSequencer(notify, device, name, receivedId::udpPortNo, 2)
{ }

bool seq_setUdpPortNo::buildBlock(requestBlock &block) const
{
    quint16 port = 0;
    if (!getMapUShort(port, m_request, "udpPortNo"))
        return false;
    block.u16(port);
    return true;
}
