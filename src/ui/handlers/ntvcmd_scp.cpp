#include "ntvcmd_scp.h"

bool ntvcmd_scp::exec(const QString &, const QDomDocument &, const QString &)
{
    return false;
}

bool ntvcmd_scp::notify(const QString &, const QVariantMap &)
{
    return false;
}
