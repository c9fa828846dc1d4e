#include "ntvcmd_gpi.h"

bool ntvcmd_gpi::exec(const QString &, const QDomDocument &, const QString &)
{
    return false;
}

bool ntvcmd_gpi::notify(const QString &, const QVariantMap &)
{
    return false;
}
