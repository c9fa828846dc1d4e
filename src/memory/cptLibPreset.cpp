#include "cptLibPreset.h"

#include "logging.h"

cptLibPreset::cptLibPreset(vCptMems &virtualMemory, QObject *hub)
    : m_virtualMemory(virtualMemory)
    , m_hub(hub ? qobject_cast<IData *>(hub) : nullptr)
{ }

bool cptLibPreset::store(QVariantMap &, const QVariantMap &)
{
    qCDebug(lcMemory).noquote() << "cptLibPreset::store() component library not built";
    return false;
}

bool cptLibPreset::recall(QVariantMap &, const QVariantMap &)
{
    qCDebug(lcMemory).noquote() << "cptLibPreset::recall() component library not built";
    return false;
}
