/*
 * Keeps the virtual memory and the hub's IData interface; store and recall only log a message and
 * return false.
 */
#include "cptLibPreset.h"

#include <QDebug>

cptLibPreset::cptLibPreset(vCptMems &virtualMemory, QObject *hub)
    : m_virtualMemory(virtualMemory)
    , m_hub(hub ? qobject_cast<IData *>(hub) : nullptr)
{ }

bool cptLibPreset::store(QVariantMap &, const QVariantMap &)
{
    qDebug().noquote() << "cptLibPreset::store() component library not built";
    return false;
}

bool cptLibPreset::recall(QVariantMap &, const QVariantMap &)
{
    qDebug().noquote() << "cptLibPreset::recall() component library not built";
    return false;
}
