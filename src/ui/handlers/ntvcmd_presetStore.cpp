#include "ntvcmd_preset.h"

// Not built yet: the commands fail, the reports are ignored.
bool ntvcmd_preset::storePreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::recallPreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::clearPreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::cutPreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::copyPreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::pastePreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::insertPreset(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::hasPresetBuffer(const QDomElement &, const QString &)
{
    return false;
}
void ntvcmd_preset::onScnStore(const QVariantMap &) { }
void ntvcmd_preset::onStoreReport(const QVariantMap &) { }
void ntvcmd_preset::onScnRecall(const QVariantMap &) { }
void ntvcmd_preset::onRecallReport(const QVariantMap &) { }
