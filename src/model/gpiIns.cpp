#include "gpiIns.h"

#include "deviceChildren.h"
#include "logging.h"
#include "mapGetters.h"
#include "typedKeys.h"
#include "xmlHelpers.h"

namespace {

const QString songOwner = QStringLiteral("gpiInMp3Keys");
const QString keySong = QStringLiteral("cptPstId");
constexpr quint32 codeSong = 4;

// The keys each code keeps besides "chNo" and "gpiAssign"; the song's own
// number is added when it is stored.
const QList<typedKeys> &keysByCode()
{
    static const typedKeys address
        = gpiParameterAddress() + typedKeys{{"gpiTerminal", keyType::u16}};
    static const QList<typedKeys> table{
        {},
        address,
        typedKeys{{"upperLimit", keyType::f32}, {"lowerLimit", keyType::f32}} + address,
        {{"scnNo", keyType::u32}, {"gpiTerminal", keyType::u16}},
        {{"devUID", keyType::any}, {"mem", keyType::any}, {"cpt", keyType::any},
            {"gpiTerminal", keyType::any}},
        typedKeys{{"val", keyType::f32}} + address,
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
    : gpiChannel(QStringLiteral("gpiIn"), owner)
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

bool gpiIn::apply(const QVariantMap &request)
{
    QVariantMap next;
    if (!check(request, next))
        return false;
    if (next.value(QStringLiteral("gpiAssign")).toUInt() == codeSong) {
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
void gpiIns::applyElements(const QDomElement &root)
{
    const QDomNodeList elements = root.elementsByTagName(QLatin1String(tags().channelTag));
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.item(i).toElement();
        gpiChannel *channel = channelOf({{keyName(), element.attribute(keyName())}});
        if (channel)
            channel->loadProject(QStringLiteral("cmd_LoadProject"), element);
    }
}
