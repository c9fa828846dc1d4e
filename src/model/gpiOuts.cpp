/*
 * Implements the GPI outputs. Each gpiOut checks a request against the shared code table, always
 * with "gpiTerminal", and code 1 also keeps "alertType" if it is present. gpiOuts creates its
 * channels at code 0 with terminal 0. A load passes every usable element through the same checked
 * set path that a page's list set uses.
 */
#include "gpiOuts.h"

#include "logging.h"
#include "typedKeys.h"
#include "xmlHelpers.h"

namespace {

// The keys each code requires besides "chNo", "gpiAssign" and
// "gpiTerminal"; code 1's "alertType" is optional.
const QList<typedKeys> &keysByCode()
{
    static const typedKeys following = gpiParameterAddress()
        + typedKeys{{"gpiThreashold", keyType::f32}, {"gpiDirection", keyType::u16}};
    // The list index is the code. Codes 0 and 1 need no further keys, codes 2 and 3 need the
    // address plus threshold and direction, and code 4 needs the address alone.
    static const QList<typedKeys> table{{}, {}, following, following, gpiParameterAddress()};
    return table;
}
constexpr quint32 codeAlert = 1;
// Page terminal texts "0" to "3" stand for these codes.
constexpr quint32 terminalCodes = 4;

} // namespace

gpiOut::gpiOut(const QVariantMap &settings, basedItem *owner)
    : gpiChannel(QStringLiteral("gpiOut"), terminalCodes, owner)
{
    construct(settings);
    if (!isValid())
        qCDebug(lcModel).noquote() << "gpiOut::gpiOut() create gpiOut info error";
}

bool gpiOut::check(const QVariantMap &request, QVariantMap &next) const
{
    if (!takeByCode(next, request, {{"gpiTerminal", keyType::u16}}, keysByCode()))
        return false;
    if (next.value(QStringLiteral("gpiAssign")).toUInt() == codeAlert)
        takeTypedKeys(next, request, {{"alertType", keyType::u16}});
    return true;
}

gpiOuts::gpiOuts(deviceDescriptor *descriptor, const QString &, const QString &, basedItem *owner)
    : gpiCollection(descriptor,
        {"cmd_GpiOutInfo", "cmd_GpiOutConfigData", "gpiOuts", "gpiOut", "outputs"}, owner)
{
    createDefaults();
}

gpiChannel *gpiOuts::makeChannel(quint32 number)
{
    // Code 0 needs no keys beyond "gpiTerminal", so these defaults pass check.
    return new gpiOut({{QStringLiteral("chNo"), number}, {QStringLiteral("gpiAssign"), 0u},
                          {QStringLiteral("gpiTerminal"), 0u}},
        this);
}

void gpiOuts::applyElements(const QList<QDomElement> &elements)
{
    QList<QVariantMap> requests;
    for (const QDomElement &element : elements) {
        QVariantMap request;
        getElementAttributesAsVariants(element, request);
        requests.append(request);
    }
    // Each element's attribute texts become one request, and setAll receives them under the info
    // command, the same path setList uses.
    setAll(QLatin1String(tags().infoCmd), requests);
}
