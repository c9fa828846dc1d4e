/*
 * Makes one panel item's assignment slots, numbered up to the request's "pnlPrmsNum", and spreads
 * list, save and load commands over them.
 */
#include "pnlPrms.h"

#include "mapGetters.h"
#include "pnlKeys.h"
#include "pnlPrm.h"

using namespace pnlKeys;

pnlPrms::pnlPrms(const QVariantMap &map, libVMemAdapter *adapter, basedItem *owner)
    : pnlCollection(owner, keySlot)
{
    quint32 count = 0;
    // A missing or unreadable count, or any slot that could not be built, marks the whole
    // collection invalid.
    m_valid = getMapUInt(count, map, "pnlPrmsNum")
        && buildNumbered(count, [adapter, this](const QVariantMap &slot) {
               auto child = std::make_unique<pnlPrm>(slot, adapter, this);
               return child->isValid() ? std::unique_ptr<basedItem>(std::move(child)) : nullptr;
           });
}

bool pnlPrms::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    if (cmd == cmdPrm)
        return getAll(cmd, list);
    return pnlCollection::getList(cmd, keys, list);
}

bool pnlPrms::saveProject(const QString &cmd, QDomElement &parent)
{
    return saveAll(cmd, parent);
}

bool pnlPrms::loadProject(const QString &cmd, const QDomElement &element)
{
    // Only direct child elements are read, each matched to a slot by its key.
    return loadKeyed(cmd, childElements(element));
}
