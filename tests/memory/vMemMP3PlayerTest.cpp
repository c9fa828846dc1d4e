/*
 * Tests vMemMP3Player, a library of numbered song items in which each item has an owner (its
 * deleteKey) that alone may delete it. The tests cover settings round trips through storeItem and
 * recallItem, reuse of the smallest free number, deletes limited to one owner, refusal of
 * malformed numbers, owners and bytes, and project save and load. They also cover the library
 * document read and written by getLibData and setLibData. library() and item() build such
 * documents by hand, so that reading can be tested against duplicate and malformed entries.
 */
#include "playerFixture.h"

#include <QDomDocument>

#include <gtest/gtest.h>

namespace {

// Song settings; play is the only field that varies, so a recall can tell which song came back.
QVariantMap song(const QString &name, int play)
{
    return {{"mp3_folder", "music"}, {"mp3_name", name}, {"mp3_oneShot", 1}, {"mp3_startStop", 1},
        {"mp3_play", play}, {"mp3_startMode", 0}};
}

QByteArray library(const QString &items)
{
    // Wraps the given item elements in the library's vMemMp3Player root element.
    return QStringLiteral("<vMemMp3Player>%1</vMemMp3Player>").arg(items).toUtf8();
}

// One item element: number, owning deleteKey, and the bytes in base64. Empty bytes give an empty
// data attribute.
QString item(const QString &id, const QString &owner, const QByteArray &bytes)
{
    return QStringLiteral("<item id=\"%1\" deleteKey=\"%2\" data=\"%3\"/>")
        .arg(id, owner, QString::fromLatin1(bytes.toBase64()));
}

class MP3Library : public playerFixture
{
protected:
    // Returns the number the player assigned, as text.
    QString store(const QString &owner, const QVariantMap &settings)
    {
        QString number;
        EXPECT_TRUE(player.storeItem(number, owner, settings));
        return number;
    }
};

TEST_F(MP3Library, settingsRoundTripThroughTheSdPlayerPreset)
{
    // A fresh fixture has no items, so the first number is "1".
    const QString number = store("gpiInMp3Keys", song("intro.mp3", 2));
    EXPECT_EQ(number, "1");
    store("gpiInMp3Keys", song("other.mp3", 1)); // leaves other settings in the component

    QVariantMap settings;
    ASSERT_TRUE(player.recallItem(settings, number));
    EXPECT_EQ(settings.value("mp3_folder").toString(), "music");
    EXPECT_EQ(settings.value("mp3_name").toString(), "intro.mp3");
    EXPECT_EQ(settings.value("mp3_oneShot").toInt(), 1);
    EXPECT_EQ(settings.value("mp3_startStop").toInt(), 1);
    EXPECT_EQ(settings.value("mp3_play").toInt(), 2);
    EXPECT_EQ(settings.value("mp3_startMode").toInt(), 0);

    // Settings the map lacks keep their defaults, not what the last user left.
    const QString empty = store("scheduler", {});
    // The item stored from an empty map recalls defaults, even though other.mp3 with play 1 was
    // the last song written.
    ASSERT_TRUE(player.recallItem(settings, empty));
    EXPECT_EQ(settings.value("mp3_name").toString(), "");
    EXPECT_EQ(settings.value("mp3_play").toInt(), 0);
}

// After items 1, 2 and 3 are stored and 2 is deleted, the next store takes 2 rather than 4.
TEST_F(MP3Library, theSmallestFreeNumberIsReused)
{
    EXPECT_EQ(store("gpiInMp3Keys", song("a", 0)), "1");
    EXPECT_EQ(store("gpiInMp3Keys", song("b", 0)), "2");
    EXPECT_EQ(store("gpiInMp3Keys", song("c", 0)), "3");
    ASSERT_TRUE(player.deleteItem("gpiInMp3Keys", "2"));
    EXPECT_TRUE(bytesOf("2").isEmpty());
    EXPECT_EQ(store("gpiInMp3Keys", song("d", 0)), "2");
    QVariantMap settings;
    ASSERT_TRUE(player.recallItem(settings, "2"));
    EXPECT_EQ(settings.value("mp3_name").toString(), "d");
}

// deleteItems with an empty number removes every item of that owner. Given another owner's number,
// it succeeds but removes nothing.
TEST_F(MP3Library, ownersDeleteOnlyTheirOwnItems)
{
    const QString a = storeBytes("gpiInMp3Keys", "a");
    const QString b = storeBytes("scnMp3Key", "b");
    const QString c = storeBytes("gpiInMp3Keys", "c");

    // Another owner's number is not removed.
    QStringList removed;
    ASSERT_TRUE(player.deleteItems(removed, "scnMp3Key", a));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(bytesOf(a), "a");

    ASSERT_TRUE(player.deleteItems(removed, "gpiInMp3Keys", QString()));
    // Removed numbers come back in ascending order, and b, which belongs to scnMp3Key, stays.
    EXPECT_EQ(removed, QStringList({a, c}));
    EXPECT_TRUE(bytesOf(a).isEmpty());
    EXPECT_EQ(bytesOf(b), "b");

    // The freed number goes to another owner, whom a later delete-all of the
    // first leaves alone.
    EXPECT_EQ(storeBytes("scheduler", "d"), a);
    removed.clear();
    ASSERT_TRUE(player.deleteItems(removed, "gpiInMp3Keys", QString()));
    EXPECT_TRUE(removed.isEmpty());
    EXPECT_EQ(bytesOf(a), "d");
}

TEST_F(MP3Library, badNumbersOwnersAndBytesAreRefused)
{
    storeBytes("scnMp3Key", "a");
    // Only plain decimal numbers from 1 to 65535 are accepted: zero, letters, empty text, 65536,
    // signs, a leading space and a decimal point are all refused. A refused recall leaves the
    // caller's map untouched.
    for (const char *number : {"0", "x", "", "65536", "-1", "+1", " 1", "1.0"}) {
        SCOPED_TRACE(number);
        QVariantMap settings{{"kept", true}};
        EXPECT_FALSE(player.recallItem(settings, number));
        EXPECT_EQ(settings, QVariantMap({{"kept", true}}));
        QByteArray bytes;
        EXPECT_FALSE(player.itemData(bytes, number));
    }
    for (const char *number : {"0", "x", "65536"}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(player.deleteItem("scnMp3Key", number));
    }
    QVariantMap settings;
    // Number 2 is in range but free.
    EXPECT_FALSE(player.recallItem(settings, "2")); // no such item
    QString number;
    // An empty owner, or empty bytes, makes a store or delete fail. Item 1 is still intact
    // afterwards.
    EXPECT_FALSE(player.storeBytes(number, QString(), "b"));
    EXPECT_FALSE(player.storeBytes(number, "scnMp3Key", QByteArray()));
    EXPECT_FALSE(player.storeItem(number, QString(), song("a", 0)));
    EXPECT_FALSE(player.deleteItem(QString(), "1"));
    EXPECT_EQ(bytesOf("1"), "a");
}

TEST_F(MP3Library, projectSaveAndLoadKeepNumbersBytesAndOwners)
{
    storeBytes("gpiInMp3Keys", "one");
    // The explicit length of 6 keeps the leading zero byte, which would otherwise end the C
    // string.
    storeBytes("scnMp3Key", QByteArray("\x00\xff two", 6));
    storeBytes("gpiInMp3Keys", "three");
    // Deleting item 1 leaves items 2 and 3, so the saved library has a gap that loading must keep.
    player.deleteItem("gpiInMp3Keys", "1");
    const QByteArray before = libData();

    QDomDocument document;
    QDomElement project = document.createElement("marshaller");
    document.appendChild(project);
    QDomElement device = document.createElement("device");
    project.appendChild(device);
    ASSERT_TRUE(player.saveProject("cmd_SaveProject", device));
    // saveProject adds a vMemMp3Player element under the device element.
    EXPECT_EQ(device.firstChildElement().tagName(), "vMemMp3Player");

    vMemMP3Player loaded(virtualMemory());
    // Both checkProject and loadProject are given the project root, not the device element.
    ASSERT_TRUE(loaded.checkProject("cmd_LoadProject", project));
    ASSERT_TRUE(loaded.loadProject("cmd_LoadProject", project));
    QVariantMap map;
    ASSERT_TRUE(loaded.getLibData(map));
    EXPECT_EQ(map.value("data").toByteArray(), before);
    EXPECT_EQ(device.firstChildElement().tagName(), "vMemMp3Player"); // the project is not changed
    QStringList removed;
    ASSERT_TRUE(loaded.deleteItems(removed, "gpiInMp3Keys", QString()));
    // Owners survive the round trip: item 1 was deleted and item 2 belongs to scnMp3Key, so only
    // item 3 belongs to gpiInMp3Keys.
    EXPECT_EQ(removed, QStringList({"3"}));

    // The library document travels the same way.
    QVariantMap data{{"data", before}};
    vMemMP3Player received(virtualMemory());
    ASSERT_TRUE(received.setLibData(data));
    QVariantMap again;
    ASSERT_TRUE(received.getLibData(again));
    EXPECT_EQ(again.value("data").toByteArray(), before);

    // A project without a library empties it.
    QDomElement bare = document.createElement("marshaller");
    // bare has no children; loading it must leave the library without any item element.
    ASSERT_TRUE(received.loadProject("cmd_LoadProject", bare));
    EXPECT_TRUE(received.getLibData(again));
    EXPECT_FALSE(again.value("data").toByteArray().contains("<item"));
}

TEST_F(MP3Library, readingSkipsBadItemsAndKeepsTheFirstOfANumber)
{
    // When two items share number 5, the first is kept. Numbers 0, x and 65536 are skipped, as are
    // item 6 (no owner), item 7 (empty data), item 8 (hand-written data) and element 9 (not an
    // item tag). 65535, the largest number, loads.
    QVariantMap data{{"data",
        library(item("5", "scnMp3Key", "first") + item("5", "scheduler", "second")
            + item("0", "scnMp3Key", "zero") + item("x", "scnMp3Key", "x")
            + item("65536", "scnMp3Key", "big") + item("6", "", "noOwner")
            + item("7", "scnMp3Key", "") + "<item id=\"8\" deleteKey=\"scnMp3Key\" data=\"!!\"/>"
            + "<other id=\"9\" deleteKey=\"scnMp3Key\" data=\"QQ==\"/>"
            + item("65535", "pnlMp3Keys", "last"))}};
    ASSERT_TRUE(player.setLibData(data));
    EXPECT_EQ(bytesOf("5"), "first");
    EXPECT_EQ(bytesOf("65535"), "last");
    for (const char *number : {"6", "7", "8", "9"})
        EXPECT_TRUE(bytesOf(number).isEmpty()) << number;
    QStringList removed;
    // The second number-5 item, owned by scheduler, was dropped, so scheduler owns nothing.
    ASSERT_TRUE(player.deleteItems(removed, "scheduler", QString()));
    EXPECT_TRUE(removed.isEmpty());
    ASSERT_TRUE(player.deleteItems(removed, "scnMp3Key", QString()));
    EXPECT_EQ(removed, QStringList({"5"}));
}

TEST_F(MP3Library, aDocumentThatIsNotALibraryChangesNothing)
{
    storeBytes("gpiInMp3Keys", "kept");
    const QByteArray before = libData();
    // Refused documents: no data key, a document with a different root element, text that is not
    // XML, and a valid empty library padded with 8 MiB of spaces. Each must leave the library
    // byte-for-byte as it was.
    const QList<QVariantMap> refused = {
        {},
        {{"data", QByteArray("<scenes><item id=\"1\" deleteKey=\"a\" data=\"QQ==\"/></scenes>")}},
        {{"data", QByteArray("not xml")}},
        {{"data", library(QString()) + QByteArray(8 * 1024 * 1024, ' ')}},
    };
    for (QVariantMap map : refused) {
        EXPECT_FALSE(player.setLibData(map));
        EXPECT_EQ(libData(), before);
    }
}

} // namespace
