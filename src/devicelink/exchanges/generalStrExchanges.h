#pragma once

#include "exchanges/singleStepSequencer.h"

struct generalKey;

// One keyed value of the device in category 0xF1 (current scene number, edit
// and synchronisation flags of an amplifier, a GPI input's voltage): the key
// with its index, for a write followed by "=" and the value as one byte. The
// request type chooses the key; a type the exchange does not serve ends it
// silently. An index or value beyond one byte fails before anything is sent:
// cut to its low byte it would name another amplifier or scene.
class generalStrSequencer : public singleStepSequencer
{
public:
    bool start(int cancelled, requestType type, cmndContainer *request) override;

protected:
    generalStrSequencer(
        IModuleNotify *notify, deviceInterface *device, const QString &name, bool writes);

    bool buildBlock(requestBlock &block) const override;
    void takeReply(const rcvMessageContainer &reply) override;

private:
    const bool m_writes;
    const generalKey *m_key = nullptr;
};

// "cmd_GeneralCurScnNo", "cmd_GeneralEditFlg", "cmd_GeneralSync" (get) and
// "cmd_GeneralGpiInVoltage": the value the device answers with.
class seq_getGeneralStr : public generalStrSequencer
{
public:
    seq_getGeneralStr(IModuleNotify *notify, deviceInterface *device, const QString &name);
};

// "cmd_GeneralCurScnNo", "cmd_GeneralEditFlg", "cmd_GeneralSync" (set): the
// value written, as the device echoes it.
class seq_setGeneralStr : public generalStrSequencer
{
public:
    seq_setGeneralStr(IModuleNotify *notify, deviceInterface *device, const QString &name);
};

// "cmd_Reboot": the command goes out and the exchange ends with it. The device
// answers before it restarts, but nothing waits for that answer (no reply
// watch, no report); the worker drops it as a reply to no exchange.
class seq_reboot : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int cancelled, requestType type, cmndContainer *request) override;
    bool onReceive(int, receivedId, rcvMessageContainer *) override { return false; }
};

// A keyed report of the device in category 0xF1: the start and end of a
// flash write become "ntf_FlashWriting"; other keys, and a text without "=",
// are nobody's report.
class notify_generalStr : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int, requestType, cmndContainer *) override { return false; }
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;
};
