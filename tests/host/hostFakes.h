#pragma once

#include "Abstractor.h"
#include "hostWrapper.h"
#include "interfaces.h"
#include "moduleRegistry.h"

#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// The hub as the host link sees it. Every request is recorded in `events`
// with its value map; the project's modified state and the disconnected state
// behave as the hub's do, and `answer` refuses everything when false.
class hubStandIn : public QObject, public IData, public IModuleContainer
{
    Q_OBJECT
    Q_INTERFACES(IData IModuleContainer)
public:
    QStringList events;
    QList<QVariantMap> maps; // the map of each request, in order
    bool answer = true;
    bool modified = true;
    bool disconnected = false;
    moduleRegistry modules;

    bool record(const QString &kind, const QString &cmd, QVariantMap &map)
    {
        events << kind + QLatin1Char(' ') + cmd;
        maps << map;
        if (!answer)
            return false;
        if (disconnected && cmd != QLatin1String("cmd_CloseApp"))
            return false;
        if (cmd == QLatin1String("cmd_DisconnectApp"))
            disconnected = true;
        if (cmd == QLatin1String("cmd_SaveProject"))
            modified = false;
        if (cmd == QLatin1String("cmd_ModifyProject"))
            map.insert("modify", modified);
        map.insert("answered", true);
        return true;
    }
    bool add(const QString &cmd, QVariantMap &map) override { return record("add", cmd, map); }
    bool remove(const QString &cmd, QVariantMap &map) override
    {
        return record("remove", cmd, map);
    }
    bool get(const QString &cmd, QVariantMap &map) override { return record("get", cmd, map); }
    bool set(const QString &cmd, QVariantMap &map) override { return record("set", cmd, map); }
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        list.append({{"from", cmd}});
        return record("getList", cmd, keys);
    }
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &) override
    {
        return record("setList", cmd, keys);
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
