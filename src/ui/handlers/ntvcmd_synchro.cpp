#include "ntvcmd_synchro.h"

bool ntvcmd_synchro::exec(const QString &, const QDomDocument &, const QString &)
{
    return true;
}

bool ntvcmd_synchro::notify(const QString &, const QVariantMap &)
{
    return true;
}
