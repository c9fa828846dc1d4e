/*
 * Default makers for the hub's four modules. Each one creates the concrete class with new and
 * hands on the hub object and, where the class takes it, the timing. The device model is also
 * given a memory child factory built over the virtual memory the hub passes in.
 */
#include "moduleFactory.h"

#include "comManager.h"
#include "device.h"
#include "hostWrapper.h"
#include "memoryChildFactory.h"
#include "meters/MeterManager.h"

device *moduleFactory::createDevice(const QVariantMap &map, vCptMems &virtualMemory,
    QObject *hub) const
{
    return new device(map, memoryChildFactory(virtualMemory), hub);
}

IMeterService *moduleFactory::createMeterManager(QObject *hub, const Timing &timing) const
{
    return new MeterManager(hub, timing);
}

IComManager *moduleFactory::createComManager(QObject *hub, const Timing &timing) const
{
    return new comManager(hub, timing);
}

hostWrapper *moduleFactory::createHostWrapper(const QString &devUID, const QString &devModel,
    quint32 port, const QString &extFileDir, QObject *hub, const Timing &timing) const
{
    return new hostWrapper(devUID, devModel, port, extFileDir, hub, timing);
}
