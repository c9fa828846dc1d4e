#include "ntvcmd_preset.h"

bool ntvcmd_preset::exec(const QString &, const QDomDocument &, const QString &)
{
    return false;
}

bool ntvcmd_preset::notify(const QString &, const QVariantMap &)
{
    return false;
}
