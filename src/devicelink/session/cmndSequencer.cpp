/*
 * Runs one command's exchange with the device for a named module. It sends catalogue messages
 * through deviceInterface, checks replies with checkParams, and reports each outcome to
 * IModuleNotify as the request map plus result and devErrCode. finish clears m_state and reports;
 * abandon also drops the watch on the last sent seq first.
 */
#include "session/cmndSequencer.h"

#include "deviceCatalogue.h"
#include "interfaces.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

cmndSequencer::cmndSequencer(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : m_notify(notify)
    , m_device(device)
    , m_name(name)
{ }

bool cmndSequencer::checkParams(
    const rcvMessageContainer *message, int expected, quint32 *error, bool checkTimeout) const
{
    // A null message, a timeout and too few parameters are tested in that order. Among the first
    // expected parameters, a null one or one with no raw bytes gives emptyParam.
    devErrCode found = devErrCode::none;
    if (!message)
        found = devErrCode::tooFewParams;
    else if (checkTimeout && message->timedOut == 1)
        found = devErrCode::replyTimeout;
    else if (message->parameters.size() < expected)
        found = devErrCode::tooFewParams;
    else {
        for (int i = 0; i < expected; ++i) {
            const ParameterData *parameter = message->parameters.at(i);
            if (!parameter || parameter->rawLength() == 0)
                found = devErrCode::emptyParam;
        }
    }
    if (found == devErrCode::none)
        return true;
    // The error code is written only on failure, and only when a pointer is given.
    if (error)
        *error = code(found);
    return false;
}

bool cmndSequencer::reportResult(
    resultCode result, const QVariantMap &request, quint32 devErrCode) const
{
    QVariantMap map = request;
    // insert replaces any result or devErrCode keys already in the request.
    map.insert(QStringLiteral("result"), QVariant::fromValue<quint32>(code(result)));
    map.insert(QStringLiteral("devErrCode"), QVariant::fromValue<quint32>(devErrCode));
    return reportList(m_name, map);
}

bool cmndSequencer::reportList(const QString &name, const QVariantMap &map) const
{
    if (!m_notify)
        return false;
    QList<QVariantMap> list;
    // An empty map is sent to the listener as an empty list.
    if (!map.isEmpty())
        list.append(map);
    m_notify->notify(name, list);
    return true;
}

bool cmndSequencer::finish(resultCode result, quint32 devErrCode)
{
    m_state = 0;
    reportResult(result, m_request, devErrCode);
    // Returns false in every case.
    return false;
}

bool cmndSequencer::send(
    requestType type, int index, const ParameterDatas *blocks, int count, bool watched)
{
    const deviceCatalogue::outgoing *row = deviceCatalogue::findType(type);
    // The send fails without a device or without a catalogue row for the type. The sentSeq pointer
    // is passed only for watched sends.
    return m_device && row
        && m_device->send(
            row->message, index, blocks, count, watched, watched ? sentSeq() : nullptr);
}

void cmndSequencer::abandon()
{
    if (m_hasSentSeq && m_device)
        m_device->forgetWatch(m_sentSeq);
    m_hasSentSeq = false;
    finish(resultCode::failed, code(devErrCode::none));
}
