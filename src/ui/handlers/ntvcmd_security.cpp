#include "ntvcmd_security.h"

bool ntvcmd_security::exec(const QString &, const QDomDocument &, const QString &)
{
    return false;
}

bool ntvcmd_security::notify(const QString &, const QVariantMap &)
{
    return false;
}
