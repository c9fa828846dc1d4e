#pragma once

#include "exchanges/singleStepSequencer.h"

// "cmd_DevMode": the device's execution mode ("devExecMode" 0 or 1).
class seq_setMode : public singleStepSequencer
{
public:
    seq_setMode(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
};

// "cmd_AmpMode": an amplifier's execution mode ("ampExecNo", "ampExecMode" 0
// normal, 1 sync, 2 resync); the device's echo is reported.
class seq_setAmpMode : public singleStepSequencer
{
public:
    seq_setAmpMode(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
    void takeReply(const rcvMessageContainer &reply) override;
};

// "cmd_FileSync": an amplifier's file-synchronisation mode ("ampExecNo",
// "fileSyncMode"); the device's echo is reported.
class seq_fileSync : public singleStepSequencer
{
public:
    seq_fileSync(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
    void takeReply(const rcvMessageContainer &reply) override;
};

// "cmd_UdpPortNo": the PC's UDP port for meter data ("udpPortNo").
class seq_setUdpPortNo : public singleStepSequencer
{
public:
    seq_setUdpPortNo(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
};
