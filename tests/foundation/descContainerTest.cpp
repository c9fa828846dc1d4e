/*
 * Checks descContainer, a cache of device descriptors keyed by model and indexed by device uid.
 * loadDescriptor reads "<model>.dev" from a folder, either plain or CScramble-encoded, once per
 * model, and every later device of that model gets the same pointer. Failed reads cache nothing,
 * so they are tried again. listByModel and listByUid return maps whose "descItem" entry carries
 * the descriptor pointer, which descriptorFromMap recovers. Unit descriptors must also name their
 * own model in _model.
 */
#include "descContainer.h"
#include "fileHelpers.h"
#include "scramble.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray amp = "<Dev _model=\"QAD2470\"><Scns num=\"100\"/></Dev>";
const QByteArray unit = "<Dev _model=\"RV3P\"><Mem id=\"512\" type=\"external\"/></Dev>";

class DescContainer : public testing::Test
{
protected:
    // Each test gets a fresh empty folder that is removed along with the fixture.
    QTemporaryDir temp;
    descContainer container;

    // An ASSERT inside a void helper ends only this helper, not the calling test.
    void write(const QString &name, const QByteArray &bytes)
    {
        ASSERT_TRUE(writeFile(temp.filePath(name), bytes));
    }

    // No model and no device is listed.
    bool nothingCached()
    {
        // Both listings append into one list, so an empty list means neither a model nor a uid is
        // cached.
        QList<QVariantMap> list;
        container.listByModel(list);
        container.listByUid(list);
        return list.isEmpty();
    }
};

// The file is read once per model: the second device of the model gets the
// cached descriptor even though the file is gone.
TEST_F(DescContainer, readsAModelOnceForEveryDevice)
{
    write("QAD2470.dev", CScramble::encode(amp));
    deviceDescriptor *first = nullptr;
    ASSERT_TRUE(container.loadDescriptor(&first, "QAD2470", "{uid-1}", temp.path()));
    ASSERT_NE(first, nullptr);
    // With the file gone, the second load can only succeed from the cache.
    ASSERT_TRUE(QFile::remove(temp.filePath("QAD2470.dev")));

    deviceDescriptor *second = nullptr;
    ASSERT_TRUE(container.loadDescriptor(&second, "QAD2470", "{uid-2}", temp.path()));
    EXPECT_EQ(second, first);
    QString model;
    // Reading _model from the shared pointer shows the cached descriptor holds parsed content.
    EXPECT_TRUE(second->getAttribute(0, "_model", model));
    EXPECT_EQ(model, QString("QAD2470"));

    QVariantMap map;
    // A cache hit still indexes the new uid, giving the same pointer as the first load.
    ASSERT_TRUE(container.descriptorByUid(map, "{uid-2}"));
    EXPECT_EQ(descriptorFromMap(map), first);
}

TEST_F(DescContainer, missingFileFailsEachTimeAndIsTriedAgain)
{
    deviceDescriptor *d = nullptr;
    EXPECT_FALSE(container.loadDescriptor(&d, "QAD2470", "u", temp.path()));
    // The second failure shows a miss leaves no entry behind, and d stays null.
    EXPECT_FALSE(container.loadDescriptor(&d, "QAD2470", "u", temp.path()));
    EXPECT_EQ(d, nullptr);
    EXPECT_TRUE(nothingCached());

    // A malformed file fails too; once it is rewritten as valid plain XML the load succeeds, so
    // none of the failures stuck.
    write("QAD2470.dev", "<Dev><broken>");
    EXPECT_FALSE(container.loadDescriptor(&d, "QAD2470", "u", temp.path()));
    write("QAD2470.dev", amp);
    EXPECT_TRUE(container.loadDescriptor(&d, "QAD2470", "u", temp.path()));
    EXPECT_NE(d, nullptr);
}

TEST_F(DescContainer, refusesMissingArgumentsAndUnsafeModelNames)
{
    write("QAD2470.dev", amp);
    ASSERT_TRUE(QDir(temp.path()).mkdir("sub"));
    write("outside.dev", amp);
    const QString sub = temp.filePath("sub");

    deviceDescriptor *d = nullptr;
    // A null out-pointer, an empty model and an empty uid are each refused.
    EXPECT_FALSE(container.loadDescriptor(nullptr, "QAD2470", "u", temp.path()));
    EXPECT_FALSE(container.loadDescriptor(&d, "", "u", temp.path()));
    EXPECT_FALSE(container.loadDescriptor(&d, "QAD2470", "", temp.path()));
    // Loading from sub makes "../outside" point at a real outside.dev, so the refusal has to come
    // from the name itself. Names with separators, dots, backslashes or a drive prefix are all
    // refused.
    for (const char *model : {"../outside", "..", ".", "a/b", "a\\b", "c:outside"})
        EXPECT_FALSE(container.loadDescriptor(&d, model, "u", sub)) << model;
    // A 129-character name is refused as well.
    EXPECT_FALSE(container.loadDescriptor(&d, QString(129, QChar('a')), "u", sub));
    EXPECT_EQ(d, nullptr);

    // None of the refused calls may leave a model cached.
    QList<QVariantMap> list;
    container.listByModel(list);
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(DescContainer, removingADeviceKeepsItsModel)
{
    write("QAD2470.dev", amp);
    deviceDescriptor *d = nullptr;
    ASSERT_TRUE(container.loadDescriptor(&d, "QAD2470", "u", temp.path()));
    // removeDevice returns true even for a uid that was never indexed.
    EXPECT_TRUE(container.removeDevice("u"));
    EXPECT_TRUE(container.removeDevice("never indexed"));

    QVariantMap map{{"keep", 1}};
    // A failed lookup leaves the map untouched.
    EXPECT_FALSE(container.descriptorByUid(map, "u"));
    EXPECT_EQ(map, (QVariantMap{{"keep", 1}}));
    // A successful lookup adds its entries while keeping "keep"; the model survives removal of its
    // only device.
    EXPECT_TRUE(container.descriptorByModel(map, "QAD2470"));
    EXPECT_EQ(descriptorFromMap(map), d);
    EXPECT_EQ(map.value("keep"), QVariant(1));
    EXPECT_FALSE(container.descriptorByModel(map, "RV3P"));

    QList<QVariantMap> list;
    container.listByModel(list);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].value("devModel"), QVariant("QAD2470"));
}

TEST_F(DescContainer, listsInKeyOrder)
{
    // listByUid appends rather than clears: the earlier entry stays, and an empty cache adds
    // nothing yet still returns true.
    QList<QVariantMap> list{{{"before", true}}};
    EXPECT_TRUE(container.listByUid(list));
    EXPECT_EQ(list.size(), 1);

    write("QAD2470.dev", amp);
    write("RV3P.dev", unit);
    deviceDescriptor *ampDesc = nullptr;
    deviceDescriptor *unitDesc = nullptr;
    // Loading {b}, {c}, {a} in that order lets the listing show key order rather than load order.
    ASSERT_TRUE(container.loadDescriptor(&unitDesc, "RV3P", "{b}", temp.path()));
    ASSERT_TRUE(container.loadDescriptor(&ampDesc, "QAD2470", "{c}", temp.path()));
    ASSERT_TRUE(container.loadDescriptor(&ampDesc, "QAD2470", "{a}", temp.path()));

    list.clear();
    EXPECT_TRUE(container.listByUid(list));
    ASSERT_EQ(list.size(), 3);
    const QStringList uids{"{a}", "{b}", "{c}"};
    const QList<deviceDescriptor *> descs{ampDesc, unitDesc, ampDesc};
    for (int i = 0; i < 3; ++i) {
        // Each uid entry holds exactly these three keys, with cmd_UuidDesc an empty string.
        EXPECT_EQ(list[i].keys(), (QStringList{"cmd_UuidDesc", "descItem", "devUID"}));
        EXPECT_EQ(list[i].value("cmd_UuidDesc"), QVariant(QString()));
        EXPECT_EQ(list[i].value("devUID").toString(), uids[i]);
        EXPECT_EQ(descriptorFromMap(list[i]), descs[i]);
    }

    list.clear();
    // Model entries follow model-name order, so QAD2470 comes before RV3P.
    EXPECT_TRUE(container.listByModel(list));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value("devModel"), QVariant("QAD2470"));
    EXPECT_EQ(list[1].value("devModel"), QVariant("RV3P"));
    EXPECT_TRUE(list[1].contains("cmd_ModelDesc"));
    EXPECT_EQ(descriptorFromMap(list[1]), unitDesc);
}

// A unit's file that holds another model's descriptor is refused like a
// damaged one: nothing is cached, so the unit's own descriptor still loads
// once the file is mended. The device's own descriptor is taken as it is.
TEST_F(DescContainer, aUnitDescriptorMustNameItsOwnModel)
{
    deviceDescriptor *d = nullptr;
    std::unique_ptr<deviceDescriptor> probe;
    // The rejected contents are another model, the right name in other case, no _model at all, and
    // another root.
    const QByteArray otherModels[] = {amp, "<Dev _model=\"rv3p\"/>", "<Dev/>", "<Mems/>"};
    for (const QByteArray &other : otherModels) {
        SCOPED_TRACE(other.toStdString());
        write("RV3P.dev", other);
        // findUnitDescriptor reads into probe without caching and returns null for each wrong
        // file.
        EXPECT_EQ(container.findUnitDescriptor("RV3P", temp.path(), probe), nullptr);
        EXPECT_FALSE(container.loadUnitDescriptor(&d, "RV3P", "{unit}", temp.path()));
    }
    EXPECT_EQ(d, nullptr);
    EXPECT_TRUE(nothingCached());

    write("RV3P.dev", CScramble::encode(unit));
    // A fresh find returns probe's own descriptor and still caches nothing; only
    // loadUnitDescriptor caches.
    const deviceDescriptor *found = container.findUnitDescriptor("RV3P", temp.path(), probe);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, probe.get());
    EXPECT_TRUE(nothingCached());
    ASSERT_TRUE(container.loadUnitDescriptor(&d, "RV3P", "{unit}", temp.path()));
    EXPECT_NE(d, nullptr);
    // Cached now, the descriptor is found without its file.
    ASSERT_TRUE(QFile::remove(temp.filePath("RV3P.dev")));
    // Once cached, find returns the cached pointer instead of reading the file.
    EXPECT_EQ(container.findUnitDescriptor("RV3P", temp.path(), probe), d);

    write("QAD2470.dev", unit);
    // The ordinary loader takes a QAD2470 file that names RV3P without checking the model.
    EXPECT_TRUE(container.loadDescriptor(&d, "QAD2470", "{device}", temp.path()));
    // That cached descriptor is not the unit model's either.
    EXPECT_FALSE(container.loadUnitDescriptor(&d, "QAD2470", "{unit 2}", temp.path()));
    QVariantMap map;
    // The refused unit load must not index its uid.
    EXPECT_FALSE(container.descriptorByUid(map, "{unit 2}"));
}

TEST(DescriptorFromMap, nullWithoutAPointer)
{
    // A missing entry, a string or an integer gives null; only a value made by descriptorToVariant
    // yields a pointer.
    EXPECT_EQ(descriptorFromMap({}), nullptr);
    EXPECT_EQ(descriptorFromMap({{"descItem", QString("0x1234")}}), nullptr);
    EXPECT_EQ(descriptorFromMap({{"descItem", 1234}}), nullptr);
    deviceDescriptor d;
    EXPECT_EQ(descriptorFromMap({{"descItem", descriptorToVariant(&d)}}), &d);
}

TEST(DescriptorPath, joinsFolderAndModel)
{
    // descriptorPath appends ".dev" and adds a separator only when the folder lacks a trailing
    // slash.
    EXPECT_EQ(
        descContainer::descriptorPath("QAD2470", "/x/editor"), QString("/x/editor/QAD2470.dev"));
    EXPECT_EQ(descContainer::descriptorPath("RV3P", "/x/editor/"), QString("/x/editor/RV3P.dev"));
}

} // namespace
