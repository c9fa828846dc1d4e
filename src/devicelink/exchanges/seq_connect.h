#pragma once

#include "session/cmndSequencer.h"

// "cmd_Connect" logs the PC on (log-on, then its confirmation);
// "cmd_Disconnect" logs it off (log-on with flag 0). The state is the step:
// 0 finished, 1 awaiting the log-on reply, 2 awaiting the confirmation reply.
class seq_connect : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int cancelled, requestType type, cmndContainer *request) override;
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;

private:
    bool isConnect() const;
    bool sendLogon(requestType type);
    bool sendConfirm();
    bool onLogonReply(const rcvMessageContainer &reply);
    bool onConfirmReply(const rcvMessageContainer &reply);
};
