#include "ntvcmd_identify.h"

bool ntvcmd_identify::exec(const QString &, const QDomDocument &, const QString &)
{
    return true;
}

bool ntvcmd_identify::notify(const QString &, const QVariantMap &)
{
    return true;
}
