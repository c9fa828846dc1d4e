/*
 * Sets up the list of panel libraries on the shared libraryList, naming its commands, tags and
 * notifications and giving it the branch's library folder. It seeds a first library when the
 * device declares panels.
 */
#include "pnlLibs.h"

#include "deviceDescriptor.h"
#include "libSlots.h"
#include "pnl.h"

namespace {

// Several of these strings repeat values from pnlKeys, such as "cmd_PnlStore" and "cmd_PnlRecall".
// The last argument accepts an id only when turning it into an index and back gives the same id,
// so only ids that pnlLibGuid produces pass.
const libraryListNames names{QStringLiteral("pnlLibs"), QStringLiteral("pnl"),
    QStringLiteral("cmd_PnlLib"), QStringLiteral("cmd_PnlStore"), QStringLiteral("cmd_PnlRecall"),
    QStringLiteral("cmd_PnlCopy"), QStringLiteral("cmd_PnlPaste"),
    QStringLiteral("cmd_PnlListData"), QStringLiteral("cmd_PnlInit"),
    QStringLiteral("cmd_PnlClear"), QStringLiteral("cmd_PnlData"),
    QStringLiteral("cmd_local_pnlMd5"), QStringLiteral("ntf_AddPnl"), QStringLiteral("ntf_DelPnl"),
    QStringLiteral("pnlLibs"), QStringLiteral("pnlLib"),
    [](const QString &id) { return pnlLibGuid(pnlLibIndex(id)) == id; }};

} // namespace

pnlLibs::pnlLibs(deviceDescriptor *descriptor, pnl *branch, basedItem *owner)
    : libraryList(names, branch, branch ? branch->libraryFolder() : QString(), owner)
{
    // The library for index 0 is added only when the device descriptor declares panels.
    if (declaresPanels(descriptor, &deviceDescriptor::getPnlInfo))
        addDefault(pnlLibGuid(0));
}
