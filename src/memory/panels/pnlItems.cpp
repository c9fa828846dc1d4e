/*
 * Builds and serves the items of one panel. build() clears the old children and makes one pnlItem
 * per descriptor item through buildNumbered. The init command rebuilds, the item list command
 * lists every item, saving covers all of them, and loading routes elements by item number.
 */
#include "pnlItems.h"

#include "logging.h"
#include "pnlDescriptor.h"
#include "pnlItem.h"
#include "pnlKeys.h"

using namespace pnlKeys;

pnlItems::pnlItems(const pnlDescriptor *descriptor, libVMemAdapter *adapter, basedItem *owner)
    : pnlCollection(owner, keyItem)
    , m_descriptor(descriptor)
    , m_adapter(adapter)
{ }

bool pnlItems::build()
{
    // The old items go first, so a build that fails part way keeps only the items made before the
    // failure.
    clearChildren();
    const int count
        = m_descriptor ? m_descriptor->countElements(pnlDescTagName(pnlDescKind::Item)) : 0;
    // When the count is too high, nothing is built and the items cleared above stay gone.
    if (count > maxItems) {
        qCDebug(lcMemory).noquote() << "pnlItems::build() item count error";
        return false;
    }
    return buildNumbered(quint32(count), [this](const QVariantMap &map) {
        auto child = std::make_unique<pnlItem>(map, m_descriptor, m_adapter, this);
        return child->isValid() ? std::unique_ptr<basedItem>(std::move(child)) : nullptr;
    });
}

bool pnlItems::set(const QString &cmd, QVariantMap &map)
{
    // The init command rebuilds every item unassigned instead of passing down to them.
    if (cmd == cmdInit)
        return build();
    return pnlCollection::set(cmd, map);
}

bool pnlItems::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    // The item list command collects every child through getAll.
    if (cmd == cmdItem)
        return getAll(cmd, list);
    return pnlCollection::getList(cmd, keys, list);
}

bool pnlItems::saveProject(const QString &cmd, QDomElement &parent)
{
    return saveAll(cmd, parent);
}

bool pnlItems::loadProject(const QString &cmd, const QDomElement &element)
{
    const QList<QDomElement> elements = childElements(element);
    // A mismatch answers true with nothing loaded; for example, 5 elements for a panel of 4 items
    // are all ignored.
    if (elements.size() != children().size())
        return true;
    return loadKeyed(cmd, elements);
}
