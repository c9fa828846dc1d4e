#include "ntvcmd_preset.h"

// Not built yet: the commands fail, the reports are ignored.
bool ntvcmd_preset::setPowerOnPreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::setEmergencyPreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::getPresetGpi(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::setPresetGpi(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::getPresetPlayer(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::setPresetPlayer(const QDomElement &, const QString &)
{
    return false;
}
void ntvcmd_preset::replyGpiFailure(const QVariantMap &) { }
