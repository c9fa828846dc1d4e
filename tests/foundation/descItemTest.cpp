/*
 * Checks descItem, an attribute map whose children are descItem pointers filed by key and owned by
 * the parent. A counted subclass tracks live records. The counts after addChild, replacement and
 * clearChildren show which records the parent deletes and which stay with the caller.
 */
#include "descItem.h"

#include <gtest/gtest.h>

namespace {

// Counts live records, so that ownership mistakes show as wrong counts.
struct countedItem : descItem
{
    static int alive;
    // A null attribute name makes a record with no attributes, which addChild refuses unless it
    // has children of its own.
    explicit countedItem(const QString &attribute = QStringLiteral("a"))
    {
        ++alive;
        if (!attribute.isNull())
            insert(attribute, QString());
    }
    ~countedItem() override { --alive; }
};
int countedItem::alive = 0;

class DescItem : public testing::Test
{
protected:
    // The count is a static shared by every test, so each test starts from zero.
    void SetUp() override { countedItem::alive = 0; }
};

TEST_F(DescItem, addChildAcceptsAttributesOrChildren)
{
    descItem parent;
    // A child whose one attribute has an empty value still counts as filled.
    EXPECT_TRUE(parent.addChild("empty-value", new countedItem("a")));

    auto *withChildOnly = new countedItem(QString());
    EXPECT_TRUE(withChildOnly->addChild("x", new countedItem));
    EXPECT_TRUE(parent.addChild("nested", withChildOnly));
    EXPECT_EQ(countedItem::alive, 3);

    parent.clearChildren();
    // clearChildren deletes the whole subtree, taking three live records down to zero.
    EXPECT_EQ(countedItem::alive, 0);
    EXPECT_TRUE(parent.children.isEmpty());
}

TEST_F(DescItem, refusedChildStaysTheCallers)
{
    descItem parent;
    countedItem bare{QString()};
    countedItem filled;
    EXPECT_FALSE(parent.addChild("k", nullptr));
    // A null child, a child with neither attributes nor children, and an empty key are each
    // refused. The parent takes no ownership, so both stack records stay counted.
    EXPECT_FALSE(parent.addChild("k", &bare));
    EXPECT_FALSE(parent.addChild("", &filled));
    EXPECT_TRUE(parent.children.isEmpty());
    EXPECT_EQ(countedItem::alive, 2);
}

TEST_F(DescItem, sameKeyReplacesAndDestroysTheEarlierChild)
{
    {
        descItem parent;
        auto *second = new countedItem;
        EXPECT_TRUE(parent.addChild("k", new countedItem));
        // The second add under the same key deletes the first child, so only one record stays
        // alive.
        EXPECT_TRUE(parent.addChild("k", second));
        EXPECT_EQ(countedItem::alive, 1);
        EXPECT_EQ(parent.child("k"), second);
    }
    EXPECT_EQ(countedItem::alive, 0);
}

// Filing a child again under its own key must not destroy it.
TEST_F(DescItem, sameChildUnderTheSameKeyIsKept)
{
    descItem parent;
    auto *child = new countedItem;
    EXPECT_TRUE(parent.addChild("k", child));
    // Re-adding the same pointer under its key neither deletes nor duplicates it.
    EXPECT_TRUE(parent.addChild("k", child));
    EXPECT_EQ(countedItem::alive, 1);
    EXPECT_EQ(parent.child("k"), child);
}

TEST_F(DescItem, childrenComeInKeyTextOrder)
{
    descItem parent;
    for (const char *key : {"2", "10", "1"})
        parent.addChild(key, new countedItem);
    // Keys sort as text, so "10" comes before "2".
    EXPECT_EQ(parent.childNames(), (QStringList{"1", "10", "2"}));
    EXPECT_NE(parent.child("10"), nullptr);
    EXPECT_EQ(parent.child("3"), nullptr);
}

TEST_F(DescItem, destroyingTheRootDestroysTheTree)
{
    {
        descItem root;
        auto *level1 = new countedItem;
        auto *level2 = new countedItem;
        level2->addChild("c", new countedItem);
        level1->addChild("b", level2);
        root.addChild("a", level1);
        root.clearChildren();
        // A second clearChildren does nothing, and the root stays usable afterwards.
        root.clearChildren();
        root.insert("x", "y");
        root.addChild("again", new countedItem);
        // Only the "again" child lives; the root's destructor deletes it when the scope ends.
        EXPECT_EQ(countedItem::alive, 1);
    }
    EXPECT_EQ(countedItem::alive, 0);
}

} // namespace
