#pragma once

#include "deviceChildren.h"
#include "recordingNode.h"

#include <QMap>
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
    // Asked before a load changes anything, so it leaves the log alone.
    bool canBindUnits(
        const deviceDescriptor &descriptor, const QList<deviceUnitBinding> &units) const override
    {
        unitsCheckedOn = &descriptor;
        unitsChecked = units;
        return bindsUnits;
    }
    deviceDescriptor *builtFrom = nullptr;
    bool bindsUnits = true;
    mutable const deviceDescriptor *unitsCheckedOn = nullptr;
    mutable QList<deviceUnitBinding> unitsChecked;
};

class recordingPlayer : public devicePlayerLibrary
{
public:
    explicit recordingPlayer(QStringList *sharedLog)
        : log(sharedLog)
    {
    }
    ~recordingPlayer() override
    {
        if (destroyed)
            ++*destroyed;
    }
    bool storeItem(QString &number, const QString &owner, const QVariantMap &settings) override
    {
        log->append("player storeItem " + owner);
        if (refusesStore)
            return false;
        number = QString::number(++lastNumber);
        if (keepsItems)
            items.insert(number, {owner, songSettings(settings)});
        return true;
    }
    bool recallItem(QVariantMap &settings, const QString &number) override
    {
        log->append("player recallItem " + number);
        if (!keepsItems)
            return true;
        if (!items.contains(number))
            return false;
        settings.insert(items.value(number).settings);
        return true;
    }
    bool itemData(QByteArray &, const QString &number) override
    {
        log->append("player itemData " + number);
        return true;
    }
    bool deleteItem(const QString &owner, const QString &number) override
    {
        log->append("player deleteItem " + owner + " " + number);
        if (!keepsItems)
            return true;
        if (number.isEmpty()) {
            for (const QString &held : items.keys()) {
                if (items.value(held).owner == owner)
                    items.remove(held);
            }
            return true;
        }
        bool ok = false;
        const uint value = number.toUInt(&ok);
        if (!ok || value < 1 || value > 65535)
            return false;
        if (items.value(number).owner == owner)
            items.remove(number);
        return true;
    }
    QStringList itemsOf(const QString &owner) override
    {
        QStringList numbers;
        for (auto it = items.cbegin(); it != items.cend(); ++it) {
            if (it.value().owner == owner)
                numbers.append(it.key());
        }
        return numbers;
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
    bool checkProject(const QString &cmd, const QDomElement &) const override
    {
        if (checkLog)
            checkLog->append("player check " + cmd);
        return checks;
    }

    // The songs' own keys, as a recall gives them back.
    static QVariantMap songSettings(const QVariantMap &settings)
    {
        QVariantMap song;
        for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
            if (it.key().startsWith("mp3_"))
                song.insert(it.key(), it.value());
        }
        return song;
    }

    struct item
    {
        QString owner;
        QVariantMap settings;
    };

    QStringList *log;
    QByteArray data;
    int lastNumber = 0;
    // With keepsItems, the items stored, by number: a recall of an unknown
    // number and a delete of a non-number (or one outside 1..65535) are
    // refused, as the real library does.
    bool keepsItems = false;
    QMap<QString, item> items;
    bool refusesStore = false;
    bool checks = true;
    QStringList *checkLog = nullptr;
    int *destroyed = nullptr;
};

// Makes the device root's children as recording nodes that share one log,
// one per row of the child table and named as the row; each child's log
// lines begin with its name and its project element is named as the editor
// names it.
class recordingChildFactory : public deviceChildFactory
{
public:
    struct made
    {
        recordingPlayer *player = nullptr;
        recordingMemories *memories = nullptr;
        QMap<QString, recordingNode *> nodes; // by name; not the memories
        QStringList order; // every name, in the order made
        deviceChildContext context;
    };

    devicePlayerLibrary *createPlayerLibrary(const QString &) const override
    {
        if (!makes("player"))
            return nullptr;
        result->player = new recordingPlayer(log);
        result->player->checkLog = checkLog;
        result->player->destroyed = destroyed;
        return result->player;
    }

    deviceMemories *createMemories(const deviceChildContext &context) const override
    {
        result->context = context;
        const QString name = nameOf(deviceChild::memories);
        if (!makes(name))
            return nullptr;
        result->memories = new recordingMemories(context.owner, log, name);
        prepare(result->memories, name);
        return result->memories;
    }

    basedItem *createChild(deviceChild which, const deviceChildContext &context) const override
    {
        result->context = context;
        const QString name = nameOf(which);
        if (!makes(name))
            return nullptr;
        auto *node = new recordingNode(context.owner, log, name);
        prepare(node, name);
        result->nodes.insert(name, node);
        return node;
    }

    recordingNode *node(const QString &name) const { return result->nodes.value(name); }

    // The element each child writes into the "device" element.
    static QString elementOf(const QString &name)
    {
        static const QMap<QString, QString> elements{{"scenes", "SceneTables"},
            {"panels", "pnlCfg"}, {"panelLibs", "pnlLibs"}, {"scpPanels", "scpCfg"}};
        return elements.value(name, name);
    }

    QStringList *log = &ownLog;
    QStringList ownLog;
    made *result = &ownResult;
    made ownResult;
    QString failAt; // the child ("player" or a row's name) that cannot be made
    QStringList *checkLog = nullptr; // handed to every child
    int *destroyed = nullptr; // counts every child deleted, the player too

private:
    static QString nameOf(deviceChild which)
    {
        for (const deviceChildRow &row : deviceChildTable()) {
            if (row.which == which)
                return QLatin1String(row.name);
        }
        return QStringLiteral("child%1").arg(int(which));
    }
    bool makes(const QString &name) const
    {
        if (name == failAt)
            return false;
        result->order.append(name);
        return true;
    }
    template <class Node> void prepare(Node *node, const QString &name) const
    {
        node->element = elementOf(name);
        node->checkLog = checkLog;
        node->destroyed = destroyed;
    }
};
