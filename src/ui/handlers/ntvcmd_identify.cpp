/*
 * Maps "identify" to the model command cmd_SetIdentify and "identify_pnl" to cmd_SetPnlIdentify
 * for one panel, each with identify on and sec 5; other commands return true without acting.
 */
#include "ntvcmd_identify.h"

#include "interfaces.h"
#include "stringHelpers.h"

#include <QDomElement>

bool ntvcmd_identify::exec(const QString &cmd, const QDomDocument &request, const QString &)
{
    if (cmd == QLatin1String("identify"))
        return identify(QStringLiteral("cmd_SetIdentify"), {});
    if (cmd != QLatin1String("identify_pnl"))
        return true;
    quint32 panel = 0;
    // A missing or non-numeric id returns false before anything is sent.
    if (!readDecimalNumber(
            request.firstChild().toElement().attribute(QStringLiteral("id")), panel))
        return false;
    return identify(QStringLiteral("cmd_SetPnlIdentify"), {{QStringLiteral("pnlNo"), panel}});
}

bool ntvcmd_identify::notify(const QString &, const QVariantMap &)
{
    return true;
}

bool ntvcmd_identify::identify(const QString &name, QVariantMap map)
{
    map.insert(QStringLiteral("identify"), true);
    map.insert(QStringLiteral("sec"), 5);
    // Also false when no model interface is set.
    return iData && iData->set(name, map);
}
