// The editor's component-library, external-unit and GPI-voltage
// sub-commands: answered at once with the hub's result, the voltages also by
// a notification for every successful poll.

#include "hostWrapper.h"

#include "keyValueText.h"
#include "mapGetters.h"

#include <initializer_list>

namespace {

const QString commandKey = QStringLiteral("command");
const QString gpiVoltage = QStringLiteral("cmd_GeneralGpiInVoltage");

// One hub key and the editor key whose text it carries.
struct keyFrom
{
    const char *hub;
    const char *editor;
};

// The polled request of one input is found under this key; "1" and "01" are
// two keys, as the editor named them.
QString pollingKey(const QString &no)
{
    return gpiVoltage + QLatin1Char('/') + no;
}

} // namespace

struct hostWrapper::immediateCall
{
    bool (hostWrapper::*request)(const QString &, QVariantMap &);
    const char *command;
    std::initializer_list<keyFrom> keys; // every editor key named is required
    bool unitFolder = false; // "extFileFolder" from the "extFileDir" of "native"
};

// The editor's keys go back as they came, whatever the hub made of them.
bool hostWrapper::answerImmediate(const immediateCall &call, const nativeValue &value)
{
    QVariantMap request;
    for (const keyFrom &key : call.keys) {
        const auto text = value.constFind(QLatin1String(key.editor));
        if (text == value.cend())
            return false;
        request.insert(QLatin1String(key.hub), text.value());
    }
    if (call.unitFolder) {
        const nativeValue native = keyValueTextToStringMap(value.value(QStringLiteral("native")));
        request.insert(QStringLiteral("extFileFolder"), native.value(QStringLiteral("extFileDir")));
    }
    const bool accepted = (this->*call.request)(QLatin1String(call.command), request);
    return answerNative(value, accepted);
}

bool hostWrapper::cptLibStore(hostMessage, nativeValue value)
{
    return answerImmediate(
        {&hostWrapper::set, "cmd_CLibStore",
            {{"cptLibAddr", "address"}, {"cptLibPath", "path"}, {"cptLibMask", "mask"}}},
        value);
}

// The mask belongs to storing only; a recall never passes one on.
bool hostWrapper::cptLibRecall(hostMessage, nativeValue value)
{
    return answerImmediate(
        {&hostWrapper::set, "cmd_CLibRecall", {{"cptLibAddr", "address"}, {"cptLibPath", "path"}}},
        value);
}

// The unit's descriptor lies in the folder named by "extFileDir" of the
// "native" text; the hub judges the folder and the names.
bool hostWrapper::appendDevice(hostMessage, nativeValue value)
{
    return answerImmediate({&hostWrapper::add, "cmd_IODev",
                               {{"ioDevVenue", "no"}, {"ioDevDevice", "id"}, {"ioDevModel", "type"},
                                   {"ioDevAddr", "address"}},
                               true},
        value);
}

bool hostWrapper::removeDevice(hostMessage, nativeValue value)
{
    return answerImmediate(
        {&hostWrapper::remove, "cmd_IODev",
            {{"ioDevVenue", "no"}, {"ioDevDevice", "id"}, {"ioDevModel", "type"}}},
        value);
}

// "no" is passed as the editor wrote it: one that is no number is polled
// all the same, and the device link fails each of its reads.
bool hostWrapper::registGpiInVoltage(hostMessage, nativeValue value)
{
    const auto no = value.constFind(QStringLiteral("no"));
    if (no == value.cend())
        return false;
    const bool added = m_getter.addRequest(
        pollingKey(no.value()), {gpiVoltage, {{QStringLiteral("chNo"), no.value()}}});
    return answerNative(value, added);
}

bool hostWrapper::unregistGpiInVoltage(hostMessage, nativeValue value)
{
    const auto no = value.constFind(QStringLiteral("no"));
    if (no == value.cend())
        return false;
    return answerNative(value, m_getter.removeRequest(pollingKey(no.value())));
}

// Every successful poll is told, the voltage changed or not; a failed one
// is not. A report without "result" is a successful one. Either ends the
// input's read in flight.
bool hostWrapper::notifyGpiInVoltage(QVariantMap report)
{
    m_getter.answered(pollingKey(reportText(report, QStringLiteral("chNo"))));
    quint32 result = 0;
    if (report.contains(QStringLiteral("result")) && !getMapUInt(result, report, "result"))
        return true;
    if (result != 0)
        return true;
    return sendNativeNotify(
        stringMapToKeyValueText({{commandKey, QStringLiteral("gpiin_voltage_changed")},
            {QStringLiteral("no"), reportText(report, QStringLiteral("chNo"))},
            {QStringLiteral("value"), reportText(report, QStringLiteral("voltage"))}}));
}
