#pragma once

#include <QString>

// The commands and keys the scene record, the scene table, its clipboard and
// its files all speak.
namespace sceneKeys {

inline const QString cmdInfo = QStringLiteral("cmd_ScnInfo");
inline const QString cmdIsPartial = QStringLiteral("cmd_IsPartial");
inline const QString cmdPanelPartial = QStringLiteral("cmd_ScnPanelPartial");
inline const QString cmdWave = QStringLiteral("cmd_ScnWave");
inline const QString keyId = QStringLiteral("scnID");
inline const QString keyNo = QStringLiteral("scnNo");
inline const QString keyPartial = QStringLiteral("partial");
inline const QString keySong = QStringLiteral("scnMP3");
// Set true by a memory that found its preset of a recalled scene.
inline const QString keyPresetFound = QStringLiteral("scnPstFound");
// Set true on a recall the device carried out, written back into the model:
// it counts whatever preset files the project still holds.
inline const QString keyDeviceRecall = QStringLiteral("scnDevRecall");

} // namespace sceneKeys
