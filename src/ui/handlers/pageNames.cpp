// The page's names of assignments, channels and sends, and parameter
// addresses, as the model keeps them.

#include "pageValues.h"

#include "mapGetters.h"
#include "parameterCodes.h"
#include "stringHelpers.h"

#include <QStringList>

#include <array>

namespace {

// One row pairs a page type name with its key prefix. Several names share a prefix ("send",
// "priority"), so looking a name up by prefix returns the first such row.
struct assignment
{
    const char *name;
    const char *prefix;
};

// Both send names map to "send"; keyToName returns before any lookup of that prefix, and the send
// forms pick the name from the x position instead.
const std::array<assignment, 8> switchTable = {{
    {"Input Ch ON", "input"},
    {"Fx RTN ON", "fxRtn"},
    {"ZONE Out ON", "zone"},
    {"Output Ch ON", "output"},
    {"Input Ch Mute Group", "inputMute"},
    {"ZONE Out Mute Group", "zoneMute"},
    {"Input Ch Send ON", "send"},
    {"Fx RTN Send ON", "send"},
}};

const std::array<assignment, 10> levelTable = {{
    {"Input Ch Level", "input"},
    {"Fx RTN Level", "fxRtn"},
    {"ZONE Out Level", "zone"},
    {"1st Priority Mix Level", "priority"},
    {"2nd Priority Mix Level", "priority"},
    {"Output Ch Level", "output"},
    {"Input Ch DCA Group", "inputDca"},
    {"ZONE Out DCA Group", "zoneDca"},
    {"Input Ch Send Level", "send"},
    {"Fx RTN Send Level", "send"},
}};

// A key is matched against the prefixes in this order, so the longer ones
// ("inputMute") win over the ones they start with ("input").
const QStringList switchPrefixes{
    "inputMute", "zoneMute", "input", "fxRtn", "zone", "output", "send"};
// "inputDca" and "zoneDca" come before "input" and "zone" for the same reason as the switch
// prefixes.
const QStringList levelPrefixes{
    "inputDca", "zoneDca", "input", "fxRtn", "zone", "priority", "output", "send"};

const QString sendPrefix = QStringLiteral("send");
const QString secondMix = QStringLiteral("2nd Priority Mix Level");
constexpr unsigned mixChannels = 8; // per priority mix
constexpr unsigned firstReturnX = 22; // the x position of effect return 0

// Builds prefix + marker + number. For example, "2nd Priority Mix Level" with channel "3" gives
// "priority" + "Level" + "11", which is "priorityLevel11". An unknown name with "3" gives "Level3"
// and returns false.
template <size_t N>
bool nameToKey(const std::array<assignment, N> &table, const char *marker, const QString &name,
    const QString &channel, QString &key)
{
    QString prefix;
    bool known = false;
    for (const assignment &row : table) {
        if (name == QLatin1String(row.name)) {
            prefix = QLatin1String(row.prefix);
            known = true;
            break;
        }
    }
    QString number = channel;
    if (name == secondMix)
        number = QString::number(channel.toUInt(nullptr, 10) + mixChannels);
    key = prefix + QLatin1String(marker) + number;
    return known;
}

// The first prefix the key holds, "" when none.
QString prefixOf(const QString &key, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        // The test is contains, not startsWith, so a prefix may sit anywhere in the key, and the
        // list order alone decides which prefix wins.
        if (key.contains(prefix))
            return prefix;
    }
    return QString();
}

template <size_t N>
QString nameOfPrefix(const std::array<assignment, N> &table, const QString &prefix)
{
    for (const assignment &row : table) {
        if (prefix == QLatin1String(row.prefix))
            return QLatin1String(row.name);
    }
    return QString();
}

template <size_t N>
bool keyToName(const std::array<assignment, N> &table, const QStringList &prefixes,
    const QString &marker, const QString &key, QString &name, QString &channel)
{
    if (!key.contains(marker))
        return false;
    QString rest = key;
    // Every occurrence of the marker is removed. For example, "priorityLevel11" becomes
    // "priority11", then "11", which priorityMixName turns into the second mix, channel "3".
    rest.remove(marker);
    const QString prefix = prefixOf(key, prefixes);
    if (prefix.isEmpty())
        return false;
    rest.remove(prefix);
    if (prefix == sendPrefix) {
        channel = rest; // the send number; its type lies in the address
        return true;
    }
    if (prefix == QLatin1String("priority"))
        return pageValues::priorityMixName(rest, name, channel);
    // The first row with this prefix names the type, for example "input" gives "Input Ch ON" or
    // "Input Ch Level".
    name = nameOfPrefix(table, prefix);
    channel = rest;
    return true;
}

bool keyToSendName(const QString &key, const QVariantMap &prm, const QString &marker,
    const char *inputName, const char *returnName, QString &name, QString &channel, QString &sendNo)
{
    int kind = 0;
    // Runs before any check, so the sending channel is written even when the key is rejected.
    pageValues::xPosToSendChannel(prm, kind, channel);
    if (!key.contains(marker))
        return false;
    QString rest = key;
    rest.remove(marker);
    name = QLatin1String(kind == 1 ? returnName : inputName);
    if (!rest.contains(sendPrefix))
        return false;
    // For example, the key "sendOn4" with the marker "On" leaves "send4", and sendNo becomes "4".
    sendNo = rest.remove(sendPrefix);
    return true;
}

const char *const addressKeys[] = {"mem", "cpt", "elm", "xPos", "yPos", "prmNo", "index"};
// Must equal the number of names in addressKeys, because the loop indexes that array by this
// count.
constexpr int addressFields = 7;

bool addressKeysOf(const QString &address, QVariantMap &prm)
{
    // Empty fields are kept, so "1//3/4/5/6/7" still has seven fields and sets "elm" to the empty
    // text.
    const QStringList fields = address.split(QLatin1Char('/'));
    if (fields.size() != addressFields)
        return false;
    for (int i = 0; i < addressFields; ++i)
        prm.insert(QLatin1String(addressKeys[i]), fields.at(i));
    return true;
}

} // namespace

bool pageValues::switchNameToKey(const QString &name, const QString &channel, QString &key)
{
    return nameToKey(switchTable, "On", name, channel, key);
}

bool pageValues::levelNameToKey(const QString &name, const QString &channel, QString &key)
{
    return nameToKey(levelTable, "Level", name, channel, key);
}

bool pageValues::keyToSwitchName(const QString &key, QString &name, QString &channel)
{
    return keyToName(switchTable, switchPrefixes, QStringLiteral("On"), key, name, channel);
}

bool pageValues::keyToLevelName(const QString &key, QString &name, QString &channel)
{
    return keyToName(levelTable, levelPrefixes, QStringLiteral("Level"), key, name, channel);
}

bool pageValues::keyToSendSwitchName(
    const QString &key, const QVariantMap &prm, QString &name, QString &channel, QString &sendNo)
{
    return keyToSendName(key, prm, QStringLiteral("On"), "Input Ch Send ON", "Fx RTN Send ON", name,
        channel, sendNo);
}

bool pageValues::keyToSendLevelName(
    const QString &key, const QVariantMap &prm, QString &name, QString &channel, QString &sendNo)
{
    return keyToSendName(key, prm, QStringLiteral("Level"), "Input Ch Send Level",
        "Fx RTN Send Level", name, channel, sendNo);
}

bool pageValues::priorityMixName(const QString &channel, QString &name, QString &mixChannel)
{
    quint32 n = 0;
    // Channels from 16 up are rejected. For example, "15" gives the second mix with channel "7".
    if (!readDecimalNumber(channel, n) || n >= 2 * mixChannels)
        return false;
    if (n < mixChannels) {
        name = QStringLiteral("1st Priority Mix Level");
        // The first mix keeps the channel text exactly as given.
        mixChannel = channel;
    } else {
        name = secondMix;
        mixChannel = QString::number(n - mixChannels);
    }
    return true;
}

void pageValues::xPosToSendChannel(const QVariantMap &prm, int &kind, QString &channel)
{
    quint32 x = 0;
    getMapUInt(x, prm, "xPos");
    // x starts at 0, so a missing "xPos" means input channel 0. x 27 gives kind 1 and channel (27
    // - 22) / 2 = 2, since the odd remainder is dropped.
    kind = x >= firstReturnX ? 1 : 0;
    channel = QString::number(kind == 1 ? (x - firstReturnX) / 2 : x);
}

bool pageValues::fillPrmAddress(int kind, const QString &channel, QVariantMap &uiPrm)
{
    quint32 n = 0;
    if (!readDecimalNumber(channel, n))
        return false;
    // For example, kind 1 with channel "3" gives x = 2 × 3 + 22 = 28, and kind 0 keeps x = 3.
    const quint64 x = kind == 1 ? 2 * n + firstReturnX : n;
    QString address = uiPrm.value(QStringLiteral("address")).toString();
    // Every "Prm1" is replaced. A missing address becomes the empty text, which is stored back as
    // it is.
    address.replace(QLatin1String("Prm1"), QString::number(x));
    uiPrm.insert(QStringLiteral("address"), address);
    return true;
}

bool pageValues::addressToPrm(const QVariantMap &uiPrm, QVariantMap &prm)
{
    return addressKeysOf(uiPrm.value(QStringLiteral("address")).toString(), prm);
}

bool pageValues::addressToPrmQuery(const QString &address, QVariantMap &prm)
{
    if (!addressKeysOf(address, prm))
        return false;
    prm.insert(QStringLiteral("flags"), prmRead::valueAndType); // the model's own value
    return true;
}
