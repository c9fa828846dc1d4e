#pragma once

#include <QString>

// The names the smartphone-panel branch shares between its levels.
namespace scpKeys {
const QString keyPage = QStringLiteral("scpPage");
const QString keyControl = QStringLiteral("scpPrmIndex");
const QString keyName = QStringLiteral("name");
const QString keyType = QStringLiteral("scpPageType");
const QString keyCode = QStringLiteral("scpType");
const QString keyValue = QStringLiteral("val");
const QString keySongId = QStringLiteral("cptPstId");

const QString cmdPage = QStringLiteral("cmd_ScpPage");
const QString cmdItem = QStringLiteral("cmd_ScpItem");
const QString cmdInit = QStringLiteral("cmd_Init");
const QString cmdStore = QStringLiteral("cmd_ScpStore");
const QString cmdRecall = QStringLiteral("cmd_ScpRecall");
const QString cmdClear = QStringLiteral("cmd_ScpClear");
const QString cmdCopy = QStringLiteral("cmd_ScpCopy");
const QString cmdPaste = QStringLiteral("cmd_ScpPaste");
const QString cmdData = QStringLiteral("cmd_ScpData");
const QString cmdDigest = QStringLiteral("cmd_local_scpMd5");

const QString ntfModify = QStringLiteral("ntf_ProjectModify");

const QString tagPanel = QStringLiteral("scpData");
const QString tagPage = QStringLiteral("scpPage");
const QString tagControl = QStringLiteral("ctrl");
const QString tagAssignment = QStringLiteral("item");

// The owner under which the player library keeps the songs of controls.
const QString songOwner = QStringLiteral("scpMp3Keys");

// The fixed shape of the working panel.
constexpr quint32 pageCount = 4;
constexpr quint32 controlCount = 8;
} // namespace scpKeys
