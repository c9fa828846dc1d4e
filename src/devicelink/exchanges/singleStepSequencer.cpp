/*
 * Runs the one-request, one-reply exchange. start copies the request, lets the subclass preset
 * report keys and build the block, then sends it and waits in state 1. onReceive checks the
 * matching reply's parameter count, lets judge decide, and reports ok or failed through finish.
 */
#include "exchanges/singleStepSequencer.h"

#include "exchanges/requestBlock.h"
#include "session/cmndContainer.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

singleStepSequencer::singleStepSequencer(IModuleNotify *notify, deviceInterface *device,
    const QString &name, receivedId replyId, int replyParams, StartFailure startFailure,
    int addressIndex)
    : cmndSequencer(notify, device, name)
    , m_replyId(replyId)
    , m_replyParams(replyParams)
    , m_startFailure(startFailure)
    , m_addressIndex(addressIndex)
{ }

bool singleStepSequencer::start(int, requestType type, cmndContainer *request)
{
    if (!request)
        return false;
    m_request = request->parameters;
    presetReport(m_request);
    requestBlock block;
    const bool built = buildBlock(block) && block.isValid();
    if (built && send(type, m_addressIndex, block.parameters(), true)) {
        m_state = 1;
        return true;
    }
    // The block was not built, or not sent. With UnsentReported, a block that failed to build
    // returns false unreported, while a built one the link refused is reported with the
    // reply-timeout code.
    switch (m_startFailure) {
    case StartFailure::Reported:
        return fail(0);
    case StartFailure::UnsentReported:
        return built && fail(code(devErrCode::replyTimeout));
    case StartFailure::Silent:
        break;
    }
    return false;
}

bool singleStepSequencer::onReceive(int, receivedId id, rcvMessageContainer *message)
{
    // Other ids, a null message or a reply outside the wait are ignored.
    if (m_state != 1 || id != m_replyId || !message)
        return m_state != 0;
    quint32 error = 0;
    if (!checkParams(message, m_replyParams, &error, true) || !judge(*message, error))
        return fail(error);
    return finish(resultCode::ok, 0);
}

bool singleStepSequencer::fail(quint32 devErrCode)
{
    prepareFailure(m_request);
    return finish(resultCode::failed, devErrCode);
}

bool singleStepSequencer::judge(const rcvMessageContainer &reply, quint32 &error)
{
    const qint32 result = reply.parameters.at(0)->toS32();
    if (result < 0) {
        // The signed result keeps its bits: -5 becomes 0xFFFFFFFB as the devErrCode.
        error = quint32(result);
        return false;
    }
    takeReply(reply);
    return true;
}
