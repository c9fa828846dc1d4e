/*
 * Answers queries on a loaded page descriptor. A fixed table gives each element kind the attribute
 * names copied out of its elements. The queries empty a descItem, find elements by tag and
 * attribute, and file them under a key attribute through the descriptor document helpers. Loading
 * goes through the shared descriptor loader.
 */
#include "uiDescriptor.h"

#include "descriptorDocument.h"

#include <QHash>
#include <QStringList>

namespace {

QStringList attributeNames(int kind)
{
    // Built on first use; a kind missing from the table gets an empty list.
    static const QHash<int, QStringList> table{
        {uiDescKind::Prm, {"id", "address", "unit", "min", "max"}},
        {uiDescKind::Filter, {"start_id", "end_id"}},
        {uiDescKind::Item, {"type", "address", "start_addr", "msk_x"}},
        {uiDescKind::Mode, {"type"}},
        {uiDescKind::Pair, {"address", "ids"}},
    };
    return table.value(kind);
}

} // namespace

QString uiDescAttrName(int kind, int index)
{
    // QStringList::value gives "" outside the list: kind Mode at index 1 gives "".
    return attributeNames(kind).value(index);
}

uiDescriptor::~uiDescriptor() = default;

bool uiDescriptor::load(const QString &path)
{
    return loadDescriptorDocument(*this, path);
}

bool uiDescriptor::collectAttributes(
    int kind, const QDomElement &element, attributeMap &attributes) const
{
    return collectNamedAttributes(attributeNames(kind), element, attributes);
}

bool uiDescriptor::getPrms(descItem &item) const
{
    emptyRecord(item);
    return fileGroupedRecords(item, *this, QStringLiteral("Prms"), QStringLiteral("Prm"),
        attributeNames(uiDescKind::Prm), QStringLiteral("id"));
}

bool uiDescriptor::getFilters(descItem &item) const
{
    emptyRecord(item);
    // Filters are listed wherever they sit, but only once a "Filters" exists.
    const QDomNodeList filters = elementsByTagName(QStringLiteral("Filter"));
    // Both are checked before anything is filed, so `item` stays empty when the result is false.
    if (elementsByTagName(QStringLiteral("Filters")).isEmpty() || filters.isEmpty())
        return false;
    const QStringList names = attributeNames(uiDescKind::Filter);
    for (int i = 0; i < filters.count(); ++i)
        fileElementRecord(item, names, filters.item(i).toElement(), QStringLiteral("start_id"));
    return true;
}

bool uiDescriptor::getFilterItems(const QString &startId, descItem &item) const
{
    return childrenOfFirst(QStringLiteral("Filter"), QStringLiteral("start_id"), startId,
        QStringLiteral("Item"), uiDescKind::Item, QStringLiteral("address"), item);
}

bool uiDescriptor::getModePairs(const QString &type, descItem &item) const
{
    return childrenOfFirst(QStringLiteral("Mode"), QStringLiteral("type"), type,
        QStringLiteral("Pair"), uiDescKind::Pair, QStringLiteral("address"), item);
}

// Shared by the filter-item and mode-pair queries: the first `tag` element whose `attribute`
// equals `key` supplies its `childTag` children, filed under `childKey` with the child kind's
// attribute names.
bool uiDescriptor::childrenOfFirst(const QString &tag, const QString &attribute, const QString &key,
    const QString &childTag, int childKind, const QString &childKey, descItem &item) const
{
    emptyRecord(item);
    const QDomElement parent = firstElementWith(*this, tag, attribute, key);
    if (parent.isNull())
        return false;
    fileChildRecords(item, parent, childTag, attributeNames(childKind), childKey);
    return true;
}
