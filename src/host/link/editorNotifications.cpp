// The hub's notifications as the editor hears of them: changed view items of
// the components it registered, and native events of the device, its units,
// alerts, panels and project loads.

#include "hostWrapper.h"

#include "Abstractor.h"
#include "keyValueText.h"
#include "mapGetters.h"

#include <initializer_list>

namespace {

using eventKeys = QMap<QString, QString>;

// A key of an event and the notification key whose text it carries.
struct keyFrom
{
    const char *event;
    const char *map;
};

// Every native event's text: its name as "command" beside its keys, each
// key's text taken from the map as it is; false, with nothing written, when
// the map lacks one of them. Values holding "=" or "," travel wrapped.
bool eventText(QString &out, const char *event, const QVariantMap &map,
    std::initializer_list<keyFrom> keys, eventKeys more = {})
{
    for (const keyFrom &key : keys) {
        const auto value = map.constFind(QLatin1String(key.map));
        if (value == map.cend())
            return false;
        more.insert(QLatin1String(key.event), value->toString());
    }
    more.insert(QStringLiteral("command"), QLatin1String(event));
    out = stringMapToKeyValueText(more);
    return true;
}

// A unit that has no venue is nobody's to show.
bool unitEventText(QString &out, const char *event, const QVariantMap &map)
{
    return !map.value(QStringLiteral("ioDevVenue")).toString().isEmpty()
        && eventText(out, event, map,
            {{"no", "ioDevVenue"}, {"id", "ioDevDevice"}, {"type", "ioDevModel"},
                {"address", "ioDevAddr"}});
}

// The text of the component's "mem/cpt" when the map names a whole unit
// channel; false otherwise.
bool ioChannelAddress(QString &out, const QVariantMap &map)
{
    for (const char *key : {"ioDevVenue", "ioDevDevice", "ioDevModel"}) {
        if (!map.contains(QLatin1String(key)))
            return false;
    }
    return getMapString(out, map, "ioDevAddr");
}

const char *const parameterAddressKeys[]
    = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index", "type"};

} // namespace

// Only the components the editor registered answer, each parameter with its
// own item and the graph items it refreshes.
bool hostWrapper::notifyPrmChanged(QVariantMap map)
{
    for (const char *key : parameterAddressKeys) {
        if (!map.contains(QLatin1String(key)))
            return false;
    }
    QStringList ids;
    QList<attributeMap> values;
    if (!m_abstractor || !m_abstractor->prmChanged(ids, values, map, true, true))
        return false;
    for (int i = 0; i < ids.size(); ++i) {
        if (!sendHostMessage(itemMessage(QStringLiteral("prm_changed"), ids.at(i), values.at(i))))
            return false;
    }
    return true;
}

bool hostWrapper::notifyNameChanged(QVariantMap map)
{
    QString text;
    return eventText(text, "name_changed", map, {{"label", "devLabel"}}) && sendNativeNotify(text);
}

bool hostWrapper::notifyDeviceAppended(QVariantMap map)
{
    QString text;
    return unitEventText(text, "device_appended", map) && sendNativeNotify(text);
}

bool hostWrapper::notifyDeviceDeleted(QVariantMap map)
{
    QString text;
    return unitEventText(text, "device_deleted", map) && sendNativeNotify(text);
}

bool hostWrapper::learnIoChannel(QVariantMap map)
{
    QString address;
    return ioChannelAddress(address, map) && m_abstractor
        && m_abstractor->learnComponentName(address);
}

bool hostWrapper::forgetIoChannel(QVariantMap map)
{
    QString address;
    return ioChannelAddress(address, map) && m_abstractor
        && m_abstractor->forgetComponentName(address);
}

// The device's levels arrive as 0 to 3 already; any other is not shown. An
// alert that is still enabled is state 0.
bool hostWrapper::notifyAlert(QVariantMap map)
{
    quint32 type = 0;
    bool enabled = false;
    if (!getMapUInt(type, map, "alertType") || type > 3 || !getMapBool(enabled, map, "enabled"))
        return false;
    QString text;
    return eventText(text, "alert", map,
               {{"id", "alertUniqueId"}, {"no", "no"}, {"message", "alertMsg"},
                   {"str", "alertMeasures"}, {"datetime", "alertDateTime"}, {"num", "alertCount"}},
               {{QStringLiteral("type"), QString::number(type)},
                   {QStringLiteral("state"), enabled ? QStringLiteral("0") : QStringLiteral("1")}})
        && sendNativeNotify(text);
}

bool hostWrapper::notifyPnlConfigChanged(QVariantMap map)
{
    QString text;
    return eventText(text, "pnl_config_changed", map, {{"value", "pnlConfig"}})
        && sendNativeNotify(text);
}

bool hostWrapper::notifyExPrmStarted(QVariantMap map)
{
    QString text;
    return eventText(text, "exprm_started", map, {}) && sendNativeNotify(text);
}

bool hostWrapper::notifyExPrmEnded(QVariantMap map)
{
    QString text;
    return eventText(text, "exprm_ended", map, {}) && sendNativeNotify(text);
}
