#include "ntvcmd_channel.h"

bool ntvcmd_channel::exec(const QString &, const QDomDocument &, const QString &)
{
    return false;
}

bool ntvcmd_channel::notify(const QString &, const QVariantMap &)
{
    return false;
}
