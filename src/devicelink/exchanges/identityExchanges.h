#pragma once

#include "exchanges/singleStepSequencer.h"

// An exchange of the device's identity and settings: one block out (read or
// write), one reply whose result is followed by what the device reports. A
// reply value the system cannot take fails the exchange with devErrCode 0;
// a failure always reports the request map as it came.
class settingsSequencer : public singleStepSequencer
{
protected:
    using singleStepSequencer::singleStepSequencer;

    // A read sends an empty block.
    bool buildBlock(requestBlock &) const override { return true; }
    bool judge(const rcvMessageContainer &reply, quint32 &error) override;
    // The result keys of a reply whose result is not negative; false: a
    // value cannot be taken.
    virtual bool readReply(const ParameterDatas &params, QVariantMap &keys) const = 0;
};

// "cmd_GetIdentify": whether the device's identify indication is on.
class seq_getIdentify : public settingsSequencer
{
public:
    seq_getIdentify(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    seq_getIdentify(IModuleNotify *notify, deviceInterface *device, const QString &name,
        int replyParams, int addressIndex);
    bool readReply(const ParameterDatas &params, QVariantMap &keys) const override;
};

// "cmd_SetIdentify": switches the indication ("identify"), for "sec"
// seconds when given.
class seq_setIdentify : public seq_getIdentify
{
public:
    seq_setIdentify(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
    bool readReply(const ParameterDatas &params, QVariantMap &keys) const override;
};

// "cmd_GetPnlIdentify": the identify indication of the wall panel "pnlNo".
class seq_getPnlIdentify : public settingsSequencer
{
public:
    seq_getPnlIdentify(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    seq_getPnlIdentify(IModuleNotify *notify, deviceInterface *device, const QString &name,
        int replyParams, int addressIndex);
    bool buildBlock(requestBlock &block) const override;
    bool readReply(const ParameterDatas &params, QVariantMap &keys) const override;
};

// "cmd_SetPnlIdentify": switches a wall panel's indication, for "sec"
// seconds when given.
class seq_setPnlIdentify : public seq_getPnlIdentify
{
public:
    seq_setPnlIdentify(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
    bool readReply(const ParameterDatas &params, QVariantMap &keys) const override;
};

// The exchanges whose reply carries "KEY=VALUE" texts about the device,
// each exchange taking the keys of its own table.
class deviceInfoSequencer : public settingsSequencer
{
public:
    enum class table { identity, network };

protected:
    deviceInfoSequencer(IModuleNotify *notify, deviceInterface *device, const QString &name,
        receivedId replyId, table texts);
    bool readReply(const ParameterDatas &params, QVariantMap &keys) const override;

private:
    const table m_table;
};

// "cmd_ExistCheck": who the device is (model, label, unit id, card, serial
// number, versions, switches, address, MAC address, IP mode).
class seq_existCheck : public deviceInfoSequencer
{
public:
    seq_existCheck(IModuleNotify *notify, deviceInterface *device, const QString &name);
};

// "cmd_NetSettingInfo": the device's stored network settings.
class seq_getNetSettingInfo : public deviceInfoSequencer
{
public:
    seq_getNetSettingInfo(IModuleNotify *notify, deviceInterface *device, const QString &name);
};

// Reads the device's daylight-saving rule.
class seq_getDstInfo : public settingsSequencer
{
public:
    seq_getDstInfo(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    seq_getDstInfo(
        IModuleNotify *notify, deviceInterface *device, const QString &name, int addressIndex);
    bool readReply(const ParameterDatas &params, QVariantMap &keys) const override;
};

// "cmd_DstInfo": writes the rule from the "dst_" keys; the device's rule
// comes back.
class seq_setDstInfo : public seq_getDstInfo
{
public:
    seq_setDstInfo(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
};

// Reads the device clock.
class seq_getClockCycle : public settingsSequencer
{
public:
    seq_getClockCycle(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    seq_getClockCycle(
        IModuleNotify *notify, deviceInterface *device, const QString &name, int addressIndex);
    bool readReply(const ParameterDatas &params, QVariantMap &keys) const override;
};

// "cmd_ClockCycle": sets the device clock to the PC's standard time; the
// device's clock comes back.
class seq_setClockCycle : public seq_getClockCycle
{
public:
    seq_setClockCycle(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
};

// The device's identify indication went on or off: "ntf_Identify".
class notify_identify : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int, requestType, cmndContainer *) override { return m_state != 0; }
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;
};
