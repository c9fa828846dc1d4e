#include "ntvcmd_preset.h"

// Not built yet: the commands fail, the reports are ignored.
bool ntvcmd_preset::enumRecallFilters(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::setRecallFilter(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::copyRecallFilter(const QDomElement &, const QString &)
{
    return false;
}
bool ntvcmd_preset::hasFilterBuffer(const QDomElement &, const QString &)
{
    return false;
}
void ntvcmd_preset::onSetPartial(const QVariantMap &) { }
void ntvcmd_preset::onPartialReport(const QVariantMap &) { }
