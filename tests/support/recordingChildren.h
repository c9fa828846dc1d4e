#pragma once

#include "deviceChildren.h"
#include "recordingNode.h"

#include <QStringList>

// The memory collection as the device root sees it, recording too.
class recordingMemories : public recordingNodeOf<deviceMemories>
{
public:
    using recordingNodeOf<deviceMemories>::recordingNodeOf;
    bool clearMems() override
    {
        QVariantMap none;
        return record("clearMems", {}, none);
    }
    bool buildMems(deviceDescriptor *descriptor, const QString &, const QString &, QObject *) override
    {
        builtFrom = descriptor;
        QVariantMap none;
        return record("buildMems", {}, none);
    }
    deviceDescriptor *builtFrom = nullptr;
};

class recordingPlayer : public devicePlayerLibrary
{
public:
    explicit recordingPlayer(QStringList *sharedLog)
        : log(sharedLog)
    {
    }
    bool getLibData(QVariantMap &map) override
    {
        log->append("player getLibData");
        map.insert("data", data);
        return true;
    }
    bool setLibData(QVariantMap &map) override
    {
        log->append("player setLibData");
        data = map.value("data").toByteArray();
        return true;
    }
    bool saveProject(const QString &cmd, QDomElement &parent) override
    {
        log->append("player save " + cmd);
        parent.appendChild(parent.ownerDocument().createElement("vMemMp3Player"));
        return true;
    }
    bool loadProject(const QString &cmd, const QDomElement &) override
    {
        log->append("player load " + cmd);
        return true;
    }
    bool checkProject(const QString &, const QDomElement &) const override { return checks; }

    QStringList *log;
    QByteArray data;
    bool checks = true;
};

// Makes the device root's children as recording nodes that share one log;
// each child's log lines begin with its name.
class recordingChildFactory : public deviceChildFactory
{
public:
    struct made
    {
        recordingPlayer *player = nullptr;
        recordingMemories *memories = nullptr;
        QMap<QString, recordingNode *> nodes; // by name
        deviceChildContext context;
    };

    devicePlayerLibrary *createPlayerLibrary(vCptMems &, const QString &) const override
    {
        if (!makePlayer)
            return nullptr;
        result->player = new recordingPlayer(log);
        return result->player;
    }

    bool createChildren(const deviceChildContext &context, deviceChildren &children) const override
    {
        result->context = context;
        if (!makeChildren)
            return false;
        result->memories = new recordingMemories(context.owner, log, "mems");
        result->memories->element = "mems";
        children.memories = result->memories;
        const struct
        {
            basedItem **slot;
            const char *name;
            const char *element;
        } table[] = {{&children.scenes, "scenes", "SceneTables"}, {&children.gpiIns, "gpiIns", "gpiIns"},
            {&children.gpiOuts, "gpiOuts", "gpiOuts"}, {&children.scheduler, "scheduler", "scheduler"},
            {&children.panels, "panels", "pnlCfg"}, {&children.panelLibs, "panelLibs", "pnlLibs"},
            {&children.scpPanels, "scpPanels", "scpCfg"}, {&children.scpLibs, "scpLibs", "scpLibs"},
            {&children.protections, "protections", "protections"}};
        for (const auto &entry : table) {
            auto *node = new recordingNode(context.owner, log, entry.name);
            node->element = entry.element;
            result->nodes.insert(entry.name, node);
            *entry.slot = node;
        }
        return true;
    }

    recordingNode *node(const QString &name) const { return result->nodes.value(name); }

    QStringList *log = &ownLog;
    QStringList ownLog;
    made *result = &ownResult;
    made ownResult;
    bool makePlayer = true;
    bool makeChildren = true;
};
