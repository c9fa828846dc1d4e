#pragma once

#include <QString>

// Keys and message keys that the preset handler's files share.
namespace presetKeys {

inline const QString keyScene = QStringLiteral("scnNo");
// The "result" of a report whose operation the device refused.
inline constexpr quint32 reportFailed = 0x80000000;
inline constexpr const char *getPresetError = "Preset:GetPresetError";
inline constexpr const char *setPresetError = "Preset:SetPresetError";

} // namespace presetKeys
