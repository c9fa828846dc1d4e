/*
 * Implements the behaviour that GPI inputs and outputs share. A channel keeps one settings map,
 * which it replaces only with what its check builds from a request, and writes it out as a single
 * element. A collection creates one default channel per number the descriptor counts, handles its
 * info and config-data commands itself and passes every other command to basedMap. A project load
 * and a config-data set both filter the channel elements through usableElements and then reload,
 * which clears the channels, recreates the defaults and lets the derived class apply the elements.
 * A load still takes the usable elements when some were left out, while a config-data set needs
 * every element to be usable.
 */
#include "gpiCollection.h"

#include "descItem.h"
#include "deviceDescriptor.h"
#include "logging.h"
#include "mapGetters.h"
#include "typedKeys.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QSet>

namespace {

const QString projectModify = QStringLiteral("ntf_ProjectModify");
const QString saveCmd = QStringLiteral("cmd_SaveProject");
const QString loadCmd = QStringLiteral("cmd_LoadProject");

quint32 channelCount(deviceDescriptor *descriptor, const char *attribute)
{
    descItem info;
    if (!descriptor || !descriptor->getGpiInfo(info))
        return 0;
    bool ok = false;
    const quint32 count = info.value(QLatin1String(attribute)).toUInt(&ok);
    // An attribute of "8" gives 8 channels, while "2000" (above maxChannels) or "abc" (not a
    // number) gives 0.
    return ok && count <= gpiCollection::maxChannels ? count : 0;
}

} // namespace

gpiChannel::gpiChannel(const QString &elementTag, quint32 terminalCodes, basedItem *owner)
    : basedItem(owner)
    , m_elementTag(elementTag)
    , m_terminalCodes(terminalCodes)
{ }

bool gpiChannel::get(const QString &, QVariantMap &map)
{
    map.insert(m_settings);
    return true;
}

bool gpiChannel::set(const QString &, QVariantMap &map)
{
    if (!apply(map))
        return false;
    QList<QVariantMap> none;
    // A set that is accepted reports a project change upward, with an empty list and no origin.
    basedItem::notifyUp(projectModify, none, nullptr);
    return true;
}

bool gpiChannel::saveProject(const QString &, QDomElement &parent)
{
    QDomElement element = parent.ownerDocument().createElement(m_elementTag);
    setAttributesFromSettings(element, m_settings);
    parent.appendChild(element);
    return true;
}

const typedKeys &gpiParameterAddress()
{
    static const typedKeys keys{{"devUID", keyType::text}, {"mem", keyType::u32},
        {"cpt", keyType::u32}, {"elm", keyType::u16}, {"xPos", keyType::u16},
        {"yPos", keyType::u16}, {"prmNo", keyType::u16}, {"index", keyType::u32}};
    return keys;
}

bool gpiChannel::takeByCode(QVariantMap &next, const QVariantMap &request, const typedKeys &common,
    const QList<typedKeys> &byCode)
{
    next.clear();
    // The code read from "gpiAssign" selects the entry of `byCode`. For example, code 2 takes the
    // keys of byCode[2] along with "chNo", "gpiAssign" and `common`.
    return takeKeysOfCode(next, request,
        typedKeys{{"chNo", keyType::u32}, {"gpiAssign", keyType::u32}} + common, "gpiAssign",
        byCode);
}

bool gpiChannel::apply(const QVariantMap &request)
{
    QVariantMap next;
    if (!check(request, next))
        return false;
    // `next` holds only the keys that were taken, so changing the code drops the keys of the
    // former code.
    m_settings = next;
    return true;
}

void gpiChannel::construct(const QVariantMap &settings)
{
    // Derived constructors call this rather than gpiChannel's own constructor, because from there
    // the virtual apply and the pure check would not reach the derived overrides.
    m_valid = apply(settings);
}

bool gpiChannel::rowFits(const QVariantMap &row) const
{
    QVariantMap next;
    return check(row, next);
}

bool gpiChannel::takesRow(const QVariantMap &row) const
{
    if (!rowFits(row))
        return false;
    quint32 terminal = 0;
    // A row without "gpiTerminal" passes. For an output with 4 codes, "3" is taken and "4" is
    // refused.
    return !row.contains(QStringLiteral("gpiTerminal"))
        || (getMapUInt(terminal, row, "gpiTerminal") && terminal < m_terminalCodes);
}

gpiCollection::gpiCollection(deviceDescriptor *descriptor, const names &names, basedItem *owner)
    : basedItem(owner)
    , basedMap(owner, QStringLiteral("chNo"))
    , m_names(names)
    , m_count(channelCount(descriptor, names.countAttribute))
{ }

bool gpiCollection::createDefaults()
{
    for (quint32 number = 0; number < m_count; ++number) {
        gpiChannel *channel = makeChannel(number);
        // Each channel is keyed by its number as text. If a default channel fails its own check or
        // is refused by addChild, creation stops, and the channels already added stay in place.
        if (!channel->isValid() || !addChild({{keyName(), QString::number(number)}}, channel)) {
            // The channel was never added, so it is deleted here.
            delete channel;
            return false;
        }
    }
    return true;
}

gpiChannel *gpiCollection::channelOf(const QVariantMap &map) const
{
    return static_cast<gpiChannel *>(selectChild(map));
}

bool gpiCollection::usableElements(const QDomElement &root, QList<QDomElement> &usable) const
{
    QSet<const gpiChannel *> named;
    bool whole = true;
    // elementsByTagName searches every descendant, so nested channel elements are found as well.
    const QDomNodeList elements = root.elementsByTagName(QLatin1String(m_names.channelTag));
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.item(i).toElement();
        QVariantMap row;
        getElementAttributesAsVariants(element, row);
        const gpiChannel *channel = channelOf(row);
        // When two elements name the same channel, the first one is kept and the later one is
        // dropped.
        if (!channel || named.contains(channel) || !channel->takesRow(row)) {
            // The row number in this message starts at 1.
            qCDebug(lcModel).noquote()
                << QStringLiteral("gpiCollection::usableElements() %1 row %2 (chNo %3) not taken")
                       .arg(QLatin1String(m_names.channelTag))
                       .arg(i + 1)
                       .arg(element.attribute(keyName()));
            whole = false;
            // The scan keeps going, so every remaining usable element is still collected.
            continue;
        }
        named.insert(channel);
        usable.append(element);
    }
    return whole;
}

bool gpiCollection::get(const QString &cmd, QVariantMap &map)
{
    if (cmd == QLatin1String(m_names.configCmd)) {
        map.insert(QStringLiteral("data"), configDocument());
        return true;
    }
    return basedMap::childGet(cmd, map);
}

bool gpiCollection::set(const QString &cmd, QVariantMap &map)
{
    if (cmd == QLatin1String(m_names.configCmd))
        return setConfigData(map);
    return basedMap::childSet(cmd, map);
}

bool gpiCollection::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == QLatin1String(m_names.infoCmd))
        return getAll(cmd, list);
    return basedMap::childGetList(cmd, keys, list);
}

bool gpiCollection::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == QLatin1String(m_names.infoCmd))
        return setAll(cmd, list);
    return basedMap::childSetList(cmd, keys, list);
}

bool gpiCollection::notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin)
{
    return notifyFromChild(name, list, origin);
}

bool gpiCollection::saveProject(const QString &cmd, QDomElement &parent)
{
    // Other commands save the children straight under `parent`, with no wrapping element.
    if (cmd != saveCmd)
        return saveAll(cmd, parent);
    QDomElement root = parent.ownerDocument().createElement(QLatin1String(m_names.rootTag));
    parent.appendChild(root);
    return saveAll(cmd, root);
}

bool gpiCollection::loadProject(const QString &cmd, const QDomElement &element)
{
    if (cmd != loadCmd)
        return loadAll(cmd, element);
    QList<QDomElement> usable;
    const bool whole = usableElements(element, usable);
    // reload is evaluated first, so the usable elements are loaded even when some elements were
    // left out. The false result only reports that omission.
    return reload(usable) && whole;
}

bool gpiCollection::reload(const QList<QDomElement> &elements)
{
    // Clearing first means that a channel with no element in the document returns to its defaults.
    clearChildren();
    if (!createDefaults())
        return false;
    applyElements(elements);
    return true;
}

QByteArray gpiCollection::configDocument() const
{
    QDomDocument document;
    QDomElement root = appendRootElement(document, QLatin1String(m_names.rootTag));
    // The children are written with saveCmd, so the document has the same shape as the project
    // element and setConfigData can read it back.
    for (basedItem *channel : children())
        channel->saveProject(saveCmd, root);
    return stableXmlBytes(document);
}

// Empty "data" is an empty configuration: every channel at its defaults. A
// document with an element the channels cannot take is refused before the
// channels are reset, so it leaves every channel as it was.
bool gpiCollection::setConfigData(const QVariantMap &map)
{
    QByteArray data;
    // The size is checked before any parsing is done.
    if (!getMapByteArray(data, map, "data") || data.size() > maxDataDocumentSize)
        return false;
    const QDomDocument document = domFromReceived(data);
    const QDomElement root = document.documentElement();
    // Data that is present but does not parse is refused.
    if (!data.isEmpty() && root.isNull())
        return false;
    QList<QDomElement> usable;
    // Because of the short-circuit, reload, which clears the channels, runs only when
    // usableElements found every element usable.
    return usableElements(root, usable) && reload(usable);
}
