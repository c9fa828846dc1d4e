#include "ntvcmd_edit_mark.h"

bool ntvcmd_edit_mark::exec(const QString &, const QDomDocument &, const QString &)
{
    return true;
}

bool ntvcmd_edit_mark::notify(const QString &, const QVariantMap &)
{
    return true;
}
