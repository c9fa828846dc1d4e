// The editor's firmware-update, alert-log and security sub-commands and the
// reports that answer them.

#include "hostWrapper.h"

#include "keyValueText.h"
#include "logging.h"
#include "mapGetters.h"
#include "outputPath.h"
#include "requestCodes.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString commandKey = QStringLiteral("command");

// The texts the security setting is read from on both sides; any other
// would be taken as on by the device while stored as written.
bool isSecurityFlag(const QString &text)
{
    static const char *const flags[] = {"0", "1", "true", "false"};
    for (const char *flag : flags) {
        if (text.compare(QLatin1String(flag), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

// The update data is read from a folder the editor names; the firmware
// operation keeps the files its list names inside it.
bool hostWrapper::firmUpdate(hostMessage, nativeValue value)
{
    const auto path = value.constFind(QStringLiteral("path"));
    if (path == value.cend())
        return false;
    QVariantMap request{{QStringLiteral("upDataPath"), path.value()}};
    const QFileInfo folder(path.value());
    if (!QDir::isAbsolutePath(path.value()) || !folder.isDir()) {
        qCDebug(lcHost).noquote() << "hostWrapper::firmUpdate() path is no absolute folder";
        return answerRefused(&hostWrapper::reportFirmUpdate, request);
    }
    return toHubOrRefuse(&hostWrapper::set, QStringLiteral("cmd_Firmupdate"), request,
        &hostWrapper::reportFirmUpdate);
}

// Each running report is told as progress; only the end is answered, and
// an aborted update is not.
bool hostWrapper::reportFirmUpdate(QVariantMap report)
{
    quint32 result = code(resultCode::ok);
    if (report.contains(QStringLiteral("result")) && getMapUInt(result, report, "result")
        && result == code(resultCode::running)) {
        return sendNativeNotify(
            stringMapToKeyValueText({{commandKey, QStringLiteral("firmupdate_progress")},
                {QStringLiteral("value"), reportText(report, QStringLiteral("progress"))}}));
    }
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    return sendNativeReply(
        stringMapToKeyValueText({{commandKey, QStringLiteral("firmupdate_reply")}}), ok);
}

// The path is checked here as well as where the log is written, so a path
// that can never take the file starts no device traffic.
bool hostWrapper::getAlertLog(hostMessage, nativeValue value)
{
    const auto path = value.constFind(QStringLiteral("path"));
    if (path == value.cend())
        return false;
    QVariantMap request{{QStringLiteral("path"), path.value()}};
    if (!isOutputFilePath(path.value())) {
        qCDebug(lcHost).noquote() << "hostWrapper::getAlertLog() path cannot take the log";
        return answerRefused(&hostWrapper::replyGetAlertLog, request);
    }
    return toHubOrRefuse(&hostWrapper::get, QStringLiteral("cmd_GetAlertLog"), request,
        &hostWrapper::replyGetAlertLog);
}

bool hostWrapper::replyGetAlertLog(QVariantMap report)
{
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    return sendNativeReply(
        stringMapToKeyValueText({{commandKey, QStringLiteral("get_alert_log_reply")},
            {QStringLiteral("path"), reportText(report, QStringLiteral("path"))}}),
        ok);
}

// The password goes into the hub's map and nowhere else, also when the
// request is refused.
bool hostWrapper::setSecurity(hostMessage, nativeValue value)
{
    const auto enable = value.constFind(QStringLiteral("enable"));
    const auto password = value.constFind(QStringLiteral("value"));
    if (enable == value.cend() || password == value.cend())
        return false;
    if (!isSecurityFlag(enable.value())) {
        qCDebug(lcHost).noquote() << "hostWrapper::setSecurity() enable is no on or off";
        return answerRefused(
            &hostWrapper::replySetSecurity, {{QStringLiteral("enabled"), enable.value()}});
    }
    QVariantMap request{{QStringLiteral("enabled"), enable.value()},
        {QStringLiteral("password"), password.value()}};
    return toHubOrRefuse(&hostWrapper::set, QStringLiteral("cmd_SecurityInfo"), request,
        &hostWrapper::replySetSecurity);
}

// Reads of the security setting by the pages report the password too; it
// never reaches the editor.
bool hostWrapper::replySetSecurity(QVariantMap report)
{
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    return sendNativeReply(
        stringMapToKeyValueText({{commandKey, QStringLiteral("set_security_reply")},
            {QStringLiteral("enable"), reportText(report, QStringLiteral("enabled"))}}),
        ok);
}
