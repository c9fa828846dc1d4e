#include "ntvcmd_scheduler.h"

bool ntvcmd_scheduler::exec(const QString &, const QDomDocument &, const QString &)
{
    return false;
}

bool ntvcmd_scheduler::notify(const QString &, const QVariantMap &)
{
    return false;
}
