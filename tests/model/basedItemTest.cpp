#include "basedItem.h"
#include "recordingNode.h"

#include <gtest/gtest.h>

namespace {

// A node that routes two commands to one child and one to nobody.
class routingNode : public basedItem
{
public:
    explicit routingNode(basedItem *child)
    {
        addRoute("cmd_Known", child);
        addRoute("cmd_Dangling", nullptr);
    }
};

// Every routed default: a routed command reaches the child with the same
// arguments, an unknown or dangling one answers false without a call.
TEST(BasedItem, routesEveryOperationByCommandName)
{
    recordingNode child;
    child.replies["cmd_Known"] = {{"answer", 7}};
    routingNode node(&child);

    for (const QString cmd : {"cmd_Known", "cmd_Other", "cmd_Dangling"}) {
        const bool routed = cmd == "cmd_Known";
        QVariantMap map{{"mem", "1"}};
        QList<QVariantMap> list;
        EXPECT_EQ(node.add(cmd, map), routed) << cmd.toStdString();
        EXPECT_EQ(node.remove(cmd, map), routed);
        EXPECT_EQ(node.get(cmd, map), routed);
        EXPECT_EQ(map.value("answer").toInt(), routed ? 7 : 0);
        EXPECT_EQ(node.set(cmd, map), routed);
        EXPECT_EQ(node.getList(cmd, map, list), routed);
        EXPECT_EQ(node.setList(cmd, map, list), routed);
    }
    EXPECT_EQ(child.ownLog,
        QStringList({"add cmd_Known", "remove cmd_Known", "get cmd_Known", "set cmd_Known",
            "getList cmd_Known", "setList cmd_Known"}));
    EXPECT_EQ(child.maps.first().value("mem").toString(), "1");
}

TEST(BasedItem, passesTheChildsRefusalOn)
{
    recordingNode child;
    child.refused = {"set cmd_Known"};
    routingNode node(&child);
    QVariantMap map;
    EXPECT_FALSE(node.set("cmd_Known", map));
    EXPECT_TRUE(node.get("cmd_Known", map));
}

// A node above passes a notification on with itself as its origin; the root
// without an owner answers false.
class originRecorder : public basedItem
{
public:
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *from) override
    {
        seen = name;
        seenList = list;
        origin = from;
        return true;
    }
    QString seen;
    QList<QVariantMap> seenList;
    basedItem *origin = nullptr;
};

TEST(BasedItem, notifiesItsOwnerWithItselfAsOrigin)
{
    originRecorder top;
    basedItem middle(&top);
    recordingNode leaf(&middle);
    EXPECT_TRUE(leaf.raise("ntf_Test", {{{"a", 1}}}));
    EXPECT_EQ(top.seen, "ntf_Test");
    EXPECT_EQ(top.origin, &middle);
    EXPECT_EQ(top.seenList.value(0).value("a").toInt(), 1);

    basedItem root;
    QList<QVariantMap> list;
    EXPECT_FALSE(root.notifyUp("ntf_Test", list, nullptr));
}

TEST(BasedItem, savesAndLoadsNothingByDefault)
{
    basedItem node;
    QDomDocument document;
    QDomElement root = document.createElement("root");
    EXPECT_TRUE(node.saveProject("cmd_SaveProject", root));
    EXPECT_FALSE(root.hasChildNodes());
    EXPECT_TRUE(node.loadProject("cmd_LoadProject", root));
    EXPECT_TRUE(node.checkProject("cmd_LoadProject", root));
}

} // namespace
