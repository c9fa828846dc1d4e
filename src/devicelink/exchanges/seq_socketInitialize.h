#pragma once

#include "session/cmndSequencer.h"

// "cmd_OpenSocket" and "cmd_CloseSocket": opens or closes the TCP connection
// itself, reports at once and ends; sends nothing to the device.
class seq_socketInitialize : public cmndSequencer
{
public:
    using cmndSequencer::cmndSequencer;

    bool start(int cancelled, requestType type, cmndContainer *request) override;
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;

private:
    bool open();
};
