/*
 * Runs a log-on as a small state machine: state 1 waits for the log-on reply, and for cmd_Connect
 * state 2 waits for the confirmation sent after a successful log-on. Any other name finishes as
 * soon as the log-on reply is accepted. A negative first reply parameter ends the exchange as
 * failed, with that value as its error.
 */
#include "exchanges/seq_connect.h"

#include "exchanges/requestBlock.h"
#include "session/cmndContainer.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

namespace {

constexpr int kLogonReplyParams = 6;
constexpr int kConfirmReplyParams = 2;
constexpr int kReservedFieldLength = 16;
// The log-on's own message is its request's; its confirmation follows it.
constexpr deviceMessage kConfirm{0x00, 2};

} // namespace

bool seq_connect::isConnect() const
{
    return name() == QLatin1String("cmd_Connect");
}

bool seq_connect::start(int, requestType type, cmndContainer *request)
{
    if (!request)
        return false;
    // The request's parameters are kept before sending, and state 1 is set only after the log-on
    // has gone out.
    m_request = request->parameters;
    if (!sendLogon(type))
        return finish(resultCode::failed, 0);
    m_state = 1;
    return true;
}

bool seq_connect::sendLogon(requestType type)
{
    const QByteArray reserved(kReservedFieldLength, '\0');
    requestBlock block;
    // Sends a flag byte, 1 for cmd_Connect and 0 otherwise, then two zeroed 16-byte fields, each
    // followed by a zero 32-bit word.
    block.u8(isConnect() ? 1 : 0).bytes(reserved).u32(0).bytes(reserved).u32(0);
    return block.isValid() && send(type, deviceInterface::AddressWrite, block.parameters(), true);
}

bool seq_connect::sendConfirm()
{
    requestBlock block;
    block.u8(1);
    // The confirmation goes as its own message, kConfirm, tagged with sentSeq(); it fails when
    // there is no device.
    return block.isValid() && device()
        && device()->send(
            kConfirm, deviceInterface::AddressWrite, block.parameters(), true, sentSeq());
}

bool seq_connect::onReceive(int, receivedId id, rcvMessageContainer *message)
{
    if (message && m_state == 1 && id == receivedId::logOn)
        return onLogonReply(*message);
    if (message && m_state == 2 && id == receivedId::logOnConfirm)
        return onConfirmReply(*message);
    // A message that matches neither state is not handled here; the answer is whether m_state is
    // nonzero.
    return m_state != 0;
}

bool seq_connect::onLogonReply(const rcvMessageContainer &reply)
{
    // The log-on reply is checked for its count only: a time-out shows as a
    // reply with too few parameters.
    quint32 error = 0;
    if (!checkParams(&reply, kLogonReplyParams, &error, false))
        return finish(resultCode::failed, error);
    const qint32 result = reply.parameters.at(0)->toS32();
    // A result of -5, for example, ends as failed with error 0xFFFFFFFB.
    if (result < 0)
        return finish(resultCode::failed, quint32(result));
    if (!isConnect())
        return finish(resultCode::ok, 0);
    if (!sendConfirm())
        return finish(resultCode::failed, 0);
    m_state = 2;
    return true;
}

bool seq_connect::onConfirmReply(const rcvMessageContainer &reply)
{
    quint32 error = 0;
    if (!checkParams(&reply, kConfirmReplyParams, &error, true))
        return finish(resultCode::failed, error);
    const qint32 result = reply.parameters.at(0)->toS32();
    if (result < 0)
        return finish(resultCode::failed, quint32(result));
    return finish(resultCode::ok, 0);
}
