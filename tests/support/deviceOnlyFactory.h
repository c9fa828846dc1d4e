#pragma once

#include "comManager.h"
#include "hostWrapper.h"
#include "moduleFactory.h"

// A host link that reports a successful start without reaching an editor.
class quietHostWrapper : public hostWrapper
{
public:
    using hostWrapper::hostWrapper;
    bool start() override { return true; }
};

// The real device model, communication manager and meter service, with the
// host link left out; keeps the communication manager at hand for its
// status.
class deviceOnlyFactory : public moduleFactory
{
public:
    mutable comManager *com = nullptr;

    IComManager *createComManager(QObject *hub, const Timing &timing) const override
    {
        com = new comManager(hub, timing);
        return com;
    }
    hostWrapper *createHostWrapper(const QString &devUID, const QString &devModel, quint32 port,
        const QString &extFileDir, QObject *hub, const Timing &timing) const override
    {
        return new quietHostWrapper(devUID, devModel, port, extFileDir, hub, timing);
    }
};
