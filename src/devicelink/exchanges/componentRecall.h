#pragma once

#include "exchanges/singleStepSequencer.h"

// "cmd_CptPreset": a component preset blob ("PstData") recalled on the
// device. The echo is reported as "ntf_CptRecall", then the outcome under the
// request's name. A request without its keys ends without a report, one
// that cannot be sent is reported failed.
class seq_cptRecall : public singleStepSequencer
{
public:
    seq_cptRecall(IModuleNotify *notify, deviceInterface *device, const QString &name);

protected:
    bool buildBlock(requestBlock &block) const override;
    void takeReply(const rcvMessageContainer &reply) override;
};

// The device recalled a component preset: reported as "ntf_CptRecall".
class notify_cptRecall : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int, requestType, cmndContainer *) override { return false; }
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;
};
