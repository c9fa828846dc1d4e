#include "ntvcmd_log.h"

bool ntvcmd_log::exec(const QString &, const QDomDocument &, const QString &)
{
    return true;
}

bool ntvcmd_log::notify(const QString &, const QVariantMap &)
{
    return true;
}
