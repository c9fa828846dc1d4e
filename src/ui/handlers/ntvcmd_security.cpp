/*
 * Answers "get_security" in two steps. exec starts an asynchronous read of the security info, and
 * the reply is sent later, when notify delivers the device's report. A failure reply goes out at
 * once only when the read cannot be started. The report handler skips reports that are still
 * running. It then turns the report into "enable" and "password_set" flags and replies only to a
 * page that is still waiting.
 */
#include "ntvcmd_security.h"

#include "jsonText.h"
#include "mapGetters.h"
#include "pageValues.h"

namespace {

const QString securityInfo = QStringLiteral("cmd_SecurityInfo");

} // namespace

bool ntvcmd_security::exec(const QString &cmd, const QDomDocument &request, const QString &htmlType)
{
    if (cmd != QLatin1String("get_security"))
        return true;
    const QString guid = requestGuid(request);
    // The read has started, so the answer is sent from securityInfoReport instead of here.
    if (startRead(securityInfo, guid, htmlType))
        return true;
    // This reply carries the request's guid, empty flags and a failed result.
    emit signalNotify(securityReply(guid, {}, {}, false), htmlType);
    return false;
}

bool ntvcmd_security::notify(const QString &name, const QVariantMap &data)
{
    if (name == securityInfo)
        return securityInfoReport(data);
    return true;
}

// Only whether a password is set is taken from the report; the password
// itself goes out of scope here.
bool ntvcmd_security::securityInfoReport(const QVariantMap &data)
{
    const outcome result = outcomeOf(data);
    // A running report is only a progress step, so nothing is sent and the request stays pending
    // for the final report.
    if (result == outcome::running)
        return true;
    bool enabled = false;
    bool passwordSet = false;
    bool complete = getMapBool(enabled, data, "enabled");
    if (complete) {
        QString password;
        // The password is read only after "enabled" has been read. A non-empty password counts as
        // set.
        complete = getMapString(password, data, "password");
        passwordSet = !password.isEmpty();
    }
    // A success needs a successful outcome and both fields present in the report.
    const bool success = result == outcome::success && complete;
    // "0" is the default, so a failed reply still carries an enable flag.
    QString enable = QStringLiteral("0");
    if (success)
        pageValues::boolToText(enabled ? 1 : 0, enable);
    QString htmlType;
    // When no page is waiting for this read, no reply is sent, but the outcome is still returned.
    if (!takePending(securityInfo, htmlType, true))
        return success;
    // The guid here is the handler's devUID, not the guid of the request.
    emit signalNotify(
        securityReply(devUID, enable, success && passwordSet ? "1" : "0", success), htmlType);
    return success;
}

QString ntvcmd_security::securityReply(
    const QString &guid, const QString &enable, const QString &passwordSet, bool success)
{
    return jsonReply(
        R"({"cmd":"get_security_reply", "guid":"%1", "password":"", "enable":"%2", "password_set":"%3", "result":"%4"})")
        .text(guid)
        .text(enable)
        .text(passwordSet)
        .text(resultText(success))
        .toString();
}
