#include "ntvcmd_pnl.h"

bool ntvcmd_pnl::exec(const QString &, const QDomDocument &, const QString &)
{
    return false;
}

bool ntvcmd_pnl::notify(const QString &, const QVariantMap &)
{
    return false;
}
