// The editor's device-information, IP-setting and identify sub-commands and
// the reports that answer them.

#include "hostWrapper.h"

#include "keyValueText.h"
#include "logging.h"
#include "stringHelpers.h"

namespace {

const QString commandKey = QStringLiteral("command");

// The device information as the editor and as the report name it.
struct infoKey
{
    const char *editor;
    const char *report;
};
const infoKey deviceInfoTexts[] = {{"ip", "devIpAddr"}, {"netmask", "devSubnetMask"},
    {"gateway", "devGateway"}, {"mac", "devMacAddr"}, {"label", "devLabel"},
    {"firm_ver", "devFirmVersion"}, {"enable", "devSyncFlag"}};
const infoKey deviceInfoModes[] = {{"ipMode", "devIpMode"}, {"dhcpMode", "devDhcpMode"}};

const char *const ipAddressKeys[] = {"ip", "netmask", "gateway"};

// A mode of a report: 0 or 1 as its text, 0 when absent or no number; any
// other number leaves `text` untouched and is false.
bool modeText(const QVariantMap &report, const char *key, QString &text)
{
    bool number = false;
    int mode = report.value(QLatin1String(key)).toInt(&number);
    if (!number)
        mode = 0;
    if (mode != 0 && mode != 1)
        return false;
    text = QString::number(mode);
    return true;
}

} // namespace

bool hostWrapper::getNetworkDeviceInfo(hostMessage, nativeValue)
{
    return toHubOrRefuse(&hostWrapper::get, QStringLiteral("cmd_NetDeviceInfo"), {},
        &hostWrapper::replyGetNetworkDeviceInfo);
}

// A mode the editor cannot show suppresses the reply.
bool hostWrapper::replyGetNetworkDeviceInfo(QVariantMap report)
{
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    nativeValue value{{commandKey, QStringLiteral("get_network_device_info_reply")}};
    for (const infoKey &key : deviceInfoModes) {
        QString text;
        if (!modeText(report, key.report, text))
            return false;
        value.insert(QLatin1String(key.editor), text);
    }
    for (const infoKey &key : deviceInfoTexts)
        value.insert(QLatin1String(key.editor), reportText(report, QLatin1String(key.report)));
    return sendNativeReply(stringMapToKeyValueText(value), ok);
}

// Only the numbers 0 and 1 choose the addressing: any other text, read as 0,
// would switch automatic addressing off unasked, so it is answered as a
// failure.
// The addresses are judged by the IP operation, which fails a malformed one.
bool hostWrapper::setIpSetting(hostMessage, nativeValue value)
{
    const auto dhcp = value.constFind(QStringLiteral("dhcpMode"));
    if (dhcp == value.cend())
        return false;
    QVariantMap request;
    for (const char *key : ipAddressKeys) {
        const auto text = value.constFind(QLatin1String(key));
        if (text == value.cend())
            return false;
        request.insert(QLatin1String(key), text.value());
    }
    quint32 mode = 0;
    if (!readDecimalNumber(dhcp.value(), mode) || mode > 1) {
        qCDebug(lcHost).noquote() << "hostWrapper::setIpSetting() dhcpMode is neither 0 nor 1";
        return answerRefused(&hostWrapper::replySetIpSetting, request);
    }
    request.insert(QStringLiteral("dhcp"), QString::number(mode));
    return toHubOrRefuse(&hostWrapper::set, QStringLiteral("cmd_IpSetting"), request,
        &hostWrapper::replySetIpSetting);
}

bool hostWrapper::replySetIpSetting(QVariantMap report)
{
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    nativeValue value{{commandKey, QStringLiteral("set_ip_setting_reply")}};
    QString dhcp;
    if (!modeText(report, "dhcp", dhcp))
        return false;
    value.insert(QStringLiteral("dhcpMode"), dhcp);
    for (const char *key : ipAddressKeys)
        value.insert(QLatin1String(key), reportText(report, QLatin1String(key)));
    return sendNativeReply(stringMapToKeyValueText(value), ok);
}

// The editor always asks for the same indication; its keys are not read.
bool hostWrapper::setIdentify(hostMessage, nativeValue)
{
    QVariantMap request{{QStringLiteral("identify"), true}, {QStringLiteral("sec"), 5}};
    return toHubOrRefuse(&hostWrapper::set, QStringLiteral("cmd_SetIdentify"), request,
        &hostWrapper::replySetIdentify);
}

// Identifications started by the pages are answered too.
bool hostWrapper::replySetIdentify(QVariantMap report)
{
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    return sendNativeReply(
        stringMapToKeyValueText({{commandKey, QStringLiteral("set_identify_reply")}}), ok);
}
