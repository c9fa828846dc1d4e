/*
 * Names the request keys, commands, notifications and XML tags that the panel classes compare
 * against. Being const at namespace scope in a header, each translation unit that includes it gets
 * its own copy of each string.
 */
#pragma once

#include <QString>

// The names the wall-panel branch shares between its levels.
namespace pnlKeys {
// Keys of the request maps. "pnlPrmNo" is the same string that pnlAssignment reads as its slot
// key.
const QString keyPanel = QStringLiteral("pnlNo");
const QString keyItem = QStringLiteral("pnlItemNo");
const QString keySlot = QStringLiteral("pnlPrmNo");
const QString keyModel = QStringLiteral("devModel");
const QString keyName = QStringLiteral("name");
const QString keyAdded = QStringLiteral("pnlAdd");
const QString keyConfig = QStringLiteral("pnlConfig");

// Command names that the panel classes compare against `cmd`; for example, store and recall pick
// the library file paths in pnlItem.
const QString cmdInfo = QStringLiteral("cmd_PnlInfo");
const QString cmdDimmer = QStringLiteral("cmd_PnlDimmer");
const QString cmdItem = QStringLiteral("cmd_PnlItem");
const QString cmdPrm = QStringLiteral("cmd_PnlPrm");
const QString cmdInit = QStringLiteral("cmd_PnlInit");
const QString cmdAddEnd = QStringLiteral("cmd_pnlAddEnd");
const QString cmdConfigClear = QStringLiteral("cmd_PnlConfigClear");
const QString cmdConfigData = QStringLiteral("cmd_PnlConfigData");
const QString cmdStore = QStringLiteral("cmd_PnlStore");
const QString cmdRecall = QStringLiteral("cmd_PnlRecall");
const QString cmdClear = QStringLiteral("cmd_PnlClear");
const QString cmdCopy = QStringLiteral("cmd_PnlCopy");
const QString cmdPaste = QStringLiteral("cmd_PnlPaste");
const QString cmdLibrary = QStringLiteral("cmd_PnlLib");
const QString cmdSaveProject = QStringLiteral("cmd_SaveProject");
const QString cmdLoadProject = QStringLiteral("cmd_LoadProject");

// Notification names passed up through notifyUp.
const QString ntfConfig = QStringLiteral("ntf_PnlConfig");
const QString ntfModify = QStringLiteral("ntf_ProjectModify");

// XML tag names; pnlItem writes `tagItem` as the element for each item when storing.
const QString tagConfig = QStringLiteral("pnlCfg");
const QString tagPanels = QStringLiteral("pnls");
const QString tagPanel = QStringLiteral("pnl");
const QString tagItem = QStringLiteral("pnlItem");
const QString tagSlot = QStringLiteral("pnlPrm");

// The owner under which the player library keeps the songs of assignments.
const QString songOwner = QStringLiteral("pnlMp3Keys");
} // namespace pnlKeys
