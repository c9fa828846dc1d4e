#pragma once

#include "session/cmndSequencer.h"

// "cmd_OpenSocket" and "cmd_CloseSocket": opens or closes the TCP connection
// itself, reports at once and ends; sends nothing to the device.
class seq_socketInitialize : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int cancelled, int requestType, cmndContainer *request) override;
    bool onReceive(int kind, int receivedId, rcvMessageContainer *message) override;

private:
    bool open();
};
