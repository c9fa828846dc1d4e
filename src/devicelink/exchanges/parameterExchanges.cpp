/*
 * Runs the parameter exchanges: a single write or read that may wait for one prm reply, a list
 * write that waits for nothing, and the device's parameter notification. prmExchange::start builds
 * the block from the request and sends it, and the subclass's address index decides whether a
 * reply is awaited. evaluate then judges that reply, using takeEcho to merge the echo and
 * finishWith to report and end.
 */
#include "exchanges/parameterExchanges.h"

#include "exchanges/prmValue.h"
#include "exchanges/requestBlock.h"
#include "logging.h"
#include "mapGetters.h"
#include "session/cmndContainer.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

#include <vector>

namespace {

// A reply is the notification's nine parameters behind a leading result, so it is read from index
// 1.
constexpr int kReplyParams = 10;
constexpr int kNotificationParams = 9;
constexpr int kReplyAddress = 1; // after the result

qint32 replyResult(const rcvMessageContainer &reply)
{
    return reply.parameters.at(0)->toS32();
}

} // namespace

bool prmExchange::start(int, requestType type, cmndContainer *request)
{
    if (!request)
        return false;
    m_request = request->parameters;
    requestBlock block;
    if (!prmValue::appendPrmBlock(block, m_request, withValue(), true))
        return false;
    const int index = addressIndex();
    const bool sent = send(type, index, block.parameters(), true);
    // A silent write ends here whether or not it went out, since nothing waits for it.
    if (index == deviceInterface::AddressSilentWrite)
        return false;
    // A write the device was to acknowledge has a waiter, whom a link gone
    // between two exchanges must not leave waiting.
    if (!sent)
        return finish(resultCode::failed, code(devErrCode::replyTimeout));
    // State 1: a reply is awaited.
    m_state = 1;
    return true;
}

bool prmExchange::onReceive(int, receivedId id, rcvMessageContainer *message)
{
    // Other messages, or any message while idle, leave the exchange as it is and just return
    // whether it is running.
    if (m_state != 1 || id != receivedId::prm || !message)
        return m_state != 0;
    quint32 error = 0;
    if (!checkParams(message, kReplyParams, &error, true)) {
        qCDebug(lcDeviceLink).noquote()
            << QStringLiteral("prmExchange::onReceive() reply not usable: 0x%1")
                   .arg(error, 8, 16, QLatin1Char('0'));
        return finish(resultCode::failed, error);
    }
    return evaluate(*message);
}

bool prmExchange::takeEcho(const rcvMessageContainer &reply, QVariantMap &map) const
{
    // The map starts as the request, so keys the reply lacks keep their requested values.
    map = m_request;
    return prmValue::sameAddress(reply.parameters, kReplyAddress, m_request)
        && prmValue::readPrmMessage(reply.parameters, kReplyAddress, map);
}

bool prmExchange::finishWith(const QString &name, const QVariantMap &map)
{
    // A refused report still ends the exchange, as a failure with code 0.
    if (!reportList(name, map))
        return finish(resultCode::failed, 0);
    m_state = 0;
    return false;
}

int seq_setPrm::addressIndex() const
{
    quint32 flags = 0;
    // A missing or unreadable "flags", or flags 0, sends silently.
    const bool acknowledged
        = getMapUInt(flags, m_request, "flags") && (flags & prmFlags::acknowledged) != 0;
    return acknowledged ? deviceInterface::AddressWrite : deviceInterface::AddressSilentWrite;
}

bool seq_setPrm::evaluate(const rcvMessageContainer &reply)
{
    // The editor was answered when the model took the value, so a refusal
    // here is only ever seen in the debug output.
    QVariantMap map;
    // The address is checked before the result, so a reply for another parameter fails with 0 even
    // when its result is negative.
    if (!takeEcho(reply, map)) {
        qCDebug(lcDeviceLink).noquote() << "seq_setPrm::evaluate() reply for another parameter";
        return finish(resultCode::failed, 0);
    }
    const qint32 result = replyResult(reply);
    if (result < 0) {
        qCDebug(lcDeviceLink).noquote()
            << QStringLiteral("seq_setPrm::evaluate() write refused by the device: 0x%1")
                   .arg(quint32(result), 8, 16, QLatin1Char('0'));
        // A negative result becomes the error code bit for bit, e.g. -2 as 0xFFFFFFFE.
        return finish(resultCode::failed, quint32(result));
    }
    return finishWith(name(), map);
}

int seq_getPrm::addressIndex() const
{
    return deviceInterface::AddressRead;
}

bool seq_getPrm::evaluate(const rcvMessageContainer &reply)
{
    // Unlike a write, the result is checked first, so a refusal reports the device's code even if
    // the address differs.
    const qint32 result = replyResult(reply);
    if (result < 0)
        return finish(resultCode::failed, quint32(result));
    QVariantMap map;
    if (!takeEcho(reply, map))
        return finish(resultCode::failed, 0);
    map.insert(QStringLiteral("result"), QVariant::fromValue(code(resultCode::ok)));
    // Reported under a fixed name with "result" set to ok, not under the request's own name.
    return finishWith(QStringLiteral("cmd_GetPrm"), map);
}

bool seq_setPrms::start(int, requestType type, cmndContainer *request)
{
    if (!request || !device())
        return false;
    m_list = request->list;
    std::vector<ParameterDatas> blocks(size_t(m_list.size()));
    for (int i = 0; i < m_list.size(); ++i) {
        requestBlock block;
        // Any entry that cannot be built or copied ends the start with nothing sent.
        if (!prmValue::appendPrmBlock(block, m_list.at(i), true, false)
            || !block.parameters().copyTo(blocks[size_t(i)]))
            return false;
    }
    send(type, deviceInterface::AddressSilentWrite, blocks.data(), int(blocks.size()), true);
    return false;
}

bool notify_setPrm::onReceive(int, receivedId, rcvMessageContainer *message)
{
    QVariantMap map;
    if (!checkParams(message, kNotificationParams, nullptr, false)
        || !prmValue::readPrmMessage(message->parameters, 0, map))
        return false;
    reportList(QStringLiteral("cmd_Prm"), map);
    return false;
}
