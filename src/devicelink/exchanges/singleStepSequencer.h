#pragma once

#include "session/cmndSequencer.h"
#include "session/deviceInterface.h"

class ParameterDatas;
class requestBlock;

// An exchange of one request block and one reply whose first parameter is the
// device's result: validates and builds the block, sends it (with 0x8000
// unless told otherwise) as the message of its request type, waits for its
// reply and reports. Subclasses give the block, the reply they take and what
// they copy back from it, and whether a start that fails is reported or ends
// silently.
class singleStepSequencer : public cmndSequencer
{
public:
    bool start(int cancelled, requestType type, cmndContainer *request) override;
    bool onReceive(int kind, receivedId id, rcvMessageContainer *message) override;

protected:
    // Reported: a request that cannot be built or sent is reported failed.
    // Silent: neither is. UnsentReported: one that cannot be built ends
    // silently, one the link cannot take (gone between two exchanges) is
    // reported failed as unanswered, so that its waiter is not left waiting.
    enum class StartFailure { Reported, Silent, UnsentReported };

    singleStepSequencer(IModuleNotify *notify, deviceInterface *device, const QString &name,
        receivedId replyId, int replyParams, StartFailure startFailure = StartFailure::Reported,
        int addressIndex = deviceInterface::AddressWrite);

    // Reads the request map; false when a key is missing or out of range.
    virtual bool buildBlock(requestBlock &block) const = 0;
    // Keys every report carries whatever its outcome (a result left empty
    // until a reply fills it); added as soon as the request is copied.
    virtual void presetReport(QVariantMap &) const { }
    // Judges the checked reply; false: a failure with `error` as its
    // devErrCode. By default a negative device result fails and takeReply
    // copies the rest.
    virtual bool judge(const rcvMessageContainer &reply, quint32 &error);
    // Copies what the device echoed into the stored map (the checked reply).
    virtual void takeReply(const rcvMessageContainer &) { }
    // Keys a failure report carries besides the request (the stored map).
    virtual void prepareFailure(QVariantMap &) const { }

private:
    bool fail(quint32 devErrCode);

    const receivedId m_replyId;
    const int m_replyParams;
    const StartFailure m_startFailure;
    const int m_addressIndex;
};
