#pragma once

#include "basedItem.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMap>

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A model node that writes down every call it gets as "<op> <cmd>" (after its
// name, when it has one) and keeps the maps it was given. Calls named in
// `refused` ("<op> <cmd>" or just "<cmd>") answer false; answers to get
// requests come from `replies`, those to set requests from `setReplies`
// (merged into the caller's map). Project checks ("check <cmd>") are written
// down only when `checkLog` is set, so that they go to a log of their own or
// join the shared one.
template <class Base>
class recordingNodeOf : public Base
{
public:
    explicit recordingNodeOf(basedItem *owner = nullptr, QStringList *sharedLog = nullptr,
        const QString &name = QString())
        : Base(owner)
        , log(sharedLog ? sharedLog : &ownLog)
        , prefix(name.isEmpty() ? QString() : name + QLatin1Char(' '))
    {
    }
    ~recordingNodeOf() override
    {
        if (destroyed)
            ++*destroyed;
    }

    bool add(const QString &cmd, QVariantMap &map) override { return record("add", cmd, map); }
    bool remove(const QString &cmd, QVariantMap &map) override
    {
        return record("remove", cmd, map);
    }
    bool get(const QString &cmd, QVariantMap &map) override
    {
        const bool ok = record("get", cmd, map);
        if (ok)
            map.insert(replies.value(cmd));
        return ok;
    }
    bool set(const QString &cmd, QVariantMap &map) override
    {
        const bool ok = record("set", cmd, map);
        if (ok)
            map.insert(setReplies.value(cmd));
        return ok;
    }
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        lists.append(list);
        return record("getList", cmd, keys);
    }
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override
    {
        lists.append(list);
        return record("setList", cmd, keys);
    }
    bool saveProject(const QString &cmd, QDomElement &parent) override
    {
        QVariantMap none;
        const bool ok = record("save", cmd, none);
        if (ok && !element.isEmpty())
            parent.appendChild(parent.ownerDocument().createElement(element));
        return ok;
    }
    bool loadProject(const QString &cmd, const QDomElement &) override
    {
        QVariantMap none;
        if (!raisedOnLoad.isEmpty())
            raise(raisedOnLoad, {});
        return record("load", cmd, none);
    }
    bool checkProject(const QString &cmd, const QDomElement &) const override
    {
        const QString call = QStringLiteral("check ") + cmd;
        if (checkLog)
            checkLog->append(prefix + call);
        return !refused.contains(call);
    }

    // Sends a notification up as a node of the tree does.
    bool raise(const QString &name, QList<QVariantMap> list)
    {
        return this->notifyUp(name, list, nullptr);
    }

    QStringList ownLog;
    QStringList *log;
    QString prefix;
    QList<QVariantMap> maps;
    QList<QList<QVariantMap>> lists;
    QSet<QString> refused;  // "<op> <cmd>" or "<cmd>"
    QMap<QString, QVariantMap> replies;
    QMap<QString, QVariantMap> setReplies; // merged into the map of an accepted set
    QString element;        // appended by saveProject when not empty
    QString raisedOnLoad;   // a notification sent up by loadProject when not empty
    int *destroyed = nullptr;
    QStringList *checkLog = nullptr;

protected:
    bool record(const char *op, const QString &cmd, const QVariantMap &map)
    {
        const QString call
            = cmd.isEmpty() ? QLatin1String(op) : QLatin1String(op) + QLatin1Char(' ') + cmd;
        log->append(prefix + call);
        maps.append(map);
        return !refused.contains(call) && !refused.contains(cmd);
    }
};

using recordingNode = recordingNodeOf<basedItem>;
