#pragma once

#include <QString>

// Keys and message keys that the preset handler's files share.
namespace presetKeys {

inline const QString keyScene = QStringLiteral("scnNo");
inline constexpr const char *getPresetError = "Preset:GetPresetError";
inline constexpr const char *setPresetError = "Preset:SetPresetError";

} // namespace presetKeys
