/*
 * Builds pageCount pages through scpCollection; a page whose controls report incomplete is
 * returned to build as null.
 */
#include "scpPages.h"

#include "scpKeys.h"
#include "scpPage.h"

using namespace scpKeys;

scpPages::scpPages(libVMemAdapter *adapter, basedItem *owner)
    : scpCollection(owner, keyPage, cmdPage)
{
    build(pageCount, [adapter, this](const QVariantMap &map) {
        auto page = std::make_unique<scpPage>(map, adapter, this);
        return page->isComplete() ? std::unique_ptr<basedItem>(std::move(page)) : nullptr;
    });
}
