/*
 * Tests basedMap, the keyed child collection that concrete collections combine with basedItem.
 * collection reproduces that combination and routes notifications to notifyFromChild. sink sits at
 * the top of the tree and records what reaches it. recordingNode children log each call prefixed
 * with their key and count their own destruction through a shared int. The tests cover child
 * selection by key text, the addChild ownership rules, deletion on remove, clear and destruction,
 * the order and stopping rules of getAll, setAll, saveAll, loadAll and checkAll, and how
 * notifications gain each collection's key on the way up.
 */
#include "basedMap.h"
#include "recordingNode.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// A collection as the concrete ones are made: basedItem first, basedMap
// second, notifications handed to notifyFromChild.
class collection : public basedItem, public basedMap
{
public:
    // Both bases get the same owner; basedMap also gets the name of the key it selects children
    // by, "mem" by default.
    explicit collection(basedItem *owner, const QString &key = "mem")
        : basedItem(owner)
        , basedMap(owner, key)
    { }
    // Without this override, notifications would go up without the collection writing its key into
    // them.
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *origin) override
    {
        return notifyFromChild(name, list, origin);
    }
};

// The top of a tree: keeps what reached it.
class sink : public basedItem
{
public:
    // Always accepts, so the caller sees true whenever a notification reaches the top.
    bool notifyUp(const QString &name, QList<QVariantMap> &list, basedItem *) override
    {
        names.append(name);
        lists.append(list);
        return true;
    }
    QStringList names;
    QList<QList<QVariantMap>> lists;
};

class BasedMap : public testing::Test
{
protected:
    // Declared before items, which takes its address: members are built in declaration order and
    // destroyed in reverse, so items and its children go before top.
    sink top;
    collection items{&top};
    QStringList log;
    int destroyed = 0;

    // The node logs with its key as prefix and adds to destroyed when deleted. After a successful
    // addChild, the collection owns it.
    recordingNode *addNode(const QString &key)
    {
        auto *node = new recordingNode(&items, &log, key);
        node->destroyed = &destroyed;
        EXPECT_TRUE(items.addChild({{"mem", key}}, node));
        return node;
    }
};

// Child selection for every child operation: the key's value as text, so a
// number selects the child keyed by its decimal text; a map without the key
// or with an unknown key reaches no child.
TEST_F(BasedMap, selectsTheChildByTheKeysText)
{
    // With keys "2" and "10", the integer 10 must select "10" through its decimal text.
    addNode("2");
    addNode("10");
    struct row
    {
        QVariantMap map;
        bool reached;
        QString expected;
    };
    const QList<row> rows = {
        {{{"mem", 10}}, true, "10"},
        {{{"mem", "2"}}, true, "2"},
        {{{"mem", "3"}}, false, {}},
        {{{"cpt", "2"}}, false, {}},
        {{}, false, {}},
    };
    for (const row &r : rows) {
        log.clear();
        QVariantMap map = r.map;
        QList<QVariantMap> list;
        EXPECT_EQ(items.childAdd("cmd_X", map), r.reached);
        EXPECT_EQ(items.childRemove("cmd_X", map), r.reached);
        EXPECT_EQ(items.childGet("cmd_X", map), r.reached);
        EXPECT_EQ(items.childSet("cmd_X", map), r.reached);
        EXPECT_EQ(items.childGetList("cmd_X", map, list), r.reached);
        EXPECT_EQ(items.childSetList("cmd_X", map, list), r.reached);
        // The prefix each log line of the reached child carries.
        const QString p = r.expected + " ";
        EXPECT_EQ(log,
            r.reached ? QStringList({p + "add cmd_X", p + "remove cmd_X", p + "get cmd_X",
                p + "set cmd_X", p + "getList cmd_X", p + "setList cmd_X"})
                      : QStringList());
    }
}

// Refused adds: a null child, a key already in use, an empty key value, and a map without the key.
// The duplicate and unkeyed nodes are stack objects, so a refused add must not take or delete
// them.
TEST_F(BasedMap, addChildRefusesWithoutTakingOwnership)
{
    recordingNode *first = addNode("1");
    EXPECT_FALSE(items.addChild({{"mem", "1"}}, nullptr));

    recordingNode duplicate(&items);
    recordingNode unkeyed(&items);
    EXPECT_FALSE(items.addChild({{"mem", "1"}}, &duplicate));
    EXPECT_FALSE(items.addChild({{"mem", ""}}, &unkeyed));
    EXPECT_FALSE(items.addChild({{"cpt", "1"}}, &unkeyed));
    EXPECT_EQ(items.children().value("1"), first);
    EXPECT_EQ(items.children().size(), 1);
}

// Removing the absent key 9 counts as success and deletes nothing; a map without the key fails.
// clearChildren deletes the two remaining nodes, bringing the count to 3.
TEST_F(BasedMap, removeAndClearDeleteTheirChildren)
{
    addNode("1");
    addNode("2");
    addNode("3");
    EXPECT_TRUE(items.removeChild({{"mem", "2"}}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(items.removeChild({{"mem", "9"}}));
    EXPECT_FALSE(items.removeChild({{"cpt", "1"}}));
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(items.clearChildren());
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(items.children().isEmpty());
}

// Leaving the scope destroys the collection, which deletes both heap nodes.
TEST(BasedMapLifetime, destructorDeletesTheChildren)
{
    int destroyed = 0;
    {
        collection items(nullptr);
        for (const char *key : {"a", "b"}) {
            auto *node = new recordingNode(&items);
            node->destroyed = &destroyed;
            ASSERT_TRUE(items.addChild({{"mem", key}}, node));
        }
    }
    EXPECT_EQ(destroyed, 2);
}

// getAll asks every child in key order with a map holding only the key and
// keeps the answers of those that accept.
TEST_F(BasedMap, getAllSkipsRefusingChildrenInKeyOrder)
{
    // Key text order puts "10" before "2". Each accepted answer is the child's reply plus its key
    // as text, for example mem "1" with label "one".
    addNode("1")->replies["cmd_Info"] = {{"label", "one"}};
    addNode("2")->refused = {"get cmd_Info"};
    addNode("10")->replies["cmd_Info"] = {{"label", "ten"}};

    QList<QVariantMap> list;
    EXPECT_TRUE(items.getAll("cmd_Info", list));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], QVariantMap({{"mem", "1"}, {"label", "one"}}));
    EXPECT_EQ(list[1], QVariantMap({{"mem", "10"}, {"label", "ten"}}));
    EXPECT_EQ(log, QStringList({"1 get cmd_Info", "10 get cmd_Info", "2 get cmd_Info"}));
}

// An empty list succeeds without any call. Otherwise the calls go in list order and stop at the
// first refusal or unknown key: 3 is never reached after 2 refuses, and 1 is never reached after 7
// is missing. Sets already made stay done.
TEST_F(BasedMap, setAllStopsAtTheFirstFailureKeepingWhatWasDone)
{
    addNode("1");
    addNode("2")->refused = {"set cmd_Info"};
    addNode("3");

    QList<QVariantMap> empty;
    EXPECT_TRUE(items.setAll("cmd_Info", empty));

    QList<QVariantMap> refused{{{"mem", "1"}}, {{"mem", "2"}}, {{"mem", "3"}}};
    EXPECT_FALSE(items.setAll("cmd_Info", refused));
    EXPECT_EQ(log, QStringList({"1 set cmd_Info", "2 set cmd_Info"}));

    log.clear();
    QList<QVariantMap> missing{{{"mem", "3"}}, {{"mem", "7"}}, {{"mem", "1"}}};
    EXPECT_FALSE(items.setAll("cmd_Info", missing));
    EXPECT_EQ(log, QStringList({"3 set cmd_Info"}));
}

// A node holding a collection of its own.
class nodeWithCollection : public basedItem
{
public:
    // inner's owner is this node, so notifications from its children pass through this node to the
    // outer collection.
    explicit nodeWithCollection(basedItem *owner)
        : basedItem(owner)
        , inner(this, "cpt")
    { }
    collection inner;
};

// Every collection on the way up writes its key into every map, replacing
// what the child had put there.
TEST_F(BasedMap, notificationsCarryTheKeysOfEveryCollectionPassed)
{
    auto *node = new nodeWithCollection(&items);
    ASSERT_TRUE(items.addChild({{"mem", "4"}}, node));
    collection *inner = &node->inner;
    auto *leaf = new recordingNode(inner);
    // The integer key 12 is stored, and later written into notifications, as the text "12".
    ASSERT_TRUE(inner->addChild({{"cpt", 12}}, leaf));

    // The stale mem value is replaced by "4"; the second map, which lacks the key, gains it.
    EXPECT_TRUE(leaf->raise("ntf_Changed", {{{"mem", "stale"}, {"val", 1}}, {{"val", 2}}}));
    ASSERT_EQ(top.names, QStringList({"ntf_Changed"}));
    const QList<QVariantMap> expected{
        {{"mem", "4"}, {"cpt", "12"}, {"val", 1}}, {{"mem", "4"}, {"cpt", "12"}, {"val", 2}}};
    EXPECT_EQ(top.lists[0], expected);
    EXPECT_EQ(top.lists[0][0].value("mem").userType(), QMetaType::QString);
}

// Origins that are not children are refused: a node owned by the collection but never added, and
// null. A collection without an owner answers false even for its own child, so nothing reaches
// top.
TEST_F(BasedMap, refusesNotificationsFromStrangers)
{
    addNode("1");
    recordingNode stranger(&items);
    QList<QVariantMap> list{{}};
    EXPECT_FALSE(items.notifyFromChild("ntf_X", list, &stranger));
    EXPECT_FALSE(items.notifyFromChild("ntf_X", list, nullptr));

    collection orphan(nullptr);
    auto *child = new recordingNode(&orphan);
    ASSERT_TRUE(orphan.addChild({{"mem", "1"}}, child));
    EXPECT_FALSE(child->raise("ntf_X", {{}}));
    EXPECT_TRUE(top.names.isEmpty());
}

// saveAll visits children in key text order 1, 10, 2. loadAll stops when 10 refuses, so 2 is never
// loaded. checkAll fails once any child refuses its check.
TEST_F(BasedMap, savesAndLoadsInKeyTextOrderStoppingAtAFailure)
{
    for (const char *key : {"1", "2", "10"})
        addNode(key);
    QDomDocument document;
    QDomElement element = document.createElement("device");

    EXPECT_TRUE(items.saveAll("cmd_SaveProject", element));
    EXPECT_EQ(log,
        QStringList(
            {"1 save cmd_SaveProject", "10 save cmd_SaveProject", "2 save cmd_SaveProject"}));

    log.clear();
    static_cast<recordingNode *>(items.children().value("10"))->refused = {"load cmd_LoadProject"};
    EXPECT_FALSE(items.loadAll("cmd_LoadProject", element));
    EXPECT_EQ(log, QStringList({"1 load cmd_LoadProject", "10 load cmd_LoadProject"}));

    EXPECT_TRUE(items.checkAll("cmd_LoadProject", element));
    static_cast<recordingNode *>(items.children().value("2"))->refused = {"check cmd_LoadProject"};
    EXPECT_FALSE(items.checkAll("cmd_LoadProject", element));
}

} // namespace
