/*
 * Tests the smartphone panel libraries through the smartphoneRoot fixture. Libraries are listed
 * with cmd_ScpLib and each has a file read back with bytesOf and fileOf. The working panel of four
 * pages of eight controls is edited with cmd_ScpPage and setControl, saved into a library with
 * cmd_ScpStore and brought back with cmd_ScpRecall. Copy fills a buffer that paste can reuse,
 * storing the panel's songs in the player again. Further tests check hub notifications, list data
 * with md5 digests, the refusal of ids that would form unsafe paths, project save and load, and
 * scpLibs built directly from a descriptor.
 */
#include "libraryFiles.h"
#include "libraryList.h"
#include "libSlots.h"
#include "md5.h"
#include "messageLog.h"
#include "playerFixture.h"
#include "scp.h"
#include "scpLibs.h"
#include "smartphoneSupport.h"

#include <QRegularExpression>

namespace {

// Id of the library the sample starts with, named "Untitled".
const QString slot0 = scpLibGuid(0);

// The map a library is listed and compared as; the name defaults to a null string.
QVariantMap library(const QString &id, const QString &name = QString())
{
    return {{"libID", id}, {"name", name}};
}

class SmartphoneLibraries : public smartphoneRoot
{
protected:
    QList<QVariantMap> libraries() { return list("cmd_ScpLib"); }
    QDomDocument documentOf(const QString &id) const { return domFromBytes(bytesOf(id)); }
    QByteArray panelOf(const QString &id) const
    {
        // Only the scpData part of the file, so two libraries with different ids or names compare
        // by panel alone.
        return stableXmlBytes(documentOf(id).documentElement().firstChildElement("scpData"));
    }
    // Every page and control record, as text.
    QList<QVariantMap> panel()
    {
        QList<QVariantMap> records;
        // 4 pages, each with its page record followed by 8 control records: 36 records in all.
        for (int page = 0; page < 4; ++page) {
            records.append(asText(get("cmd_ScpPage", {{"scpPage", page}})));
            for (int index = 0; index < 8; ++index)
                records.append(asText(control(page, index)));
        }
        return records;
    }
    // Leaves something on every page; the two songs on pages 2 and 3 are what the copy and paste
    // tests count.
    void fillPanel()
    {
        ASSERT_TRUE(set("cmd_ScpPage", {{"scpPage", 0}, {"name", "Lobby"}}));
        ASSERT_TRUE(set("cmd_ScpPage", {{"scpPage", 3}, {"scpPageType", "template3"}}));
        QVariantMap level = parameterAt(2);
        level.insert({{"upperLimit", "6"}, {"lowerLimit", "-60"}, {"name", "Vol"}});
        ASSERT_TRUE(setControl(0, 1, level));
        ASSERT_TRUE(setControl(1, 2, {{"scpType", 3}, {"scnNo", 5}}));
        ASSERT_TRUE(setControl(2, 3, songNamed("a.mp3")));
        ASSERT_TRUE(setControl(3, 4, songNamed("b.mp3")));
        QVariantMap pause = parameterAt(5);
        pause.insert("val", 0.5);
        ASSERT_TRUE(setControl(3, 7, pause));
    }
};

TEST_F(SmartphoneLibraries, theSampleHasTheDefaultLibraryOfSlotZero)
{
    // 32 ctrl and 32 item elements are one each for the 4 pages of 8 controls.
    EXPECT_EQ(libraries(), QList<QVariantMap>({library(slot0, "Untitled")}));
    const QDomDocument document = documentOf(slot0);
    EXPECT_EQ(document.documentElement().tagName(), "scpPresets");
    EXPECT_EQ(document.elementsByTagName("scpPage").count(), 4);
    EXPECT_EQ(document.elementsByTagName("ctrl").count(), 32);
    EXPECT_EQ(document.elementsByTagName("item").count(), 32);
}

TEST_F(SmartphoneLibraries, addingAnExistingIdReplacesItWithADefaultPanel)
{
    ASSERT_TRUE(add("cmd_ScpLib", library("A", "first")));
    ASSERT_TRUE(set("cmd_ScpPage", {{"scpPage", 0}, {"name", "Lobby"}}));
    ASSERT_TRUE(set("cmd_ScpStore", {{"libID", "A"}}));
    // Clears the recorded notifications so only those of the add below are checked.
    forgetTold();

    ASSERT_TRUE(add("cmd_ScpLib", library("A", "second")));

    EXPECT_EQ(
        hub.names.filter(QRegularExpression("Scp$")), QStringList({"ntf_DelScp", "ntf_AddScp"}));
    // The delete and the add each come with their own ntf_ProjectModify.
    EXPECT_EQ(hub.names.mid(0, 2), QStringList({"ntf_DelScp", "ntf_ProjectModify"}));
    EXPECT_EQ(
        hub.names.mid(hub.names.size() - 2), QStringList({"ntf_AddScp", "ntf_ProjectModify"}));
    // The delete payload reports the old name, the add payload the new one.
    EXPECT_EQ(hub.lists.first(), QList<QVariantMap>({library("A", "first")}));
    EXPECT_EQ(hub.lists.at(hub.names.size() - 2), QList<QVariantMap>({library("A", "second")}));
    // The replaced library's panel is the default one, the same as the untouched sample's.
    EXPECT_EQ(panelOf("A"), panelOf(slot0));
    EXPECT_EQ(documentOf("A").elementsByTagName("scpPage").count(), 4);
    EXPECT_EQ(get("cmd_ScpLib", {{"libID", "A"}}).value("name"), "second");
}

// The working panel starts over even when the caller was editing another
// library.
TEST_F(SmartphoneLibraries, addingALibraryResetsTheWorkingPanel)
{
    ASSERT_TRUE(set("cmd_ScpPage", {{"scpPage", 1}, {"name", "Bar"}}));
    ASSERT_TRUE(setControl(1, 0, {{"scpType", 3}, {"scnNo", 2}}));
    ASSERT_TRUE(add("cmd_ScpLib", library("B")));
    // Page names go back to empty and the control type to "0".
    EXPECT_EQ(get("cmd_ScpPage", {{"scpPage", 1}}).value("name"), "");
    EXPECT_EQ(control(1, 0).value("scpType").toString(), "0");
}

TEST_F(SmartphoneLibraries, onlyRealChangesAreTold)
{
    EXPECT_FALSE(remove("cmd_ScpLib", {{"libID", "none"}}));
    // Setting the same name answers true without any notification.
    EXPECT_TRUE(set("cmd_ScpLib", library(slot0, "Untitled")));
    EXPECT_TRUE(hub.names.isEmpty());
    EXPECT_TRUE(set("cmd_ScpLib", library(slot0, "Stage")));
    EXPECT_EQ(hub.names, QStringList({"ntf_ProjectModify"}));
    EXPECT_FALSE(set("cmd_ScpLib", library("none", "x")));

    forgetTold();
    // The file is deleted first; removing the library still succeeds and is announced.
    ASSERT_TRUE(removeFile(fileOf(slot0)));
    EXPECT_TRUE(remove("cmd_ScpLib", {{"libID", slot0}}));
    EXPECT_EQ(hub.names, QStringList({"ntf_DelScp", "ntf_ProjectModify"}));
    EXPECT_EQ(hub.lists.first(), QList<QVariantMap>({library(slot0, "Stage")}));
    EXPECT_TRUE(libraries().isEmpty());
}

TEST_F(SmartphoneLibraries, aStoredPanelComesBackWhole)
{
    ASSERT_TRUE(add("cmd_ScpLib", library("A")));
    fillPanel();
    const QList<QVariantMap> stored = panel();
    ASSERT_TRUE(set("cmd_ScpStore", {{"libID", "A"}}));
    // Adding B resets the working panel, so the ASSERT_NE proves the recall restores it.
    ASSERT_TRUE(add("cmd_ScpLib", library("B")));
    ASSERT_NE(panel(), stored);

    ASSERT_TRUE(set("cmd_ScpRecall", {{"libID", "A"}}));

    EXPECT_EQ(panel(), stored);
    EXPECT_EQ(control(2, 3).value("mp3_name"), "a.mp3");
    EXPECT_FALSE(set("cmd_ScpRecall", {{"libID", "none"}}));
}

// The pasted library has the source's pages, and its songs are new items.
TEST_F(SmartphoneLibraries, aPasteCopiesThePagesAndStoresTheSongsAgain)
{
    // Nothing has been copied yet, so there is nothing to paste.
    EXPECT_FALSE(set("cmd_ScpPaste", {{"libID", "P"}}));
    EXPECT_EQ(libraries().size(), 1);
    EXPECT_FALSE(entryExists(fileOf("P")));
    EXPECT_TRUE(hub.names.isEmpty());

    const int before = songCount();
    ASSERT_TRUE(add("cmd_ScpLib", library("A", "source")));
    fillPanel();
    ASSERT_TRUE(set("cmd_ScpStore", {{"libID", "A"}}));
    ASSERT_TRUE(set("cmd_ScpCopy", {{"libID", "A"}}));
    // The copy stored the panel's two songs again, adding 2 to the count.
    ASSERT_EQ(songCount(), before + 2);

    ASSERT_TRUE(set("cmd_ScpPaste", {{"libID", "P"}}));

    EXPECT_EQ(get("cmd_ScpLib", {{"libID", "P"}}), library("P", ""));
    EXPECT_EQ(panelOf("P"), panelOf("A"));
    // The paste stores both songs once more: before + 4.
    EXPECT_EQ(songCount(), before + 4);
    // The buffer stays for another paste.
    ASSERT_TRUE(set("cmd_ScpPaste", {{"libID", "Q"}}));
    EXPECT_EQ(panelOf("Q"), panelOf("A"));
    ASSERT_TRUE(set("cmd_ScpRecall", {{"libID", "Q"}}));
    EXPECT_EQ(control(3, 4).value("mp3_name"), "b.mp3");
}

// The player has one free number left: the paste stores every song or none.
TEST_F(SmartphoneLibraries, aPasteWhoseSecondSongCannotBeStoredWritesNoFile)
{
    ASSERT_TRUE(add("cmd_ScpLib", library("A")));
    fillPanel();
    ASSERT_TRUE(set("cmd_ScpStore", {{"libID", "A"}}));
    ASSERT_TRUE(set("cmd_ScpCopy", {{"libID", "A"}}));
    // Fills the player's library so the paste cannot store all the songs it needs.
    ASSERT_TRUE(set("cmd_Mp3LibDat", {{"data", fullLibrary()}}));
    const QByteArray player = get("cmd_Mp3LibDat", {}).value("data").toByteArray();

    EXPECT_FALSE(set("cmd_ScpPaste", {{"libID", "P"}}));

    EXPECT_FALSE(entryExists(fileOf("P")));
    // The player's library data is byte for byte as before, so the paste did not keep the song it
    // did store.
    EXPECT_EQ(get("cmd_Mp3LibDat", {}).value("data").toByteArray(), player);
}

TEST_F(SmartphoneLibraries, theListDataCarriesTheDigestsOfTheFiles)
{
    ASSERT_TRUE(add("cmd_ScpLib", library("B", "b")));
    const QDomDocument document
        = domFromBytes(get("cmd_ScpListData", {}).value("data").toByteArray());
    ASSERT_EQ(document.documentElement().tagName(), "scpLibs");
    const QDomNodeList entries = document.elementsByTagName("scpLib");
    // The sample library plus B.
    ASSERT_EQ(entries.count(), 2);
    for (int i = 0; i < entries.count(); ++i) {
        const QDomElement entry = entries.item(i).toElement();
        SCOPED_TRACE(entry.attribute("libID").toStdString());
        const QByteArray bytes = bytesOf(entry.attribute("libID"));
        QString digest;
        ASSERT_TRUE(md5Hex(bytes.constData(), bytes.size(), digest));
        EXPECT_EQ(entry.attribute("md5"), digest);
        EXPECT_EQ(digest.size(), 32);
    }
    // The device takes an empty file for a missing one.
    ASSERT_TRUE(set("cmd_ScpData", {{"libID", "B"}, {"data", QByteArray()}}));
    // The empty file makes the whole list data answer refused.
    EXPECT_EQ(get("cmd_ScpListData", {}).value("refused"), true);
}

// Bytes that do not parse leave the list as it is.
TEST_F(SmartphoneLibraries, aListDocumentReplacesTheListWithoutFilesOrNotifications)
{
    const QByteArray twice = "<scpLibs><scpLib libID=\"X\" name=\"a\" md5=\"00\"/>"
                             "<scpLib libID=\"X\" name=\"b\"/></scpLibs>";
    // X is listed twice: the first entry is kept, the second is skipped and the answer is false.
    EXPECT_FALSE(set("cmd_ScpListData", {{"data", twice}}));
    EXPECT_EQ(libraries(), QList<QVariantMap>({library("X", "a")}));
    EXPECT_TRUE(hub.names.isEmpty());
    // Replacing the list deletes no file: slot0's file stays even though it is no longer listed.
    EXPECT_TRUE(entryExists(fileOf(slot0)));

    for (const QByteArray &bad : {QByteArray("<scpLibs><scpLib"), QByteArray("not xml"),
             QByteArray(libraryList::maxListData + 1, ' ')}) {
        SCOPED_TRACE(bad.left(20).toStdString());
        EXPECT_FALSE(set("cmd_ScpListData", {{"data", bad}}));
        EXPECT_EQ(libraries(), QList<QVariantMap>({library("X", "a")}));
    }
}

// Raw data is the device's: written as it comes, refused only by a recall.
TEST_F(SmartphoneLibraries, rawDataIsWrittenUncheckedAndALaterRecallFails)
{
    ASSERT_TRUE(set("cmd_ScpData", {{"libID", slot0}, {"data", QByteArray("not xml")}}));
    EXPECT_EQ(bytesOf(slot0), "not xml");
    EXPECT_EQ(get("cmd_ScpData", {{"libID", slot0}}).value("data"), QByteArray("not xml"));
    ASSERT_TRUE(set("cmd_ScpPage", {{"scpPage", 0}, {"name", "Edited"}}));
    // A recall of unparsable bytes fails, yet the working panel is reset: the "Edited" name is
    // gone.
    EXPECT_FALSE(set("cmd_ScpRecall", {{"libID", slot0}}));
    EXPECT_EQ(get("cmd_ScpPage", {{"scpPage", 0}}).value("name"), "");
    // Data over libraryFiles::maxData is refused and writes no file.
    EXPECT_FALSE(set(
        "cmd_ScpData", {{"libID", "big"}, {"data", QByteArray(libraryFiles::maxData + 1, 'x')}}));
    EXPECT_FALSE(entryExists(fileOf("big")));
    EXPECT_TRUE(remove("cmd_ScpData", {{"libID", slot0}}));
    EXPECT_FALSE(entryExists(fileOf(slot0)));
}

// Every id that would form a path passes the file-name rule first.
TEST_F(SmartphoneLibraries, anUnsafeLibraryIdTouchesNoFile)
{
    // Fills the copy buffer so a paste would have something to write.
    ASSERT_TRUE(set("cmd_ScpCopy", {{"libID", slot0}}));
    QStringList before;
    ASSERT_TRUE(listFilesRecursive(temp.path(), before));
    forgetTold();
    for (const char *id : {"", ".", "..", "a/b", "a\\b", "a:b", "../DEV"}) {
        SCOPED_TRACE(id);
        const QVariantMap map{{"libID", QString::fromLatin1(id)}, {"name", "n"},
            {"data", QByteArray("<scpPresets/>")}};
        EXPECT_FALSE(add("cmd_ScpLib", map));
        EXPECT_FALSE(set("cmd_ScpPaste", map));
        EXPECT_FALSE(add("cmd_ScpData", map));
        EXPECT_FALSE(set("cmd_ScpData", map));
        EXPECT_FALSE(remove("cmd_ScpData", map));
        // A get is not answered with false here but with a map carrying refused true.
        EXPECT_EQ(get("cmd_ScpData", map).value("refused"), true);
    }
    QStringList after;
    ASSERT_TRUE(listFilesRecursive(temp.path(), after));
    // No file appeared, changed its name or vanished anywhere under the temporary folder.
    EXPECT_EQ(after, before);
    EXPECT_TRUE(hub.names.isEmpty());
    EXPECT_EQ(libraries().size(), 1);
}

// A project brings its list only: a library it lists keeps its file, the
// default library it no longer lists loses it. An entry listed twice is left
// out after the first, and the load says so.
TEST_F(SmartphoneLibraries, aProjectLoadKeepsTheFilesOfTheLibrariesItListsOnly)
{
    QDomDocument document;
    QDomElement top = appendRootElement(document, "project");
    // Saving writes the device's scpLibs list under the project element.
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    const QByteArray untitled = bytesOf(slot0);
    // Loading the list just saved keeps slot0's file unchanged.
    ASSERT_TRUE(root->loadProject("cmd_LoadProject", {}, top));
    EXPECT_EQ(bytesOf(slot0), untitled);

    QDomElement list = top.firstChildElement("device").firstChildElement("scpLibs");
    ASSERT_EQ(list.elementsByTagName("scpLib").count(), 1);
    // The sole entry is renamed to guid 4 and a second entry with the same id is appended.
    list.firstChildElement("scpLib").setAttribute("libID", scpLibGuid(4));
    QDomElement second = document.createElement("scpLib");
    second.setAttribute("libID", scpLibGuid(4));
    second.setAttribute("name", "again");
    list.appendChild(second);

    // The duplicate makes the load answer false; slot0's file is deleted because it is no longer
    // listed, and the first guid 4 entry keeps its name.
    EXPECT_FALSE(root->loadProject("cmd_LoadProject", {}, top));
    EXPECT_FALSE(entryExists(fileOf(slot0)));
    EXPECT_EQ(libraries(), QList<QVariantMap>({library(scpLibGuid(4), "Untitled")}));

    second.setAttribute("libID", scpLibGuid(5));
    ASSERT_TRUE(root->loadProject("cmd_LoadProject", {}, top));
    EXPECT_FALSE(entryExists(fileOf(slot0)));
    // With distinct ids the load succeeds, and the list answers guid 5 before guid 4.
    EXPECT_EQ(libraries(),
        QList<QVariantMap>({library(scpLibGuid(5), "again"), library(scpLibGuid(4), "Untitled")}));
}

// Only a descriptor that declares smartphone panels gets the default
// library; a list without its root says so and stays empty.
TEST(SmartphoneLibraryList, theDefaultLibraryNeedsDeclaredPanelsAndARoot)
{
    QTemporaryDir temp;
    ASSERT_TRUE(QDir(temp.path()).mkpath("DEV"));
    vCptMems virtualMemory;
    vMemMP3Player player(virtualMemory);
    // A real scp branch on a temporary DEV folder, so the test can check that no library file is
    // written.
    scp branch(nullptr, temp.path(), "DEV", QString(), &player, nullptr);
    QVariantMap keys;
    // Neither a descriptor without SCP nor one with num 0 yields a default library or any file
    // under DEV/scp.
    for (const char *declared : {"", "<SCP num=\"0\"/>"}) {
        SCOPED_TRACE(declared);
        deviceDescriptor descriptor;
        ASSERT_TRUE(descriptor.setContent(QStringLiteral("<Dev>%1</Dev>").arg(declared)));
        scpLibs list(&descriptor, &branch, nullptr);
        QList<QVariantMap> libraries;
        EXPECT_TRUE(list.getList("cmd_ScpLib", keys, libraries));
        EXPECT_TRUE(libraries.isEmpty());
    }
    EXPECT_TRUE(QDir(temp.filePath("DEV/scp")).isEmpty());

    messageLog messages;
    deviceDescriptor descriptor;
    ASSERT_TRUE(descriptor.setContent(QStringLiteral("<Dev><SCP num=\"8\"/></Dev>")));
    // No branch: the constructor logs its error, lists nothing and refuses an add.
    scpLibs orphan(&descriptor, nullptr, nullptr);
    EXPECT_TRUE(messages.contains("scpLibs::scpLibs() scp memory error"));
    QList<QVariantMap> libraries;
    EXPECT_TRUE(orphan.getList("cmd_ScpLib", keys, libraries));
    EXPECT_TRUE(libraries.isEmpty());
    QVariantMap add{{"libID", "A"}, {"name", "a"}};
    EXPECT_FALSE(orphan.add("cmd_ScpLib", add));
}

} // namespace
