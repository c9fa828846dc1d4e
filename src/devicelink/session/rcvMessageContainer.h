#pragma once

#include "protocol/parameterData.h"
#include "session/linkCodes.h"

#include <QtGlobal>

// One reply or notification of the device as the session hands it on: the
// parameters of one block and the received id that tells what it answers.
struct rcvMessageContainer
{
    virtual ~rcvMessageContainer() = default;

    // 1 only in the substitute reply made when a reply did not come in time.
    quint8 timedOut = 0;
    ParameterDatas parameters;
    int kind = 1;
    receivedId id = receivedId::none;
    // The seq of the message a reply answers (for a substitute reply, the seq
    // of the watched message); a reply reaches only the exchange that sent it.
    quint16 seq = 0;
};

// Where the session delivers what it received. The receiver takes ownership of
// the container.
class IDeviceRx
{
public:
    virtual bool rx(rcvMessageContainer *message) = 0;
    virtual ~IDeviceRx() = default;
};
