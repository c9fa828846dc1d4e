#include "ntvcmd_restore.h"

bool ntvcmd_restore::exec(const QString &, const QDomDocument &, const QString &)
{
    return false;
}

bool ntvcmd_restore::notify(const QString &, const QVariantMap &)
{
    return false;
}
