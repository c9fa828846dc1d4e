// The editor's "set_native" sub-commands and the reports that answer them.

#include "hostWrapper.h"

#include "keyValueText.h"
#include "mapGetters.h"
#include "requestCodes.h"
#include "stringHelpers.h"
#include "viewServer.h"

namespace {

const QString commandKey = QStringLiteral("command");
const QString netInfo = QStringLiteral("cmd_NetInfo");

// The network addresses as the editor and as the hub name them; the hub
// takes the port as a number.
struct networkKey
{
    const char *editor;
    const char *hub;
    bool number;
};
const networkKey networkKeys[] = {{"pcip", "pcIpAddr", false}, {"pcmac", "pcMacAddr", false},
    {"ip", "devIpAddr", false}, {"mac", "devMacAddr", false}, {"port", "devTcpTxPort", true},
    {"protocol_ver", "devProtocolVer", false}};

} // namespace

const hostWrapper::nativeRow hostWrapper::nativeTable[] = {
    {"get_view_port", &hostWrapper::getViewPort},
    {"set_network_info", &hostWrapper::setNetworkInfo},
    {"get_network_device_info", &hostWrapper::getNetworkDeviceInfo},
    {"set_identify", &hostWrapper::setIdentify},
    {"set_clock", &hostWrapper::setClock},
    {"set_dst", &hostWrapper::setDst},
    {"firmupdate", &hostWrapper::firmUpdate},
    {"set_ip_setting", &hostWrapper::setIpSetting},
    {"cpt_lib_store", &hostWrapper::cptLibStore},
    {"cpt_lib_recall", &hostWrapper::cptLibRecall},
    {"append_device", &hostWrapper::appendDevice},
    {"remove_device", &hostWrapper::removeDevice},
    {"get_alert_log", &hostWrapper::getAlertLog},
    {"regist_gpiin_voltage", &hostWrapper::registGpiInVoltage},
    {"unregist_gpiin_voltage", &hostWrapper::unregistGpiInVoltage},
    {"set_security", &hostWrapper::setSecurity},
};

// Nothing of "value" is written anywhere: it may carry the security password.
bool hostWrapper::execNative(hostMessage message)
{
    const auto text = message.constFind(QStringLiteral("value"));
    if (text == message.cend())
        return false;
    const nativeValue value = keyValueTextToStringMap(text.value());
    const QString command = value.value(commandKey);
    for (const nativeRow &row : nativeTable) {
        if (command == QLatin1String(row.command))
            return (this->*row.run)(message, value);
    }
    return true;
}

bool hostWrapper::answerNative(nativeValue value, bool accepted)
{
    value.insert(commandKey, value.value(commandKey) + QStringLiteral("_reply"));
    return sendNativeReply(stringMapToKeyValueText(value), accepted) && accepted;
}

bool hostWrapper::answerRefused(notifyHandler reply, QVariantMap request)
{
    request.insert(QStringLiteral("result"), code(resultCode::failed));
    (this->*reply)(request);
    return false;
}

// Running, aborted and unknown results stay unanswered; so does a "result"
// that is no number, rather than being taken for success.
bool hostWrapper::reportAnswer(const QVariantMap &report, bool &ok)
{
    quint32 result = code(resultCode::ok);
    if (report.contains(QStringLiteral("result")) && !getMapUInt(result, report, "result"))
        return false;
    if (result != code(resultCode::ok) && result != code(resultCode::failed))
        return false;
    ok = result == code(resultCode::ok);
    return true;
}

bool hostWrapper::toHubOrRefuse(
    hubCall call, const QString &cmd, QVariantMap request, notifyHandler reply)
{
    QVariantMap sent = request;
    if ((this->*call)(cmd, sent))
        return true;
    return answerRefused(reply, request);
}

QString hostWrapper::reportText(const QVariantMap &report, const QString &key)
{
    return report.value(key).toString();
}

// The host link never lives without its page server.
bool hostWrapper::getViewPort(hostMessage, nativeValue value)
{
    value.insert(QStringLiteral("port"), QString::number(m_view->serverPort()));
    return answerNative(value, true);
}

// All six addresses set them; any of them empty makes the hub forget them.
bool hostWrapper::setNetworkInfo(hostMessage, nativeValue value)
{
    QVariantMap request;
    bool complete = true;
    for (const networkKey &key : networkKeys) {
        const QString text = value.value(QLatin1String(key.editor));
        complete = complete && !text.isEmpty();
        quint32 number = 0; // a text that is no number sends 0
        if (key.number)
            readDecimalNumber(text, number);
        request.insert(QLatin1String(key.hub), key.number ? QVariant(number) : QVariant(text));
    }
    if (!complete) {
        return toHubOrRefuse(&hostWrapper::remove, netInfo, {}, &hostWrapper::replySetNetworkInfo);
    }
    return toHubOrRefuse(&hostWrapper::set, netInfo, request, &hostWrapper::replySetNetworkInfo);
}

bool hostWrapper::replySetNetworkInfo(QVariantMap report)
{
    bool ok = false;
    if (!reportAnswer(report, ok))
        return true;
    nativeValue value{{commandKey, QStringLiteral("set_network_info_reply")}};
    for (const networkKey &key : networkKeys)
        value.insert(QLatin1String(key.editor), reportText(report, QLatin1String(key.hub)));
    return sendNativeReply(stringMapToKeyValueText(value), ok);
}
