#pragma once

#include "interfaces.h"
#include "timing.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

class device;
class hostWrapper;
class vCptMems;

// Makes the hub's device model, meter service, communication manager and host
// link. The hub builds them only through this seam and meets the meter service
// and the communication manager only through their interfaces, so a test can
// put recording stand-ins in their place; a null result fails the hub's
// building step.
class moduleFactory
{
public:
    virtual ~moduleFactory() = default;

    virtual device *createDevice(const QVariantMap &map, vCptMems &virtualMemory,
                                 QObject *hub) const;
    virtual IMeterService *createMeterManager(QObject *hub, const Timing &timing) const;
    virtual IComManager *createComManager(QObject *hub, const Timing &timing) const;
    virtual hostWrapper *createHostWrapper(const QString &devUID, const QString &devModel,
        quint32 port, const QString &extFileDir, QObject *hub, const Timing &timing) const;
};
