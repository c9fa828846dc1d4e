/*
 * Helpers shared by the device-read handlers: classifying a report's result, taking the device
 * GUID from a request, and starting a read through sendAndWait.
 */
#include "deviceReadHandler.h"

#include "interfaces.h"
#include "mapGetters.h"
#include "requestCodes.h"

#include <QDomElement>

deviceReadHandler::outcome deviceReadHandler::outcomeOf(const QVariantMap &data)
{
    quint32 result = 0;
    // A present but non-numeric result fails here; an absent one leaves 0 for the switch.
    if (data.contains(QStringLiteral("result")) && !getMapUInt(result, data, "result"))
        return outcome::failure;
    switch (resultCode(result)) {
    case resultCode::ok:
        return outcome::success;
    case resultCode::running:
        return outcome::running;
    default:
        return outcome::failure;
    }
}

QString deviceReadHandler::requestGuid(const QDomDocument &request)
{
    return request.firstChild().toElement().attribute(QStringLiteral("guid"));
}

bool deviceReadHandler::startRead(const QString &name, const QString &guid, const QString &htmlType)
{
    QVariantMap map{{QStringLiteral("devUID"), guid}};
    // Without a model interface nothing is sent and no wait is registered.
    return iData && sendAndWait(name, htmlType, [&] { return iData->get(name, map); });
}
