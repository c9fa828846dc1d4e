/*
 * Drives GPI inputs and scheduler events through the hub's IData. Tests check the song items in
 * the player library, the combined schedule document and the scheduler.xml file in each unit's
 * folder under work. The fixture builds the hub at device status 1 with real children and then
 * marks the com module offline. Inputs and events share one set of song settings. Each library
 * item is read as its number and the owner in its deleteKey, so tests can follow which owner adds
 * and removes which item.
 */
#include "fileHelpers.h"
#include "recordingHub.h"
#include "xmlHelpers.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

const QString unitUID = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

// The GPI inputs and the scheduler on their whole road: the hub's IData at
// device status 1, the device root, the player library on the virtual
// memory, the files in the working folder.
class GpiSchedulerRoad : public hubTest
{
protected:
    // Set here so it is in place before SetUp calls build(1).
    GpiSchedulerRoad() { modules.realChildren = true; }
    void SetUp() override
    {
        build(1);
        // The status is changed only after the hub is built.
        modules.com->status = deviceStatus::offline;
    }

    // Takes the map by value, so tests can pass brace lists and anything hub->set writes into the
    // map stays local.
    bool set(const QString &cmd, QVariantMap map) { return hub->set(cmd, map); }
    QByteArray data(const char *cmd)
    {
        QVariantMap map;
        // EXPECT rather than ASSERT, since gtest's ASSERT can only be used in functions returning
        // void; a failed get yields empty bytes.
        EXPECT_TRUE(hub->get(cmd, map));
        return map.value("data").toByteArray();
    }
    // The player library's items as "number owner".
    QStringList libraryItems()
    {
        QStringList items;
        const QDomNodeList all
            = domFromBytes(data("cmd_Mp3LibDat")).documentElement().elementsByTagName("item");
        for (int i = 0; i < all.size(); ++i) {
            const QDomElement item = all.item(i).toElement();
            // Entries follow document order, e.g. "1 gpiInMp3Keys" for item 1 owned by a GPI
            // input.
            items.append(item.attribute("id") + " " + item.attribute("deleteKey"));
        }
        return items;
    }
    // Each unit's files live in work/<uid> under the temporary folder.
    QString folderOf(const QString &uid) const { return temp.filePath("work/" + uid); }
    QByteArray fileOf(const QString &uid) const
    {
        QByteArray bytes;
        readFile(bytes, folderOf(uid) + "/scheduler.xml");
        return bytes;
    }
    static QVariantMap songSettings()
    {
        return {{"mp3_folder", "songs"}, {"mp3_name", "a.mp3"}, {"mp3_oneShot", 1},
            {"mp3_startStop", 1}, {"mp3_play", 1}, {"mp3_startMode", 1}};
    }
    // Input 3 playing the song.
    static QVariantMap inputSong()
    {
        QVariantMap input = songSettings();
        input.insert({{"chNo", "3"}, {"gpiAssign", 4}, {"devUID", "A"}, {"mem", "512"},
            {"cpt", "1"}, {"gpiTerminal", "3"}});
        return input;
    }
    // A scheduler event playing the song.
    static QVariantMap songEvent()
    {
        QVariantMap event{{"no", "1"}, {"name", "Morning"}, {"scdColor", "1"},
            {"scdDateTime", "07:00"}, {"scdAssign", 3}, {"scdExcepts", QVariantList()},
            {"mem", "512"}, {"cpt", "1"}};
        event.insert(songSettings());
        return event;
    }
};

TEST_F(GpiSchedulerRoad, anInputLeavingItsSongDeletesTheItem)
{
    ASSERT_TRUE(set("cmd_GpiInInfo", inputSong()));
    // The input's song makes one library item, number 1, owned by gpiInMp3Keys.
    ASSERT_EQ(libraryItems(), QStringList({"1 gpiInMp3Keys"}));
    QVariantMap read{{"chNo", "3"}};
    ASSERT_TRUE(hub->get("cmd_GpiInInfo", read));
    EXPECT_EQ(read.value("mp3_name").toString(), "a.mp3");
    EXPECT_EQ(read.value("mp3_folder").toString(), "songs");

    // gpiAssign 0 takes the input off the song, and its item goes.
    ASSERT_TRUE(set("cmd_GpiInInfo", {{"chNo", "3"}, {"gpiAssign", 0}}));
    EXPECT_TRUE(libraryItems().isEmpty());
}

TEST_F(GpiSchedulerRoad, aSongEventReadsBackWithItsSettings)
{
    const QVariantMap event = songEvent();
    QVariantMap keys;
    QList<QVariantMap> events{event};
    ASSERT_TRUE(hub->setList("cmd_Scd", keys, events));
    EXPECT_EQ(libraryItems(), QStringList({"1 scheduler"}));
    QList<QVariantMap> read;
    ASSERT_TRUE(hub->getList("cmd_Scd", keys, read));
    ASSERT_EQ(read.size(), 1);
    EXPECT_FALSE(read[0].contains("cptPstId"));
    // Each written key must come back equal as text, so 3 and "3" match; scdExcepts is left out
    // because a list does not compare as text.
    for (auto it = event.cbegin(); it != event.cend(); ++it) {
        if (it.key() != "scdExcepts") {
            EXPECT_EQ(read[0].value(it.key()).toString(), it.value().toString())
                << it.key().toStdString();
        }
    }
}

// A song item left by a schedule replaced as a document goes with the next
// list write; an input's song stays.
TEST_F(GpiSchedulerRoad, aListWriteLeavesOnlyItsOwnSongItems)
{
    ASSERT_TRUE(set("cmd_GpiInInfo", inputSong()));
    QVariantMap keys;
    QList<QVariantMap> events{songEvent()};
    ASSERT_TRUE(hub->setList("cmd_Scd", keys, events));
    // Replacing device A's events as a document leaves item 2 in the library. The next setList
    // removes it and adds item 3, so the number 2 is not reused.
    ASSERT_TRUE(set("cmd_ScdData", {{"data", "<devEvents><events devUID=\"A\"/></devEvents>"}}));
    ASSERT_EQ(libraryItems(), QStringList({"1 gpiInMp3Keys", "2 scheduler"}));

    ASSERT_TRUE(hub->setList("cmd_Scd", keys, events));
    EXPECT_EQ(libraryItems(), QStringList({"1 gpiInMp3Keys", "3 scheduler"}));
}

// The combined schedule holds this device's file and an attached unit's;
// a write reaches no folder outside them.
TEST_F(GpiSchedulerRoad, theCombinedScheduleCoversTheDeviceAndItsAttachedUnits)
{
    QVariantMap keys;
    QList<QVariantMap> none;
    ASSERT_TRUE(hub->setList("cmd_Scd", keys, none));
    const auto unitsRead = [&] {
        QStringList uids;
        const QDomElement root = domFromBytes(data("cmd_ScdData")).documentElement();
        for (QDomElement e = root.firstChildElement("events"); !e.isNull();
             e = e.nextSiblingElement("events"))
            uids.append(e.attribute("devUID"));
        return uids;
    };
    // Before any unit is attached, the combined schedule holds only device A's events.
    EXPECT_EQ(unitsRead(), QStringList({"A"}));

    QVariantMap unit{
        {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}, {"extFileFolder", QAD_EDITOR_DIR}};
    ASSERT_TRUE(hub->add("cmd_IODev", unit));
    // Adding the unit creates its folder, which the following write fills.
    ASSERT_TRUE(QFileInfo(folderOf(unitUID)).isDir());
    ASSERT_TRUE(set("cmd_ScdData",
        {{"data",
            "<devEvents><events devUID=\"" + unitUID.toUtf8()
                + "\"><event no=\"1\"/></events></devEvents>"}}));
    // The file is written with one-space indentation and a closing newline, as the exact bytes
    // show.
    EXPECT_EQ(fileOf(unitUID), "<events>\n <event no=\"1\"/>\n</events>\n");
    EXPECT_EQ(unitsRead(), QStringList({"A", unitUID}));

    ASSERT_TRUE(QDir().mkpath(folderOf("B")));
    // B is not attached, and "A/../B" would lead into B's folder through A's. The write reports
    // failure, yet A's part is still saved and no file appears in B.
    EXPECT_FALSE(set("cmd_ScdData",
        {{"data",
            "<devEvents><events devUID=\"B\"><event no=\"2\"/></events>"
            "<events devUID=\"A/../B\"><event no=\"3\"/></events>"
            "<events devUID=\"A\"><event no=\"4\"/></events></devEvents>"}}));
    EXPECT_EQ(fileOf("A"), "<events>\n <event no=\"4\"/>\n</events>\n");
    EXPECT_FALSE(QFileInfo::exists(folderOf("B") + "/scheduler.xml"));
}

} // namespace
