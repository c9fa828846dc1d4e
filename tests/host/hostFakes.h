#pragma once

#include "Abstractor.h"
#include "hostWrapper.h"
#include "interfaces.h"
#include "moduleRegistry.h"
#include "recordingData.h"

#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The hub as the host link sees it. Every request is recorded with its value
// map, its line also in `events`; the project's modified state and the
// disconnected state behave as the hub's do, and `accepts` false refuses
// everything. A list read answers one row naming the command.
class hubStandIn : public recordingData, public IModuleContainer
{
    Q_OBJECT
    Q_INTERFACES(IModuleContainer)
public:
    QStringList events;
    bool modified = true;
    bool disconnected = false;
    moduleRegistry modules;

    hubStandIn()
    {
        setLog(&events);
        setAnswer([this](const QString &op, const QString &cmd, QVariantMap &map,
                      QList<QVariantMap> &list) { return answer(op, cmd, map, list); });
    }

    bool addModule(const QString &type, QObject *module) override
    {
        return modules.addModule(type, module);
    }
    bool removeModule(const QString &type, QObject *module) override
    {
        events << "removeModule " + type;
        return modules.removeModule(type, module);
    }

private:
    bool answer(const QString &op, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list)
    {
        if (!accepts)
            return false;
        if (disconnected && cmd != QLatin1String("cmd_CloseApp"))
            return false;
        if (cmd == QLatin1String("cmd_DisconnectApp"))
            disconnected = true;
        if (cmd == QLatin1String("cmd_SaveProject"))
            modified = false;
        if (cmd == QLatin1String("cmd_ModifyProject"))
            map.insert("modify", modified);
        if (op == QLatin1String("getList"))
            list.append({{"from", cmd}});
        map.insert("answered", true);
        return true;
    }
};

// The plug-in's client: records what it is given in a shared event list (so
// that its order against the hub's requests shows) and the bytes it sends.
class fakeClient : public QObject, public ITx, public IRxContainer, public IIntegratorClient
{
    Q_OBJECT
    Q_INTERFACES(ITx IRxContainer IIntegratorClient)
public:
    explicit fakeClient(QStringList *events)
        : m_events(events)
    { }
    ~fakeClient() override { *m_events << "client deleted"; }

    QByteArrayList sent;
    QByteArrayList states;
    bool sends = true;
    bool starts = true;

    bool send(const QByteArray &bytes) override
    {
        sent << bytes;
        return sends;
    }
    bool sendState(const QByteArray &bytes) override
    {
        states << bytes;
        return sends;
    }
    void setReceiver(const QString &channel, QObject *receiver) override
    {
        *m_events << "setReceiver " + channel
                + (qobject_cast<IRx *>(receiver) ? QString() : QStringLiteral(" (no IRx)"));
    }
    bool start(const QString &devUID, int port) override
    {
        *m_events << QStringLiteral("start %1 %2").arg(devUID).arg(port);
        return starts;
    }

private:
    QStringList *m_events;
};

// The host link with a client of the test's choosing in place of the plug-in.
class testHost : public hostWrapper
{
public:
    using hostWrapper::abstractor;
    using hostWrapper::hostWrapper;
    using hostWrapper::installClient;
};
