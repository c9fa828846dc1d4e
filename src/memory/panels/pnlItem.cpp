/*
 * One panel control whose slots live in a pnlPrms built by init. init reads the item number, gets
 * the type from the descriptor and derives the slot count from it. It runs at construction and
 * again on every recall, so a recall rebuilds the slots from the file. Any other command goes to
 * the slots, and with no slots everything is refused.
 */
#include "pnlItem.h"

#include "logging.h"
#include "mapGetters.h"
#include "pnlAttributes.h"
#include "pnlDescriptor.h"
#include "pnlKeys.h"
#include "pnlPrms.h"
#include "xmlHelpers.h"

using namespace pnlKeys;

pnlItem::pnlItem(const QVariantMap &map, const pnlDescriptor *descriptor, libVMemAdapter *adapter,
    basedItem *owner)
    : basedItem(owner)
    , m_adapter(adapter)
    , m_descriptor(descriptor)
{
    // An item whose init failed has no slots, so every later command on it returns false.
    m_valid = init(map);
    if (!m_valid)
        qCDebug(lcMemory).noquote() << "pnlItem::pnlItem() create pnlPrms error";
}

pnlItem::~pnlItem() = default;

// Items are fixed by the descriptor, so adding and removing always fail.
bool pnlItem::add(const QString &, QVariantMap &)
{
    return false;
}

bool pnlItem::remove(const QString &, QVariantMap &)
{
    return false;
}

bool pnlItem::get(const QString &cmd, QVariantMap &map)
{
    // The item request answers with the stored number plus the type, which is kept apart from the
    // attributes that saving writes.
    if (cmd == cmdItem) {
        map = m_attributes;
        map.insert(QStringLiteral("pnlItemType"), m_type);
        return true;
    }
    return m_prms && m_prms->get(cmd, map);
}

bool pnlItem::set(const QString &cmd, QVariantMap &map)
{
    return m_prms && m_prms->set(cmd, map);
}

bool pnlItem::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return m_prms && m_prms->getList(cmd, keys, list);
}

bool pnlItem::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return m_prms && m_prms->setList(cmd, keys, list);
}

bool pnlItem::saveProject(const QString &cmd, QDomElement &parent)
{
    // Commands other than store write the slots under the given parent, with no item element of
    // their own.
    if (cmd != cmdStore)
        return m_prms && m_prms->saveProject(cmd, parent);
    if (!m_prms)
        return false;
    QDomElement element = appendPnlElement(parent, tagItem, m_attributes);
    return m_prms->saveProject(cmd, element);
}

// Recalled slots start over, so the ones the file leaves out are unassigned.
bool pnlItem::loadProject(const QString &cmd, const QDomElement &element)
{
    // Commands other than recall leave the item and its slots as they are.
    if (cmd != cmdRecall)
        return m_prms && m_prms->loadProject(cmd, element);
    QVariantMap attributes;
    getElementAttributesAsVariants(element, attributes);
    // The number read from the file picks the descriptor entry again. If init fails, the short
    // circuit skips the null slots.
    return init(attributes) && m_prms->loadProject(cmd, element);
}

bool pnlItem::init(const QVariantMap &map)
{
    // The old slots go first, so any failure below leaves the item with none.
    m_prms.reset();
    quint32 number = 0;
    quint32 type = 0;
    quint32 slotTotal = 0;
    if (!getMapUInt(number, map, "pnlItemNo") || !typeOf(number, type)
        || !slotCount(type, slotTotal))
        return false;
    m_attributes = {{keyItem, number}};
    m_type = type;
    // The slot count goes to pnlPrms as "pnlPrmsNum", and pnlPrms is checked before it is kept.
    auto prms = std::make_unique<pnlPrms>(QVariantMap{{"pnlPrmsNum", slotTotal}}, m_adapter, this);
    if (!prms->isValid())
        return false;
    m_prms = std::move(prms);
    return true;
}

bool pnlItem::typeOf(quint32 number, quint32 &type) const
{
    QString text;
    // A null descriptor, or an item number with no readable type attribute, refuses the item.
    if (!m_descriptor
        || !m_descriptor->getAttribute(pnlDescKind::Item, pnlDescAttrName(pnlDescKind::Item, 1),
            text, QString::number(number)))
        return false;
    if (text == QLatin1String("switch"))
        type = switchItem;
    else if (text == QLatin1String("volume"))
        type = levelItem;
    else
        return false;
    return true;
}

// A level control has one slot for each switch of the panel.
bool pnlItem::slotCount(quint32 type, quint32 &count) const
{
    count = 1;
    if (type == switchItem)
        return true;
    count = 0;
    // m_descriptor is dereferenced without a check; this is reached only after typeOf has
    // succeeded, and typeOf requires a descriptor.
    const int items = m_descriptor->countElements(pnlDescTagName(pnlDescKind::Item));
    for (int i = 0; i < items; ++i) {
        QString text;
        if (!m_descriptor->getAttribute(
                pnlDescKind::Item, pnlDescAttrName(pnlDescKind::Item, 1), text, QString::number(i)))
            return false;
        // For the items switch, switch, volume and switch, a level control gets 3 slots. An
        // unreadable type at any index fails the count.
        count += text == QLatin1String("switch");
    }
    return true;
}
