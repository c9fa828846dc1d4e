#pragma once

#include "comManager.h"
#include "interfaces.h"
#include "requestCodes.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <utility>

// The device link as a test drives it: every request is recorded and
// answered through the manager's notify, by default with the request's map
// and "result" 0, as the real link does for a device that agrees. A test
// scripts the answer of a command (another map, a reply without "result",
// silence), refuses its send, or holds its reply back until it releases it.
class scriptedDeviceLink : public QObject, public IData
{
    Q_OBJECT
    Q_INTERFACES(IData)
public:
    struct Request
    {
        requestKind kind;
        QString name;
        QVariantMap map;
        QList<QVariantMap> list;
        bool accepted;
    };
    // The reply to a request; none keeps the device silent.
    using Script = std::function<std::optional<QVariantMap>(const QVariantMap &request)>;
    using Condition = std::function<bool(const QVariantMap &request)>;

    comManager *manager = nullptr;
    // The local UDP port the meter receiver is bound to; 0 when unbound.
    int udpPort = 50123;

    static QVariantMap echo(const QVariantMap &request)
    {
        QVariantMap reply = request;
        reply.insert(QStringLiteral("result"), 0);
        return reply;
    }
    static Condition always()
    {
        return [](const QVariantMap &) { return true; };
    }

    void script(const QString &name, Script answer) { m_scripts.insert(name, std::move(answer)); }
    void refuse(const QString &name, Condition when = always()) { m_refusals.insert(name, when); }
    void hold(const QString &name, Condition when = always()) { m_holds.insert(name, when); }
    // Sends the replies held back so far, in the order of their requests.
    void releaseHeld()
    {
        const QList<QPair<QString, QVariantMap>> held = std::exchange(m_held, {});
        for (const auto &reply : held)
            answer(reply.first, reply.second);
    }

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requests(const QString &name) const
    {
        QList<Request> found;
        for (const Request &request : m_requests) {
            if (request.name == name)
                found.append(request);
        }
        return found;
    }
    // The names of the requests sent from the index on, refused ones marked.
    QStringList namesFrom(int first = 0) const
    {
        QStringList names;
        for (int i = first; i < m_requests.size(); ++i)
            names.append(m_requests.at(i).accepted ? m_requests.at(i).name
                                                   : m_requests.at(i).name + " (refused)");
        return names;
    }
    int indexOf(const QString &name, int from = 0) const
    {
        for (int i = from; i < m_requests.size(); ++i) {
            if (m_requests.at(i).name == name)
                return i;
        }
        return -1;
    }

    bool add(const QString &cmd, QVariantMap &map) override
    {
        return take(requestKind::add, cmd, map, {});
    }
    bool remove(const QString &cmd, QVariantMap &map) override
    {
        return take(requestKind::remove, cmd, map, {});
    }
    // The meter port is the link's own answer, no device request.
    bool get(const QString &cmd, QVariantMap &map) override
    {
        if (cmd == QLatin1String("cmd_UDPPort")) {
            map.insert(QStringLiteral("no"), udpPort);
            return true;
        }
        return take(requestKind::get, cmd, map, {});
    }
    bool set(const QString &cmd, QVariantMap &map) override
    {
        return take(requestKind::set, cmd, map, {});
    }
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        return take(requestKind::getList, cmd, keys, list);
    }
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        return take(requestKind::setList, cmd, keys, list);
    }

private:
    static bool applies(
        const QHash<QString, Condition> &table, const QString &name, const QVariantMap &map)
    {
        const auto found = table.constFind(name);
        return found != table.constEnd() && found.value()(map);
    }

    bool take(requestKind kind, const QString &name, const QVariantMap &map,
        const QList<QVariantMap> &list)
    {
        const bool accepted = !applies(m_refusals, name, map);
        m_requests.append(Request{kind, name, map, list, accepted});
        if (!accepted)
            return false;
        const auto scripted = m_scripts.constFind(name);
        const std::optional<QVariantMap> reply
            = scripted != m_scripts.constEnd() ? scripted.value()(map) : echo(map);
        if (!reply)
            return true;
        if (applies(m_holds, name, map))
            m_held.append({name, *reply});
        else
            answer(name, *reply);
        return true;
    }

    // A socket request the device link carried out is followed by the
    // link's own notification.
    void answer(const QString &name, const QVariantMap &reply)
    {
        if (!manager)
            return;
        manager->notify(name, {reply});
        if (qint32(reply.value(QStringLiteral("result")).toUInt()) < 0)
            return;
        if (name == QLatin1String("cmd_OpenSocket"))
            manager->notify(QStringLiteral("ntf_OpenSocket"), {});
        else if (name == QLatin1String("cmd_CloseSocket"))
            manager->notify(QStringLiteral("ntf_CloseSocket"), {});
    }

    QList<Request> m_requests;
    QHash<QString, Script> m_scripts;
    QHash<QString, Condition> m_refusals;
    QHash<QString, Condition> m_holds;
    QList<QPair<QString, QVariantMap>> m_held;
};
