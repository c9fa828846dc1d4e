#include "cptLibPreset.h"

cptLibPreset::cptLibPreset(vCptMems &virtualMemory, QObject *hub)
    : m_virtualMemory(virtualMemory)
    , m_hub(hub ? qobject_cast<IData *>(hub) : nullptr)
{ }
