#pragma once

#include "basedItem.h"
#include "deviceDescriptor.h"
#include "pnl.h"
#include "vCptMems.h"
#include "vMemMP3Player.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTime>

#include <gtest/gtest.h>

#include <memory>

// What the wall-panel branch sees of the device root: it records the
// notifications and the library requests, and lists the libraries a test
// gives it.
class panelOwner : public basedItem
{
public:
    QStringList names;
    QList<QList<QVariantMap>> lists;
    QStringList libraryCalls;
    QList<QVariantMap> libraries;

    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *) override
    {
        names.append(name);
        lists.append(list);
        return true;
    }
    bool getList(const QString &cmd, QVariantMap &, QList<QVariantMap> &list) override
    {
        libraryCalls.append("getList " + cmd);
        list = libraries;
        return cmd == "cmd_PnlLib";
    }
    bool set(const QString &cmd, QVariantMap &map) override
    {
        libraryCalls.append(cmd + " " + map.value("libID").toString());
        return true;
    }
};

// The requests the panel tests send to the node under test: the branch, or
// the device root above it.
class panelRequests : public testing::Test
{
protected:
    virtual basedItem *node() = 0;

    bool configure(QList<QVariantMap> list)
    {
        QVariantMap keys;
        return node()->setList("cmd_PnlInfo", keys, list);
    }
    QList<QVariantMap> list(const QString &cmd, QVariantMap keys = {})
    {
        QList<QVariantMap> result;
        EXPECT_TRUE(node()->getList(cmd, keys, result)) << cmd.toStdString();
        return result;
    }
    QVariantMap get(const QString &cmd, QVariantMap map)
    {
        return node()->get(cmd, map) ? map : QVariantMap{{"refused", true}};
    }
    bool set(const QString &cmd, QVariantMap map) { return node()->set(cmd, map); }
};

// The branch built on its own, over a device descriptor that names `panels`
// wall panels (none for -1), the editor folder's panel descriptors and a real
// player library.
class panelBranch : public panelRequests
{
protected:
    basedItem *node() override { return branch.get(); }
    void build(int panels, const QString &descriptorFolder = QStringLiteral(QAD_EDITOR_DIR))
    {
        const QString count
            = panels < 0 ? QString() : QStringLiteral("<PNL num=\"%1\"/>").arg(panels);
        ASSERT_TRUE(descriptor.setContent(QStringLiteral("<Dev>%1</Dev>").arg(count)));
        ASSERT_TRUE(QDir(temp.path()).mkpath("DEV"));
        branch = std::make_unique<pnl>(
            &descriptor, temp.path(), "DEV", descriptorFolder, &player, &owner);
    }


    static vCptMems &virtualMemory()
    {
        static vCptMems memory;
        return memory;
    }

    QTemporaryDir temp;
    deviceDescriptor descriptor;
    vMemMP3Player player{virtualMemory()};
    panelOwner owner;
    std::unique_ptr<pnl> branch;
};

inline QVariantMap defaultDimmer()
{
    return {{"pnlLed", 2u}, {"pnlInactiveMode", false}, {"pnlInactiveLed", 0u},
        {"pnlInactiveWaitTime", QTime(0, 0, 5)}, {"pnlPanelLock", false}};
}
