#include "gpiIns.h"

#include "deviceChildren.h"
#include "logging.h"
#include "mapGetters.h"
#include "typedKeys.h"
#include "xmlHelpers.h"

#include <algorithm>

namespace {

const QString songOwner = QStringLiteral("gpiInMp3Keys");
const QString keySong = QStringLiteral("cptPstId");
const QString keyCode = QStringLiteral("gpiAssign");
constexpr quint32 codeLevel = 2;
constexpr quint32 codeSong = 4;
// Page terminal texts "0" to "5" stand for these codes.
constexpr quint32 terminalCodes = 6;

const typedKeys &inputAddress()
{
    static const typedKeys address
        = gpiParameterAddress() + typedKeys{{"gpiTerminal", keyType::u16}};
    return address;
}

const typedKeys &levelLimits()
{
    static const typedKeys limits{{"upperLimit", keyType::f32}, {"lowerLimit", keyType::f32}};
    return limits;
}

// The keys each code keeps besides "chNo" and "gpiAssign"; the song's own
// number is added when it is stored.
const QList<typedKeys> &keysByCode()
{
    static const QList<typedKeys> table{
        {},
        inputAddress(),
        levelLimits() + inputAddress(),
        {{"scnNo", keyType::u32}, {"gpiTerminal", keyType::u16}},
        {{"devUID", keyType::any}, {"mem", keyType::any}, {"cpt", keyType::any},
            {"gpiTerminal", keyType::any}},
        typedKeys{{"val", keyType::f32}} + inputAddress(),
        {{"gpiTerminal", keyType::u16}},
    };
    return table;
}

// The library's number of the channel's song; empty when the settings name
// none that the library could hold.
QString songOf(const QVariantMap &settings)
{
    const QString text = settings.value(keySong).toString();
    bool ok = false;
    const quint32 number = text.toUInt(&ok);
    return ok && number >= 1 && number <= 65535 ? text : QString();
}

} // namespace

gpiIn::gpiIn(const QVariantMap &settings, devicePlayerLibrary *player, basedItem *owner)
    : gpiChannel(QStringLiteral("gpiIn"), terminalCodes, owner)
    , m_player(player)
{
    construct(settings);
    if (!isValid())
        qCDebug(lcModel).noquote() << "gpiIn::gpiIn() create gpiIn info error";
}

bool gpiIn::check(const QVariantMap &request, QVariantMap &next) const
{
    return takeByCode(next, request, {}, keysByCode());
}

// A level without its whole parameter address controls nothing, so a row of
// one is taken as it stands, bare or with both limits; only limits that are
// no numbers, or one without the other, leave it out.
bool gpiIn::rowFits(const QVariantMap &row) const
{
    if (gpiChannel::rowFits(row))
        return true;
    quint32 code = 0;
    QVariantMap taken;
    if (!getMapUInt(code, row, "gpiAssign") || code != codeLevel
        || takeTypedKeys(taken, row, inputAddress()))
        return false;
    const bool bare = std::none_of(levelLimits().cbegin(), levelLimits().cend(),
        [&](const typedKey &limit) { return row.contains(QLatin1String(limit.name)); });
    return bare || takeTypedKeys(taken, row, levelLimits());
}

bool gpiIn::apply(const QVariantMap &request)
{
    QVariantMap next;
    if (!check(request, next))
        return false;
    if (next.value(keyCode).toUInt() == codeSong) {
        QString number;
        if (!m_player || !m_player->storeItem(number, songOwner, request))
            return false;
        next.insert(keySong, number);
    }
    dropSong();
    m_settings = next;
    return true;
}

void gpiIn::dropSong()
{
    const QString number = songOf(m_settings);
    if (!number.isEmpty() && m_player)
        m_player->deleteItem(songOwner, number);
}

bool gpiIn::get(const QString &cmd, QVariantMap &map)
{
    gpiChannel::get(cmd, map);
    quint32 code = 0;
    if (!getMapUInt(code, map, "gpiAssign") || code != codeSong)
        return true;
    return m_player && m_player->recallItem(map, map.value(keySong).toString());
}

bool gpiIn::loadProject(const QString &, const QDomElement &element)
{
    getElementAttributesAsVariants(element, m_settings);
    return true;
}

gpiIns::gpiIns(deviceDescriptor *descriptor, const QString &, const QString &,
    devicePlayerLibrary *player, basedItem *owner)
    : gpiCollection(
        descriptor, {"cmd_GpiInInfo", "cmd_GpiInConfigData", "gpiIns", "gpiIn", "inputs"}, owner)
    , m_player(player)
{
    createDefaults();
}

gpiChannel *gpiIns::makeChannel(quint32 number)
{
    return new gpiIn(
        {{QStringLiteral("chNo"), number}, {QStringLiteral("gpiAssign"), 0u}}, m_player, this);
}

// The attributes go in as texts, the song's item number with them: a set
// would store a new song instead of naming the one the project holds.
void gpiIns::applyElements(const QList<QDomElement> &elements)
{
    for (const QDomElement &element : elements) {
        gpiChannel *channel = channelOf({{keyName(), element.attribute(keyName())}});
        if (channel)
            channel->loadProject(QStringLiteral("cmd_LoadProject"), element);
    }
}
