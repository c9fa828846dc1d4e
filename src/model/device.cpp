#include "device.h"

#include "mapGetters.h"

device::device(const QVariantMap &map, vCptMems &virtualMemory, QObject *parent)
    : QObject(parent)
    , m_observer(parent ? qobject_cast<IObserver *>(parent) : nullptr)
{
    Q_UNUSED(virtualMemory)
    getMapString(m_devUID, map, "devUID");
    getMapString(m_devModel, map, "devModel");
    getMapString(m_wkFolder, map, "wkFolder");
    getMapString(m_extFileFolder, map, "extFileFolder");
    m_built = true;
}

bool device::isBuilt() const
{
    return m_built;
}
