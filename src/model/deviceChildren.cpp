/*
 * Defines the device root's child table and the default way to make the children the root does not
 * get from a library. Each row names a kind and its name, whether it has a part in the project
 * file, the commands routed to it, and whether its load may leave out entries. The root routes,
 * saves, checks and loads by walking this table in order.
 */
#include "deviceChildren.h"

#include "cptProtections.h"
#include "gpiIns.h"
#include "gpiOuts.h"
#include "scheduler.h"

const QList<deviceChildRow> &deviceChildTable()
{
    // The table is built once, on the first call, and the same instance is returned afterwards.
    // Memories come first, so every later child is made after the memory collection exists. Rows
    // without a fifth value keep leavesOutEntries false. The protections row has no commands and
    // no saved part, so the root neither routes to it nor writes it.
    static const QList<deviceChildRow> table{
        {deviceChild::memories, "mems", true,
            {"cmd_Mem", "cmd_Cpt", "cmd_Elm", "cmd_Prm", "cmd_Preset", "cmd_CfgLinkPreset",
                "cmd_LinkPreset", "cmd_SafePreset", "cmd_CptPreset", "cmd_ElmPreset", "cmd_CptSafe",
                "cmd_ElmSafe", "cmd_ElmDefault", "cmd_Link", "cmd_LinkItem", "cmd_CptLink",
                "cmd_LinkMinMax", "cmd_Exbit", "cmd_CnvPrmNameToNo", "cmd_PrmStatus", "cmd_IODev",
                "cmd_ScnPstName", "cmd_ScnPreset", "cmd_ScnFilter", "cmd_CptPartial",
                "cmd_RftOnlinePaste"}},
        {deviceChild::scenes, "scenes", true,
            {"cmd_CurScene", "cmd_ScnInfo", "cmd_ScnEdit", "cmd_ScnStore", "cmd_ScnRecall",
                "cmd_ScnClear", "cmd_ScnCopy", "cmd_ScnPaste", "cmd_ScnInsert", "cmd_ScnCut",
                "cmd_ScnGpiOut", "cmd_ScnWave", "cmd_ScnPanelPartial", "cmd_RftCopy",
                "cmd_RftPaste", "cmd_IsPstCopy", "cmd_IsRftCopy", "cmd_ScnPartial", "cmd_WkPartial",
                "cmd_ExSceneList"},
            true},
        {deviceChild::gpiIns, "gpiIns", true, {"cmd_GpiInInfo", "cmd_GpiInConfigData"}, true},
        {deviceChild::gpiOuts, "gpiOuts", true, {"cmd_GpiOutInfo", "cmd_GpiOutConfigData"}, true},
        {deviceChild::scheduler, "scheduler", false, {"cmd_Scd", "cmd_ScdData"}},
        {deviceChild::panels, "panels", true,
            {"cmd_PnlInfo", "cmd_PnlDimmer", "cmd_PnlItem", "cmd_PnlPrm", "cmd_PnlConfigData",
                "cmd_PnlData"}},
        {deviceChild::panelLibs, "panelLibs", true,
            {"cmd_PnlLib", "cmd_PnlStore", "cmd_PnlRecall", "cmd_PnlCopy", "cmd_PnlPaste",
                "cmd_PnlListData"},
            true},
        {deviceChild::scpPanels, "scpPanels", false, {"cmd_ScpPage", "cmd_ScpItem", "cmd_ScpData"}},
        {deviceChild::scpLibs, "scpLibs", true,
            {"cmd_ScpLib", "cmd_ScpStore", "cmd_ScpRecall", "cmd_ScpCopy", "cmd_ScpPaste",
                "cmd_ScpListData"},
            true},
        {deviceChild::protections, "protections", false, {}},
    };
    return table;
}

basedItem *deviceChildFactory::createChild(
    deviceChild which, const deviceChildContext &context) const
{
    // The root makes the memory collection through createMemories, so that kind never reaches this
    // switch from the root.
    switch (which) {
    case deviceChild::gpiIns:
        // The GPI inputs and the scheduler get the player library; the GPI outputs do not.
        return new gpiIns(
            context.descriptor, context.wkFolder, context.devUID, context.player, context.owner);
    case deviceChild::gpiOuts:
        return new gpiOuts(context.descriptor, context.wkFolder, context.devUID, context.owner);
    case deviceChild::scheduler:
        return new scheduler(
            context.descriptor, context.wkFolder, context.devUID, context.player, context.owner);
    case deviceChild::protections:
        // Protection blocks are read from the editor's folder, not the working folder.
        return new cptProtections(context.descriptor, context.extFileFolder, context.owner);
    // This covers scenes, panels, panelLibs, scpPanels and scpLibs when a factory does not make
    // them itself.
    default:
        return new basedItem(context.owner);
    }
}
