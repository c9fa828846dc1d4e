/*
 * Clears the device's alert log when a page asks, and relays the outcome. exec answers the page
 * only when the model refuses the request. Otherwise notify later sends the device's ok or failed
 * result to the "clear_log" page key.
 */
#include "ntvcmd_log.h"

#include "interfaces.h"
#include "jsonText.h"
#include "mapGetters.h"
#include "requestCodes.h"

bool ntvcmd_log::exec(const QString &cmd, const QDomDocument &, const QString &htmlType)
{
    if (cmd != QLatin1String("clear_log"))
        return true;
    QVariantMap none;
    // When the model accepts, nothing is answered here; the reply comes through notify.
    if (iData && iData->remove(QStringLiteral("cmd_DelAlertLog"), none))
        return true;
    emit signalNotify(clearReply(false), htmlType);
    return false;
}

// Only the two outcomes reach the page; progress and an abort stay silent.
bool ntvcmd_log::notify(const QString &name, const QVariantMap &data)
{
    if (name != QLatin1String("cmd_DelAlertLog"))
        return true;
    quint32 result = 0;
    getMapUInt(result, data, "result");
    if (resultCode(result) == resultCode::ok || resultCode(result) == resultCode::failed)
        emit signalNotify(
            clearReply(resultCode(result) == resultCode::ok), QStringLiteral("clear_log"));
    return true;
}

QString ntvcmd_log::clearReply(bool success) const
{
    // The reply carries this device's own guid.
    return jsonReply(R"({"cmd":"clear_log_reply", "guid":"%1", "result":"%2"})")
        .text(devUID)
        .text(resultText(success))
        .toString();
}
