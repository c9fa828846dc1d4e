/*
 * Builds the smartphone-panel library list by handing a table of names and command strings to the
 * generic libraryList. The constructor adds the library of slot 0 as a default when the device
 * declares smartphone panels.
 */
#include "scpLibs.h"

#include "deviceDescriptor.h"
#include "libSlots.h"
#include "scp.h"

namespace {

// The last entry accepts an id only when mapping it to a slot index and back gives the same id, so
// only ids in their slot form pass.
const libraryListNames names{QStringLiteral("scpLibs"), QStringLiteral("scp"),
    QStringLiteral("cmd_ScpLib"), QStringLiteral("cmd_ScpStore"), QStringLiteral("cmd_ScpRecall"),
    QStringLiteral("cmd_ScpCopy"), QStringLiteral("cmd_ScpPaste"),
    QStringLiteral("cmd_ScpListData"), QStringLiteral("cmd_Init"), QStringLiteral("cmd_ScpClear"),
    QStringLiteral("cmd_ScpData"), QStringLiteral("cmd_local_scpMd5"), QStringLiteral("ntf_AddScp"),
    QStringLiteral("ntf_DelScp"), QStringLiteral("scpLibs"), QStringLiteral("scpLib"),
    [](const QString &id) { return scpLibGuid(scpLibIndex(id)) == id; }};

} // namespace

scpLibs::scpLibs(deviceDescriptor *descriptor, scp *branch, basedItem *owner)
    : libraryList(names, branch, branch ? branch->libraryFolder() : QString(), owner)
{
    if (declaresPanels(descriptor, &deviceDescriptor::getScpInfo))
        addDefault(scpLibGuid(0));
}
