// The editor's writes of view items: the request, the conversion by its set
// type, and the parameter writes the host link sends to the memory.

#include "Abstractor.h"

#include "abstractionTypes.h"
#include "mapGetters.h"
#include "parameterCodes.h"
#include "valueCurves.h"

namespace {

constexpr quint32 frequencyTextFlag = 0x200000;
constexpr int defaultFromMemory = 1;

enum setType : qint16 {
    setByValue = 0,
    setByText = 1,
    setByStep = 2,
    setToDefault = 3,
};

int itemInt(const QVariantMap &item, const char *key)
{
    qint32 value = 0;
    getMapInt(value, item, key);
    return value;
}

} // namespace

bool Abstractor::setPrm(QList<QVariantMap> &writes, const QString &id, const attributeMap &request)
{
    QVariantMap item;
    if (!viewItemToPrm(item, id, true))
        return false;
    qint16 type = 0;
    QString valueText;
    // A curve is drawn from its parameters; no write goes through it.
    if (isGraphLine(abstractionType(itemInt(item, "abstType")))
        || !readSetRequest(type, valueText, request))
        return false;
    QList<QVariantMap> values;
    QList<QVariantMap> addresses;
    bool converted = false;
    switch (type) {
    case setByValue:
        converted = fromEditorValue(values, addresses, valueText, item);
        break;
    case setByText:
        converted = setFromText(values, addresses, valueText, item);
        break;
    case setByStep:
        converted = stepEditorValue(values, addresses, valueText, item);
        break;
    case setToDefault:
        converted = setDefault(values, addresses, item);
        break;
    default:
        return false;
    }
    return converted && addRelatedPrms(values, addresses, item)
        && makePrmWrites(writes, values, addresses);
}

// A set type that is no number, or too long for 32 bits, is refused.
bool Abstractor::readSetRequest(qint16 &setType, QString &valueText, const attributeMap &request)
{
    int type = 0;
    const auto typeText = request.constFind(QStringLiteral("setPrmType"));
    if (typeText != request.cend()) {
        bool number = false;
        type = typeText->toInt(&number);
        if (!number)
            return false;
    }
    setType = qint16(type);
    const auto value = request.constFind(QStringLiteral("value"));
    if (value == request.cend()) {
        valueText.clear();
        return setType == setToDefault;
    }
    valueText = value.value();
    return true;
}

// Frequency, bandwidth and delay texts each convert the same text; where an
// item is of more than one kind the last conversion decides.
bool Abstractor::setFromText(QList<QVariantMap> &values, QList<QVariantMap> &addresses,
    const QString &valueText, const QVariantMap &item)
{
    QVariantMap address = item;
    QString text;
    fromDisplayText(
        text, valueText, itemInt(item, "capitalLetter") != 0, itemInt(item, "smallLetter") != 0);
    quint32 flags = 0;
    getMapUInt(flags, item, "flags");
    const abstractionType abstType = abstractionType(itemInt(item, "abstType"));

    bool converted = false;
    float number = 0;
    if (flags & frequencyTextFlag) {
        if (!frequencyTextToHz(number, address, text))
            return false;
        converted = true;
    }
    if (abstType == abstractionType::peqBandwidth) {
        if (!bandwidthTextToQIndex(number, address, text))
            return false;
        converted = true;
    }
    if (abstType == abstractionType::delay || abstType == abstractionType::subDelayTime) {
        if (!delayTextToMicroseconds(number, address, text))
            return false;
        converted = true;
    }

    if (converted) {
        values.append({{QStringLiteral("value"), QVariant(number)}});
    } else {
        address.insert(QStringLiteral("type"), int(prmType::text));
        values.append({{QStringLiteral("value"), text}});
    }
    addresses.append(address);
    return true;
}

// A reply without "def" is a read the memory refused; writing nothing is
// better than writing an empty value in its place.
bool Abstractor::setDefault(
    QList<QVariantMap> &values, QList<QVariantMap> &addresses, const QVariantMap &item)
{
    if (itemInt(item, "defaultValSetType") != defaultFromMemory)
        return false;
    const QVariantMap reply = readPrm(item, prmRead::defaultValue);
    const QVariant def = reply.value(QStringLiteral("def"));
    if (!def.isValid())
        return false;
    values.append({{QStringLiteral("value"), def}});
    addresses.append(item);
    return true;
}

bool Abstractor::makePrmWrites(QList<QVariantMap> &writes, const QList<QVariantMap> &values,
    const QList<QVariantMap> &addresses)
{
    if (values.size() != addresses.size())
        return false;
    for (int i = 0; i < values.size(); ++i) {
        QVariantMap write;
        for (const char *key : {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index", "type"}) {
            const QString name = QString::fromLatin1(key);
            write.insert(name, addresses.at(i).value(name).toInt());
        }
        write.insert(QStringLiteral("val"), values.at(i).value(QStringLiteral("value")));
        writes.append(write);
    }
    return true;
}

// A memory that does not answer leaves the limits unknown, and an item whose
// range is unknown is not written.
bool Abstractor::readPrmLimits(float &max, float &min, int &flags, const QVariantMap &item)
{
    const QVariantMap reply = readPrm(item, prmRead::limits);
    float newMax = 0;
    float newMin = 0;
    quint32 newFlags = 0;
    if (!getMapFloat(newMax, reply, "max") || !getMapFloat(newMin, reply, "min")
        || !getMapUInt(newFlags, reply, "flags"))
        return false;
    max = newMax;
    min = newMin;
    flags = int(newFlags);
    return true;
}

bool Abstractor::fromDisplayText(
    QString &out, const QString &in, bool capitalLetter, bool smallLetter)
{
    out = in;
    if (capitalLetter)
        out = out.toUpper();
    else if (smallLetter)
        out = out.toLower();
    out.replace(QChar(0x221E), QStringLiteral("INFINITY"));
    return true;
}
