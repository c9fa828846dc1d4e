/*
 * Tests the device root's scheduler through its "cmd_Scd" list, its combined "cmd_ScdData"
 * document and project loads, with the model's own GPI inputs, outputs and scheduler over a
 * recording player that keeps its items. Helpers build event maps from common keys plus one
 * action's keys. Write and read go through setList and getList, file reads the device folder's
 * scheduler.xml, and songItems lists the player items owned by "scheduler". Each test checks the
 * file bytes, those song items and the hub's notifications together.
 */
#include "fileHelpers.h"
#include "modelChildrenFixture.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Builds one event from the keys every event carries; scdAssign picks the action, and the action
// map is merged last, so its keys override any common key of the same name.
QVariantMap event(const QString &no, quint32 code, const QVariantMap &action = {},
    const QVariantList &exceptions = {})
{
    QVariantMap map{{"no", no}, {"name", "Event " + no}, {"scdColor", "#ff0000"},
        {"scdDateTime", "2026/12/24 18:00"}, {"scdAssign", code}, {"scdExcepts", exceptions}};
    map.insert(action);
    return map;
}

QVariantMap song(const QString &name)
{
    // The recording player keeps only the mp3_ keys as an item's settings, so mem and cpt must
    // travel with the event itself; the read test expects mem back as 512.
    return {{"mem", "512"}, {"cpt", "1"}, {"mp3_folder", "f"}, {"mp3_name", name},
        {"mp3_oneShot", 1}, {"mp3_startStop", 0}, {"mp3_play", 1}, {"mp3_startMode", 2}};
}

QVariantMap parameter()
{
    // A parameter event reads back with the six common keys plus these nine, prmNo as an unsigned
    // short and val still the string "-3.5".
    return {{"mem", "0"}, {"cpt", "20012"}, {"elm", "1"}, {"xPos", "2"}, {"yPos", "3"},
        {"prmNo", "4"}, {"index", "5"}, {"type", "11"}, {"val", "-3.5"}};
}

class Scheduler : public ModelChildren
{
protected:
    // build also makes the player keep its items, so stored songs can be recalled, counted and
    // refused.
    void SetUp() override { build("<GPI inputs=\"2\" outputs=\"2\"/>"); }

    // The whole list goes in one setList call with an empty keys map.
    bool write(QList<QVariantMap> events)
    {
        QVariantMap keys;
        return root->setList("cmd_Scd", keys, events);
    }
    QList<QVariantMap> read(bool expected = true)
    {
        QVariantMap keys;
        QList<QVariantMap> events;
        // expected states whether getList should succeed; the list is returned either way, as
        // getList left it.
        EXPECT_EQ(root->getList("cmd_Scd", keys, events), expected);
        return events;
    }
    QByteArray file() const
    {
        QByteArray bytes;
        readFile(bytes, deviceFile("scheduler.xml"));
        return bytes;
    }
    QStringList songItems() const
    {
        QStringList numbers;
        // Walks the player's items directly, so the numbers come in the QMap's string order of
        // keys.
        for (auto it = factory.ownResult.player->items.cbegin();
             it != factory.ownResult.player->items.cend(); ++it) {
            if (it.value().owner == "scheduler")
                numbers.append(it.key());
        }
        return numbers;
    }
};

TEST_F(Scheduler, anEmptyListLeavesAnEmptyFileAndNoSongs)
{
    ASSERT_TRUE(write({event("1", 3, song("a.mp3")), event("2", 3, song("b.mp3"))}));
    ASSERT_EQ(songItems().size(), 2);
    // Clears the notifications so only those of the empty write are checked: exactly one
    // ntf_ProjectModify.
    hub.names.clear();
    ASSERT_TRUE(write({}));
    EXPECT_EQ(file(), "<events/>\n");
    EXPECT_TRUE(songItems().isEmpty());
    EXPECT_EQ(hub.names, QStringList({"ntf_ProjectModify"}));
    EXPECT_TRUE(read().isEmpty());
}

// Every action reads back with the types of the caller's column; the file
// keeps the common keys and the action's, an exception its date only.
TEST_F(Scheduler, eachActionReadsBackAsItWasGiven)
{
    // The extra "other" key must be dropped from the file, leaving the exception's date alone.
    const QVariantList exceptions{QVariantMap{{"scdDateTime", "2026/12/31"}, {"other", "x"}}};
    ASSERT_TRUE(write({event("1", 0), event("2", 1, {{"scnNo", "7"}}, exceptions),
        event("3", 2, {{"gpiOutChs", "1/0/1"}}), event("4", 3, song("a.mp3")),
        event("5", 4, parameter())}));

    const QDomElement stored = domFromBytes(file()).documentElement();
    const QDomElement first = stored.firstChildElement("event");
    // no, name, scdColor, scdDateTime and scdAssign make five attributes; action 0 with an empty
    // scdExcepts list writes no child element.
    EXPECT_EQ(first.attributes().count(), 5);
    EXPECT_TRUE(first.firstChildElement().isNull());
    const QDomElement exception = first.nextSiblingElement().firstChildElement("exception");
    EXPECT_EQ(exception.attributes().count(), 1);
    EXPECT_EQ(exception.attribute("scdDateTime"), "2026/12/31");
    const QDomElement songEvent = stored.elementsByTagName("event").item(3).toElement();
    // A song is stored as a player item, and the file names it by cptPstId instead of keeping
    // mp3_name.
    EXPECT_EQ(songEvent.attribute("cptPstId"), songItems().value(0));
    EXPECT_FALSE(songEvent.hasAttribute("mp3_name"));

    const QList<QVariantMap> events = read();
    ASSERT_EQ(events.size(), 5);
    EXPECT_EQ(events[0].value("scdExcepts").toList(), QVariantList());
    EXPECT_EQ(events[0].value("scdAssign").typeId(), QMetaType::UInt);
    EXPECT_EQ(events[1].value("scdExcepts").toList(),
        QVariantList({QVariantMap{{"scdDateTime", "2026/12/31"}}}));
    EXPECT_EQ(events[1].value("scnNo").typeId(), QMetaType::UInt);
    EXPECT_EQ(events[2].value("gpiOutChs").toString(), "1/0/1");
    // A read recalls the item, so cptPstId is replaced by the song's own keys.
    EXPECT_FALSE(events[3].contains("cptPstId"));
    EXPECT_EQ(events[3].value("mp3_name").toString(), "a.mp3");
    EXPECT_EQ(events[3].value("mem").toUInt(), 512u);
    EXPECT_EQ(events[4].value("prmNo").typeId(), QMetaType::UShort);
    EXPECT_EQ(events[4].value("val").toString(), "-3.5");
    // Six common keys (scdExcepts included) plus the nine parameter keys.
    EXPECT_EQ(events[4].keys().size(), 6 + 9);
}

// A refused list, or a file that cannot be written, keeps the old file and
// the songs it names; the new songs go again.
TEST_F(Scheduler, aFailedWriteKeepsTheOldEventsAndSongs)
{
    ASSERT_TRUE(write({event("1", 3, song("a.mp3"))}));
    const QByteArray before = file();
    const QStringList songs = songItems();
    // Refused lists: action 5 is past the table, action 1 lacks scnNo, an exception is keyed
    // "date", and an event lacks scdExcepts. Most put a b.mp3 song ahead of the fault, so its
    // freshly stored item must be taken back.
    const QList<QVariantMap> refused[] = {
        {event("1", 3, song("b.mp3")), event("2", 5)},
        {event("1", 3, song("b.mp3")), event("2", 1)},
        {event("1", 3, song("b.mp3")), event("2", 0, {}, {QVariantMap{{"date", "2026/12/31"}}})},
        {[] {
            QVariantMap bare = event("1", 0);
            bare.remove("scdExcepts");
            return bare;
        }()},
    };
    for (const QList<QVariantMap> &events : refused) {
        hub.names.clear();
        EXPECT_FALSE(write(events));
        EXPECT_EQ(file(), before);
        EXPECT_EQ(songItems(), songs);
        // A refused write sends no notification.
        EXPECT_TRUE(hub.names.isEmpty());
    }
    ASSERT_EQ(read().value(0).value("mp3_name").toString(), "a.mp3");

    // A folder at the file's path makes the file unwritable; the b.mp3 item stored for that write
    // must go again.
    ASSERT_TRUE(QFile::remove(deviceFile("scheduler.xml")));
    ASSERT_TRUE(QDir().mkpath(deviceFile("scheduler.xml")));
    EXPECT_FALSE(write({event("1", 3, song("b.mp3"))}));
    EXPECT_EQ(songItems(), songs);
}

// The schedule file is not part of the project: a load takes the project
// whatever the file holds. A read fails while the file is there but holds
// no schedule, rather than passing for an empty one, and a list write
// replaces the file; a missing file is an empty schedule.
TEST_F(Scheduler, aDamagedFileFailsTheReadButNotTheProjectLoad)
{
    // A known GPI input is set before saving, so after every load the GPI data must equal the
    // saved one, showing the load took the project.
    QVariantMap input{{"chNo", "1"}, {"gpiAssign", 6}, {"gpiTerminal", 3}};
    ASSERT_TRUE(root->set("cmd_GpiInInfo", input));
    QDomDocument document;
    QDomElement frame = appendRootElement(document, "marshaller");
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", frame));
    QVariantMap gpiData;
    ASSERT_TRUE(root->get("cmd_GpiInConfigData", gpiData));
    // Clearing the GPI data before each load means a matching value afterwards can only come from
    // the load.
    QVariantMap reset{{"data", QByteArray()}};

    const QByteArray healthy = "<events><event no=\"1\" name=\"A\" scdColor=\"#ff0000\" "
                               "scdDateTime=\"*,*,*,8,0,0\" scdAssign=\"1\" scnNo=\"2\"/>"
                               "</events>";
    const struct
    {
        const char *name;
        QByteArray bytes; // written as the file unless `folder`
        bool folder;
        int events; // what a read gives, or -1 when it fails
    } rows[] = {
        {"a schedule", healthy, false, 1},
        {"no events", "<events/>", false, 0},
        {"no XML", "not <xml", false, -1},
        {"empty", "", false, -1},
        {"a folder", "", true, -1},
        {"an event without its name", QByteArray(healthy).replace(" name=\"A\"", ""), false, -1},
        {"an action past the table",
            QByteArray(healthy).replace("scdAssign=\"1\"", "scdAssign=\"9\""), false, -1},
        {"a preset recall without its number", QByteArray(healthy).replace(" scnNo=\"2\"", ""),
            false, -1},
        {"a song naming no item",
            QByteArray(healthy)
                .replace(" scnNo=\"2\"", " mem=\"512\" cpt=\"1\"")
                .replace("scdAssign=\"1\"", "scdAssign=\"3\""),
            false, -1},
    };
    const QString path = deviceFile("scheduler.xml");
    // True once nothing is left at the path: a folder is removed recursively, a file only if it
    // exists.
    const auto clearPath = [&] {
        return QFileInfo(path).isDir() ? QDir(path).removeRecursively()
                                       : !entryExists(path) || QFile::remove(path);
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(clearPath());
        // The folder row puts a directory where the file belongs.
        ASSERT_TRUE(row.folder ? QDir().mkpath(path) : writeFile(path, row.bytes));
        ASSERT_TRUE(root->set("cmd_GpiInConfigData", reset));
        EXPECT_TRUE(root->loadProject("cmd_LoadProject", {}, frame));
        QVariantMap now;
        ASSERT_TRUE(root->get("cmd_GpiInConfigData", now));
        EXPECT_EQ(now.value("data"), gpiData.value("data"));
        // Only rows with events -1 expect the read to fail.
        const QList<QVariantMap> events = read(row.events >= 0);
        if (row.events >= 0) {
            EXPECT_EQ(events.size(), row.events);
        }
        // A folder makes the write fail, so that row skips the check that a list write replaces
        // the damaged file.
        if (row.folder)
            continue;
        ASSERT_TRUE(write({event("1", 1, {{"scnNo", 4}})}));
        EXPECT_EQ(read().value(0).value("scnNo").toUInt(), 4u);
    }
    // With no file at all the load still succeeds and a read gives an empty schedule.
    ASSERT_TRUE(clearPath());
    EXPECT_TRUE(root->loadProject("cmd_LoadProject", {}, frame));
    EXPECT_TRUE(read().isEmpty());
}

// A song whose item is gone fails the whole read.
TEST_F(Scheduler, aSongWhoseItemIsGoneFailsTheRead)
{
    ASSERT_TRUE(write({event("1", 1, {{"scnNo", 1}}), event("2", 3, song("a.mp3"))}));
    // Without the item the song's recall fails, and the whole read fails with it, the preset event
    // included.
    factory.ownResult.player->items.clear();
    read(false);
}

// Song items that no schedule file names, whichever way they came, go with
// the next list write; the new list's own items and other owners' stay.
TEST_F(Scheduler, songItemsNoFileNamesGoWithTheNextWrite)
{
    const struct
    {
        const char *way;
        std::function<void()> orphan;
    } rows[] = {
        {"held by a loaded project",
            [this] {
                QString number;
                // An item owned by "scheduler" that no schedule file names.
                ASSERT_TRUE(player()->storeItem(number, "scheduler", song("old.mp3")));
            }},
        {"named by a schedule replaced as a document",
            [this] {
                ASSERT_TRUE(write({event("1", 3, song("old.mp3"))}));
                // Replacing the schedule as a document with an empty one leaves old.mp3's item
                // named by no file.
                QVariantMap own{{"data", "<devEvents><events devUID=\"DEV\"/></devEvents>"}};
                ASSERT_TRUE(root->set("cmd_ScdData", own));
            }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.way);
        player()->items.clear();
        QString other;
        // An item of another owner, which the write must leave alone.
        ASSERT_TRUE(player()->storeItem(other, "gpiInMp3Keys", song("gpi.mp3")));
        row.orphan();
        // An ASSERT inside the lambda returns only from the lambda, so its failure is caught here
        // to stop the row.
        ASSERT_FALSE(HasFatalFailure());
        // Exactly one scheduler item, the orphan, before the write.
        ASSERT_EQ(songItems().size(), 1);

        ASSERT_TRUE(write({event("1", 3, song("new.mp3"))}));
        const QString named
            = domFromBytes(file()).documentElement().firstChildElement("event").attribute(
                "cptPstId");
        // After the write only the item the new file names remains.
        EXPECT_EQ(songItems(), QStringList({named}));
        EXPECT_EQ(player()->items.value(other).owner, "gpiInMp3Keys");
        EXPECT_EQ(read().value(0).value("mp3_name").toString(), "new.mp3");
    }
}

// The combined document holds this device's file with its UID; a write
// takes only the units the read would list.
TEST_F(Scheduler, theCombinedScheduleCoversOnlyThisDeviceAndItsUnits)
{
    QVariantMap map;
    ASSERT_TRUE(root->get("cmd_ScdData", map));
    // With no schedule file yet, the combined document is an empty devEvents root.
    EXPECT_EQ(map.value("data").toByteArray(), "<devEvents/>\n");
    ASSERT_TRUE(write({event("1", 0)}));
    ASSERT_TRUE(root->get("cmd_ScdData", map));
    const QDomElement events
        = domFromBytes(map.value("data").toByteArray()).documentElement().firstChildElement();
    EXPECT_EQ(events.tagName(), "events");
    EXPECT_EQ(events.attribute("devUID"), devUID);
    EXPECT_TRUE(events.nextSiblingElement().isNull());

    ASSERT_TRUE(QDir(base.path()).mkpath("OTHER"));
    // Besides this device, the document names another device and a UID with a slash. The set
    // fails, but this device's events are still written, and no file appears for OTHER.
    QVariantMap combined{{"data",
        "<devEvents><events devUID=\"OTHER\"><event no=\"9\"/></events>"
        "<events devUID=\"a/b\"/>"
        "<events devUID=\"DEV\"><event no=\"8\"/></events></devEvents>"}};
    EXPECT_FALSE(root->set("cmd_ScdData", combined));
    EXPECT_EQ(file(), "<events>\n <event no=\"8\"/>\n</events>\n");
    EXPECT_FALSE(QFileInfo::exists(base.filePath("OTHER/scheduler.xml")));
    QVariantMap own{{"data", "<devEvents><events devUID=\"DEV\"/></devEvents>"}};
    EXPECT_TRUE(root->set("cmd_ScdData", own));
    // A schedule larger than a reader takes would read back empty.
    QVariantMap large{{"data",
        "<devEvents><events devUID=\"DEV\"><event no=\"" + QByteArray(5 * 1024 * 1024, 'n')
            + "\"/></events></devEvents>"}};
    // Refused, and the file keeps what the previous own write left there.
    EXPECT_FALSE(root->set("cmd_ScdData", large));
    EXPECT_EQ(file(), "<events/>\n");
    // Just over 8 MiB of data, refused.
    QVariantMap huge{{"data", QByteArray(8 * 1024 * 1024 + 1, ' ')}};
    EXPECT_FALSE(root->set("cmd_ScdData", huge));
}

} // namespace
