/*
 * Builds controlCount controls through scpCollection, each made from its "scpPrmIndex" key and
 * sharing the page's adapter.
 */
#include "scpPrms.h"

#include "scpKeys.h"
#include "scpPrm.h"

using namespace scpKeys;

scpPrms::scpPrms(libVMemAdapter *adapter, basedItem *owner)
    : scpCollection(owner, keyControl, cmdItem)
{
    build(controlCount, [adapter, this](const QVariantMap &map) {
        return std::make_unique<scpPrm>(map.value(keyControl).toString(), adapter, this);
    });
}
