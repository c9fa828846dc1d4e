#pragma once

// The interfaces through which the process's components, the parameter memory
// engine and the host-link plug-in find each other with qobject_cast. They are
// shared by the program and by every plug-in this project builds.

#include "requestCodes.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QtPlugin>
#include <QVariantMap>

// The six request kinds of the model and of the device requests. A request
// answers true when it was carried out or queued, false when it was refused.
class IData
{
public:
    virtual ~IData() = default;
    virtual bool add(const QString &cmd, QVariantMap &map) = 0;
    virtual bool remove(const QString &cmd, QVariantMap &map) = 0;
    virtual bool get(const QString &cmd, QVariantMap &map) = 0;
    virtual bool set(const QString &cmd, QVariantMap &map) = 0;
    virtual bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) = 0;
    virtual bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) = 0;
};

// A receiver of notifications; meters travel through notifyMeter, which may be
// called from a worker thread.
class IModuleNotify
{
public:
    virtual ~IModuleNotify() = default;
    virtual void notify(const QString &name, const QList<QVariantMap> &list) = 0;
    virtual void notifyMeter(const QString &name, const QList<QVariantMap> &list) = 0;
};

// The hub's observer of model and parameter-memory notifications.
class IObserver
{
public:
    virtual ~IObserver() = default;
    virtual void notify(const QString &name, const QList<QVariantMap> &list) = 0;
};

// Registration of notification receivers under "type_TCP" or "type_UDP".
class IModuleContainer
{
public:
    virtual ~IModuleContainer() = default;
    virtual bool addModule(const QString &type, QObject *module) = 0;
    virtual bool removeModule(const QString &type, QObject *module) = 0;
};

// Device data read by a long operation, written into the model.
class IComManagerRx
{
public:
    virtual ~IComManagerRx() = default;
    virtual bool rx(const QString &cmd, const QVariantMap &map) = 0;
};

// The hub's side of the communication manager: reports and device messages
// go to rxList; meter values, from the UDP worker thread, to rxMeter.
class IComManagerHub
{
public:
    virtual ~IComManagerHub() = default;
    virtual bool rxList(const QString &name, const QList<QVariantMap> &list) = 0;
    virtual bool rxMeter(const QString &name, const QList<QVariantMap> &list) = 0;
    // The device requests that end the meter subscription of every
    // registered meter ("cmd_MeterInfo" maps).
    virtual QList<QVariantMap> meterCancellations() const = 0;
};

// The communication manager as the hub sees it: device requests through
// IData, and the device status, read afresh for every gated request.
class IComManager : public IData
{
public:
    virtual deviceStatus getDevStatus() const = 0;
    // Whether the project can take over the scene change that the device
    // makes for the set request `cmd` and then reports; true for a request
    // that needs no taking over.
    virtual bool canTakeOverScene(const QString &cmd) = 0;
};

// The meter service as the hub sees it. The hub passes the editor's meter
// registrations and the device status in, and the meter values of the UDP
// worker (storeMeters runs on that thread); signalRxMeters carries the
// batched values out and signalSetMeter the device subscriptions, both in the
// main thread.
class IMeterService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool registerMeter(const QVariantMap &map) = 0;
    virtual bool unregisterMeter(const QVariantMap &map) = 0;
    virtual bool setCycle(const QVariantMap &map) = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool storeMeters(const QList<QVariantMap> &list) = 0;
    // One "cmd_MeterInfo" map per registered meter that ends its
    // subscription on the device.
    virtual QList<QVariantMap> cancellations() const = 0;

signals:
    void signalRxMeters(const QList<QVariantMap> &list);
    void signalSetMeter(const QVariantMap &map);
};

// The root object of every plug-in: makes the plug-in's working object.
class IFactory
{
public:
    virtual ~IFactory() = default;
    virtual QObject *create(QObject *host) = 0;
};

// A parameter memory of the engine takes its observers here; they are called
// through IObserver.
class IObserverContainer
{
public:
    virtual ~IObserverContainer() = default;
    virtual bool addObserver(QObject *observer) = 0;
};

// A component database: one map per component with "cptName", "dbName" and
// "firmName" (and what the engine needs to build it).
class IComponent
{
public:
    virtual ~IComponent() = default;
    virtual bool getComponents(QList<QVariantMap> &components) = 0;
};

// The host-link plug-in's client: receives the editor's documents through the
// receivers set for its two channels, "TCP" (documents) and "UDP" (meter
// documents), and sends through ITx.
class IRx
{
public:
    virtual ~IRx() = default;
    virtual bool receive(const QByteArray &bytes) = 0;
    virtual bool receiveOther(const QByteArray &bytes) = 0;
};

class ITx
{
public:
    virtual ~ITx() = default;
    virtual bool send(const QByteArray &bytes) = 0;
    // Meter documents: may be dropped when the link is slow.
    virtual bool sendState(const QByteArray &bytes) = 0;
};

class IRxContainer
{
public:
    virtual ~IRxContainer() = default;
    virtual void setReceiver(const QString &channel, QObject *receiver) = 0;
};

class IIntegratorClient
{
public:
    virtual ~IIntegratorClient() = default;
    virtual bool start(const QString &devUID, int port) = 0;
};

#define IData_iid "com.ostrel.integrator.IData/0.0"
#define IModuleNotify_iid "com.ostrel.integrator.IModuleNotify/0.0"
#define IObserver_iid "com.ostrel.integrator.IObserver/0.0"
#define IModuleContainer_iid "com.ostrel.integrator.IModuleContainer/0.0"
#define IComManagerRx_iid "com.ostrel.interface.IComManagerRx/0.0"
#define IComManagerHub_iid "com.ostrel.interface.IComManagerHub/0.0"
#define IFactory_iid "com.ostrel.integrator.IFactory/0.0"
#define IObserverContainer_iid "com.ostrel.integrator.IObserverContainer/0.0"
#define IComponent_iid "com.ostrel.integrator.IComponent/0.0"
#define IRx_iid "com.ostrel.interface.IRx/0.0"
#define ITx_iid "com.ostrel.interface.ITx/0.0"
#define IRxContainer_iid "com.ostrel.interface.IRxContainer/0.0"
#define IIntegratorClient_iid "com.ostrel.interface.IIntegratorClient/0.0"

Q_DECLARE_INTERFACE(IData, IData_iid)
Q_DECLARE_INTERFACE(IModuleNotify, IModuleNotify_iid)
Q_DECLARE_INTERFACE(IObserver, IObserver_iid)
Q_DECLARE_INTERFACE(IModuleContainer, IModuleContainer_iid)
Q_DECLARE_INTERFACE(IComManagerRx, IComManagerRx_iid)
Q_DECLARE_INTERFACE(IComManagerHub, IComManagerHub_iid)
Q_DECLARE_INTERFACE(IFactory, IFactory_iid)
Q_DECLARE_INTERFACE(IObserverContainer, IObserverContainer_iid)
Q_DECLARE_INTERFACE(IComponent, IComponent_iid)
Q_DECLARE_INTERFACE(IRx, IRx_iid)
Q_DECLARE_INTERFACE(ITx, ITx_iid)
Q_DECLARE_INTERFACE(IRxContainer, IRxContainer_iid)
Q_DECLARE_INTERFACE(IIntegratorClient, IIntegratorClient_iid)
