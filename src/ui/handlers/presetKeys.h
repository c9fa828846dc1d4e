#pragma once

#include <QString>

// Keys and message keys that the preset handler's files share.
namespace presetKeys {

inline const QString keyScene = QStringLiteral("scnNo");
inline const QString ntfStore = QStringLiteral("ntf_ScnStore");
inline const QString ntfRecall = QStringLiteral("ntf_ScnRecall");
inline constexpr const char *getPresetError = "Preset:GetPresetError";
inline constexpr const char *setPresetError = "Preset:SetPresetError";

} // namespace presetKeys
