#include "gpiOuts.h"

#include "logging.h"
#include "typedKeys.h"
#include "xmlHelpers.h"

namespace {

const typedKeys address{{"devUID", keyType::text}, {"mem", keyType::u32}, {"cpt", keyType::u32},
    {"elm", keyType::u16}, {"xPos", keyType::u16}, {"yPos", keyType::u16},
    {"prmNo", keyType::u16}, {"index", keyType::u32}};

// The keys each code requires besides "chNo", "gpiAssign" and
// "gpiTerminal"; code 1's "alertType" is optional.
const QList<typedKeys> &keysByCode()
{
    static const QList<typedKeys> table{
        {},
        {},
        address + typedKeys{{"gpiThreashold", keyType::f32}, {"gpiDirection", keyType::u16}},
        address + typedKeys{{"gpiThreashold", keyType::f32}, {"gpiDirection", keyType::u16}},
        address,
    };
    return table;
}
constexpr quint32 codeAlert = 1;

} // namespace

gpiOut::gpiOut(const QVariantMap &settings, basedItem *owner)
    : gpiChannel(QStringLiteral("gpiOut"), owner)
{
    construct(settings);
    if (!isValid())
        qCDebug(lcModel).noquote() << "gpiOut::gpiOut() create gpiOut info error";
}

bool gpiOut::check(const QVariantMap &request, QVariantMap &next) const
{
    next.clear();
    if (!takeTypedKeys(next, request,
            {{"chNo", keyType::u32}, {"gpiAssign", keyType::u32}, {"gpiTerminal", keyType::u16}}))
        return false;
    const quint32 code = next.value(QStringLiteral("gpiAssign")).toUInt();
    if (code == codeAlert)
        takeTypedKeys(next, request, {{"alertType", keyType::u16}});
    return code < quint32(keysByCode().size()) && takeTypedKeys(next, request, keysByCode().at(code));
}

gpiOuts::gpiOuts(
    deviceDescriptor *descriptor, const QString &, const QString &, basedItem *owner)
    : gpiCollection(descriptor,
        {"cmd_GpiOutInfo", "cmd_GpiOutConfigData", "gpiOuts", "gpiOut", "outputs"}, owner)
{
    createDefaults();
}

gpiChannel *gpiOuts::makeChannel(quint32 number)
{
    return new gpiOut({{QStringLiteral("chNo"), number}, {QStringLiteral("gpiAssign"), 0u},
                          {QStringLiteral("gpiTerminal"), 0u}},
        this);
}

QList<QVariantMap> gpiOuts::requestsOf(const QDomElement &root) const
{
    QList<QVariantMap> requests;
    const QDomNodeList elements = root.elementsByTagName(QLatin1String(tags().channelTag));
    for (int i = 0; i < elements.size(); ++i) {
        QVariantMap request;
        getElementAttributesAsVariants(elements.item(i).toElement(), request);
        requests.append(request);
    }
    return requests;
}

bool gpiOuts::checkElements(const QDomElement &root) const
{
    for (const QVariantMap &request : requestsOf(root)) {
        const gpiChannel *channel = channelOf(request);
        QVariantMap next;
        if (!channel || !channel->check(request, next))
            return false;
    }
    return true;
}

void gpiOuts::applyElements(const QDomElement &root)
{
    QList<QVariantMap> requests = requestsOf(root);
    setAll(QLatin1String(tags().infoCmd), requests);
}
