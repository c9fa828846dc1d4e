/*
 * Exercises panel libraries on a device built by the memory library's factory over a temporary
 * folder, where each library is a DEV/pnl/<id>.xml file. Tests drive adding, removing, renaming,
 * storing, recalling, copying and pasting libraries, the list document with per-file md5 digests,
 * configuration changes that rewrite every library file, project saves and loads, and id checks.
 * Each test checks the files on disk, the notification names collected by the observer hub, and
 * values read back. `PanelLibraryFiles` and the direct `pnl`/`pnlLibs` tests use the `panelBranch`
 * fixture instead of a whole device. Songs reach the player library, so paste and failure cases
 * also check the player's data.
 */
#include "device.h"
#include "fileHelpers.h"
#include "libSlots.h"
#include "md5.h"
#include "memoryChildFactory.h"
#include "messageLog.h"
#include "observerHub.h"
#include "panelSupport.h"
#include "playerFixture.h"
#include "pnlLibs.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace {

const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
// Id of the sample's default library, named "Untitled".
const QString slot0 = pnlLibGuid(0);

// The `panelBranch` fixture under its own name, for tests that drive a branch or a library list
// directly.
class PanelLibraryFiles : public panelBranch
{
};

// One entry as cmd_PnlLib lists it: id and name only.
QVariantMap library(const QString &id, const QString &name = QString())
{
    return {{"libID", id}, {"name", name}};
}

// Song assignment for slot 0 of an item on panel 0, with device UID "A" and mem/cpt as text.
QVariantMap song(int item, const QString &file)
{
    return {{"pnlNo", 0}, {"pnlItemNo", item}, {"pnlPrmNo", 0}, {"pnlAssign", 5}, {"devUID", "A"},
        {"mem", "512"}, {"cpt", "1"}, {"mp3_name", file}};
}

QDomElement childOf(const QDomDocument &document, const QString &tag)
{
    return document.documentElement().firstChildElement(tag);
}

// The sample amplifier's wall-panel branch and its libraries under the device
// root of the memory library's factory, with a real player library, on a
// temporary base folder.
class PanelLibraries : public testing::Test
{
protected:
    // The DEV folder must exist under the temporary base before the device is built over it.
    // `root` is declared after temp, virtualMemory and hub, so it is destroyed before them. The
    // construction's own notifications are cleared so each test sees only what it causes.
    PanelLibraries()
    {
        EXPECT_TRUE(QDir(temp.path()).mkpath("DEV"));
        root
            = std::make_unique<device>(QVariantMap{{"devUID", "DEV"}, {"devModel", "QAD2470"},
                                           {"wkFolder", temp.path()}, {"extFileFolder", editorDir}},
                memoryChildFactory(virtualMemory), &hub);
        forgetTold();
    }

    void forgetTold()
    {
        hub.names.clear();
        hub.lists.clear();
    }
    // Replaces the whole panel list in one call; the keys are empty because the list addresses
    // panels by its own pnlNo fields.
    bool configure(QList<QVariantMap> list)
    {
        QVariantMap keys;
        return root->setList("cmd_PnlInfo", keys, list);
    }
    bool add(QVariantMap map) { return root->add("cmd_PnlLib", map); }
    bool remove(QVariantMap map) { return root->remove("cmd_PnlLib", map); }
    bool set(const QString &cmd, QVariantMap map) { return root->set(cmd, map); }
    // On refusal the answer is {"refused": true}, so tests check failure through value("refused").
    QVariantMap get(const QString &cmd, QVariantMap map)
    {
        return root->get(cmd, map) ? map : QVariantMap{{"refused", true}};
    }
    QList<QVariantMap> libraries()
    {
        QVariantMap keys;
        QList<QVariantMap> list;
        EXPECT_TRUE(root->getList("cmd_PnlLib", keys, list));
        return list;
    }
    QString fileOf(const QString &id) const { return temp.filePath("DEV/pnl/" + id + ".xml"); }
    QByteArray bytesOf(const QString &id) const
    {
        QByteArray bytes;
        readFile(bytes, fileOf(id));
        return bytes;
    }
    QDomDocument documentOf(const QString &id) const { return domFromBytes(bytesOf(id)); }
    // Walks to the position-th pnl element; with too few panels the element is null and the
    // attribute reads as empty text.
    QByteArray dimmerLedOf(const QString &id, int position) const
    {
        const QDomDocument document = documentOf(id);
        QDomElement panel = childOf(document, "pnls").firstChildElement("pnl");
        for (int i = 0; i < position; ++i)
            panel = panel.nextSiblingElement("pnl");
        return panel.attribute("pnlLed").toLatin1();
    }
    // A complete dimmer record in which only the led varies, so stored files differ only in
    // pnlLed.
    bool setLed(int panel, int led)
    {
        return set("cmd_PnlDimmer",
            {{"pnlNo", panel}, {"pnlLed", led}, {"pnlInactiveMode", false}, {"pnlInactiveLed", 0},
                {"pnlInactiveWaitTime", "00:00:05"}, {"pnlPanelLock", false}});
    }

    // QTemporaryDir removes the folder and its contents when the fixture ends.
    QTemporaryDir temp;
    vCptMems virtualMemory;
    observerHub hub;
    std::unique_ptr<device> root;
};

TEST_F(PanelLibraries, theSampleHasTheDefaultLibraryOfSlotZero)
{
    EXPECT_EQ(libraries(), QList<QVariantMap>({library(slot0, "Untitled")}));
    EXPECT_EQ(documentOf(slot0).documentElement().tagName(), "pnlPst");
}

TEST_F(PanelLibraries, addingAnExistingIdReplacesItWithTheDefaultWorkingCopy)
{
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}}}));
    ASSERT_TRUE(add(library("A", "first")));
    ASSERT_TRUE(setLed(0, 7));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", "A"}}));
    ASSERT_EQ(dimmerLedOf("A", 0), "7");
    forgetTold();

    // Adding an existing id is accepted. The old entry is announced deleted, and the file is
    // rewritten from the reset working copy, so the stored led 7 becomes the default "2" and the
    // entry takes the new name.
    ASSERT_TRUE(add(library("A", "second")));

    // Only names ending in "Pnl" are kept, so the project-modify notices around them are checked
    // separately.
    const QStringList told = hub.names.filter(QRegularExpression("Pnl$"));
    EXPECT_EQ(told, QStringList({"ntf_DelPnl", "ntf_AddPnl"}));
    EXPECT_EQ(hub.names.first(), "ntf_DelPnl");
    EXPECT_EQ(hub.names.at(1), "ntf_ProjectModify");
    EXPECT_EQ(hub.names.last(), "ntf_ProjectModify");
    EXPECT_EQ(hub.names.at(hub.names.size() - 2), "ntf_AddPnl");
    // The delete notice carries the old entry, with its earlier name "first".
    EXPECT_EQ(hub.lists.first(), QList<QVariantMap>({library("A", "first")}));
    EXPECT_EQ(dimmerLedOf("A", 0), "2");
    EXPECT_EQ(get("cmd_PnlLib", {{"libID", "A"}}).value("name"), "second");
}

TEST_F(PanelLibraries, removingALibraryWhoseFileIsGoneStillTellsBoth)
{
    ASSERT_TRUE(add(library("A", "a")));
    ASSERT_TRUE(removeFile(fileOf("A")));
    forgetTold();
    EXPECT_TRUE(remove({{"libID", "A"}}));
    EXPECT_EQ(hub.names, QStringList({"ntf_DelPnl", "ntf_ProjectModify"}));
    EXPECT_EQ(hub.lists.first(), QList<QVariantMap>({library("A", "a")}));
    EXPECT_EQ(libraries(), QList<QVariantMap>({library(slot0, "Untitled")}));
    // Once gone, the same id is refused.
    EXPECT_FALSE(remove({{"libID", "A"}}));
}

TEST_F(PanelLibraries, onlyARenameThatChangesTheNameModifiesTheProject)
{
    // Renaming to the same name is accepted but tells nothing.
    EXPECT_TRUE(set("cmd_PnlLib", library(slot0, "Untitled")));
    EXPECT_TRUE(hub.names.isEmpty());
    EXPECT_TRUE(set("cmd_PnlLib", library(slot0, "Lobby")));
    EXPECT_EQ(hub.names, QStringList({"ntf_ProjectModify"}));
    EXPECT_EQ(get("cmd_PnlLib", {{"libID", slot0}}).value("name"), "Lobby");
    // An id with no entry is refused.
    EXPECT_FALSE(set("cmd_PnlLib", library("none", "x")));
}

TEST_F(PanelLibraries, aPasteBeforeAnyCopyAddsNothing)
{
    EXPECT_FALSE(set("cmd_PnlPaste", {{"libID", "P"}}));
    EXPECT_EQ(libraries().size(), 1);
    EXPECT_TRUE(hub.names.isEmpty());
}

// The pasted library has the source's panels, and its songs are new items
// under the same UIDs.
TEST_F(PanelLibraries, aPasteCopiesThePanelsAndGivesTheSongsNewItems)
{
    // The source library S has songs on items 2 and 3 of panel 0, is stored, then copied, so a
    // paste has something to take.
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}}}));
    ASSERT_TRUE(add(library("S", "source")));
    ASSERT_TRUE(set("cmd_PnlPrm", song(2, "a.mp3")));
    ASSERT_TRUE(set("cmd_PnlPrm", song(3, "b.mp3")));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", "S"}}));
    ASSERT_TRUE(set("cmd_PnlCopy", {{"libID", "S"}}));
    forgetTold();

    ASSERT_TRUE(set("cmd_PnlPaste", {{"libID", "P"}}));

    // The pasted entry has an empty name.
    EXPECT_EQ(get("cmd_PnlLib", {{"libID", "P"}}), library("P", ""));
    EXPECT_TRUE(hub.names.contains("ntf_AddPnl"));
    const QDomDocument source = documentOf("S");
    const QDomDocument pasted = documentOf("P");
    // The pnls sections are compared byte-wise after stableXmlBytes, so the panels are copied
    // exactly.
    EXPECT_EQ(stableXmlBytes(childOf(pasted, "pnls")), stableXmlBytes(childOf(source, "pnls")));
    const QDomElement sourceRefs = childOf(source, "pnlCpt");
    const QDomElement pastedRefs = childOf(pasted, "pnlCpt");
    ASSERT_EQ(sourceRefs.childNodes().size(), 2);
    ASSERT_EQ(pastedRefs.childNodes().size(), 2);
    QSet<QString> sourceItems;
    for (QDomElement ref = sourceRefs.firstChildElement(); !ref.isNull();
         ref = ref.nextSiblingElement())
        sourceItems.insert(ref.attribute("dstUid"));
    // The refs are walked pairwise in document order: each pasted ref keeps its source's srcUid
    // but gets a dstUid that no source ref uses.
    QDomElement from = sourceRefs.firstChildElement();
    for (QDomElement to = pastedRefs.firstChildElement(); !to.isNull();
         to = to.nextSiblingElement(), from = from.nextSiblingElement()) {
        EXPECT_EQ(to.attribute("srcUid"), from.attribute("srcUid"));
        EXPECT_FALSE(sourceItems.contains(to.attribute("dstUid")));
    }
    // Recalling P brings back the second song.
    ASSERT_TRUE(set("cmd_PnlRecall", {{"libID", "P"}}));
    EXPECT_EQ(
        get("cmd_PnlPrm", {{"pnlNo", 0}, {"pnlItemNo", 3}, {"pnlPrmNo", 0}}).value("mp3_name"),
        "b.mp3");
}

// A failed copy leaves nothing to paste, even after an earlier good copy.
TEST_F(PanelLibraries, aCopyOfAnUnreadableFileFailsAndLeavesNothingToPaste)
{
    ASSERT_TRUE(add(library("A")));
    ASSERT_TRUE(set("cmd_PnlCopy", {{"libID", "A"}}));
    ASSERT_TRUE(writeFile(fileOf("A"), "<other/>"));
    // A file whose root is not a library makes the copy fail, and the earlier good copy is dropped
    // as well.
    EXPECT_FALSE(set("cmd_PnlCopy", {{"libID", "A"}}));
    ASSERT_TRUE(removeFile(fileOf("A")));
    EXPECT_FALSE(set("cmd_PnlCopy", {{"libID", "A"}}));
    forgetTold();
    EXPECT_FALSE(set("cmd_PnlPaste", {{"libID", "P"}}));
    EXPECT_TRUE(hub.names.isEmpty());
    EXPECT_EQ(get("cmd_PnlLib", {{"libID", "P"}}).value("refused"), true);
}

// The player has one free number left: the first song takes it, the second
// cannot be stored, and the paste leaves neither a library nor an item.
TEST_F(PanelLibraries, aPasteWhoseSecondStoreFailsLeavesNoLibraryAndNoItem)
{
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}}}));
    ASSERT_TRUE(add(library("S")));
    ASSERT_TRUE(set("cmd_PnlPrm", song(2, "a.mp3")));
    ASSERT_TRUE(set("cmd_PnlPrm", song(3, "b.mp3")));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", "S"}}));
    ASSERT_TRUE(set("cmd_PnlCopy", {{"libID", "S"}}));
    // Loads fullLibrary() into the player, which, per the comment above, leaves one free number.
    ASSERT_TRUE(set("cmd_Mp3LibDat", {{"data", fullLibrary()}}));
    // Snapshot of the player data, used to show the first song's store was undone.
    const QByteArray playerBefore = get("cmd_Mp3LibDat", {}).value("data").toByteArray();

    EXPECT_FALSE(set("cmd_PnlPaste", {{"libID", "P"}}));

    EXPECT_FALSE(entryExists(fileOf("P")));
    EXPECT_EQ(get("cmd_PnlLib", {{"libID", "P"}}).value("refused"), true);
    EXPECT_EQ(get("cmd_Mp3LibDat", {}).value("data").toByteArray(), playerBefore);
}

TEST_F(PanelLibraries, theListDataCarriesTheDigestsOfTheFiles)
{
    ASSERT_TRUE(add(library("B", "b")));
    // The list document has a pnlLibs root with one pnlLib per library, here slot0 and B, each
    // carrying the md5 of its file's bytes.
    const QByteArray data = get("cmd_PnlListData", {}).value("data").toByteArray();
    const QDomDocument document = domFromBytes(data);
    ASSERT_EQ(document.documentElement().tagName(), "pnlLibs");
    int entries = 0;
    for (QDomElement entry = document.documentElement().firstChildElement("pnlLib");
         !entry.isNull(); entry = entry.nextSiblingElement("pnlLib"), ++entries) {
        SCOPED_TRACE(entry.attribute("libID").toStdString());
        const QByteArray bytes = bytesOf(entry.attribute("libID"));
        QString digest;
        ASSERT_TRUE(md5Hex(bytes.constData(), bytes.size(), digest));
        EXPECT_EQ(entry.attribute("md5"), digest);
    }
    EXPECT_EQ(entries, 2);
    // Equal content, equal bytes: the device compares the digests.
    const QByteArray before = bytesOf("B");
    // Storing unchanged content rewrites identical bytes, so both the digest and the list data
    // stay the same.
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", "B"}}));
    EXPECT_EQ(bytesOf("B"), before);
    EXPECT_EQ(get("cmd_PnlListData", {}).value("data").toByteArray(), data);

    ASSERT_TRUE(removeFile(fileOf("B")));
    // With B's file missing the list data cannot be built and is refused.
    EXPECT_EQ(get("cmd_PnlListData", {}).value("refused"), true);
}

TEST_F(PanelLibraries, aListDocumentReplacesTheListWithoutFilesOrNotifications)
{
    // Y appears twice: the first entry is kept, the call reports false, and X's md5 attribute "00"
    // plays no part in the resulting list.
    const QByteArray twice = "<pnlLibs><pnlLib libID=\"X\" name=\"x\" md5=\"00\"/>"
                             "<pnlLib libID=\"Y\" name=\"y\"/><pnlLib libID=\"Y\" name=\"z\"/>"
                             "</pnlLibs>";
    EXPECT_FALSE(set("cmd_PnlListData", {{"data", twice}}));
    EXPECT_EQ(libraries(), QList<QVariantMap>({library("X", "x"), library("Y", "y")}));
    EXPECT_TRUE(hub.names.isEmpty());
    // Replacing the list neither deletes the unlisted slot0 file nor creates a file for X.
    EXPECT_TRUE(entryExists(fileOf(slot0)));
    EXPECT_FALSE(entryExists(fileOf("X")));

    // A truncated document, non-XML text, and data one byte over maxListData are each refused, and
    // the list keeps its two entries.
    for (const QByteArray &bad : {QByteArray("<pnlLibs><pnlLib"), QByteArray("not xml"),
             QByteArray(libraryList::maxListData + 1, ' ')}) {
        SCOPED_TRACE(bad.left(20).toStdString());
        EXPECT_FALSE(set("cmd_PnlListData", {{"data", bad}}));
        EXPECT_EQ(libraries().size(), 2);
    }
    EXPECT_FALSE(set("cmd_PnlListData", {}));
}

// Each library file follows a configuration change and a project save: the
// panels it had keep their settings, a panel with a new model gets fresh
// ones, a panel without model is left out; the last library stays loaded.
TEST_F(PanelLibraries, aConfigurationChangeRewritesEveryLibraryFile)
{
    // Removing slot0 leaves only A and B, so the "last library" is B. The unstored led 9 tests
    // whether the working copy is reloaded.
    ASSERT_TRUE(remove({{"libID", slot0}}));
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}}}));
    ASSERT_TRUE(add(library("A")));
    ASSERT_TRUE(setLed(0, 5));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", "A"}}));
    ASSERT_TRUE(add(library("B")));
    ASSERT_TRUE(setLed(0, 6));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", "B"}}));
    ASSERT_TRUE(setLed(0, 9));

    // Panel 2 is added with model PNL-2S1V, so each file gains a second pnl element with default
    // dimmer "2", three items and an unassigned first slot.
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}},
        {{"pnlNo", 2}, {"devModel", "PNL-2S1V"}, {"name", ""}}}));

    const auto expectFiles = [this] {
        for (const auto &[id, led] : {std::pair{"A", "5"}, std::pair{"B", "6"}}) {
            SCOPED_TRACE(id);
            EXPECT_EQ(childOf(documentOf(id), "pnls").elementsByTagName("pnl").count(), 2);
            EXPECT_EQ(dimmerLedOf(id, 0), led);
            EXPECT_EQ(dimmerLedOf(id, 1), "2");
            const QDomDocument document = documentOf(id);
            const QDomElement added
                = childOf(document, "pnls").firstChildElement("pnl").nextSiblingElement();
            EXPECT_EQ(added.elementsByTagName("pnlItem").count(), 3);
            EXPECT_EQ(
                added.elementsByTagName("pnlPrm").item(0).toElement().attribute("pnlAssign"), "0");
        }
        // The working copy reads B's stored 6 rather than the unstored 9.
        EXPECT_EQ(get("cmd_PnlDimmer", {{"pnlNo", 0}}).value("pnlLed"), 6u);
    };
    expectFiles();
    ASSERT_TRUE(setLed(0, 9));
    QDomDocument document;
    QDomElement top = appendRootElement(document, "project");
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    expectFiles();
}

// Two libraries over panel 0 (PNL-4S) and panel 2 (PNL-2S1V), each panel
// with its own dimmer and, in A, a song on each, then a configuration
// change: each library keeps its own settings for every panel whose model
// stayed, its own dimmer and fresh items for a panel whose model changed,
// nothing for a panel that lost its model, and defaults for a new one.
struct configurationChange
{
    const char *name;
    QList<QVariantMap> panels;
    // For example, "5/4/1" is led 5, four items and one slot with a non-zero pnlAssign.
    QStringList a; // library A's panels afterwards, as "led/items/assigned"
    QStringList b;
};

// Lets googletest print a row by its name in failure messages.
void PrintTo(const configurationChange &row, std::ostream *out)
{
    *out << row.name;
}

QVariantMap panelModel(int panel, const char *model)
{
    return {{"pnlNo", panel}, {"devModel", model}, {"name", ""}};
}

// Libraries over panel 0 (PNL-4S) and panel 2 (PNL-2S1V), each stored with
// dimmers of its own.
class PanelLibrarySettings : public PanelLibraries
{
protected:
    // Each panel of the library's file as "led/items/assigned".
    QStringList panelsOf(const QString &id) const
    {
        QStringList panels;
        const QDomDocument document = documentOf(id);
        for (QDomElement panel = childOf(document, "pnls").firstChildElement("pnl");
             !panel.isNull(); panel = panel.nextSiblingElement("pnl")) {
            int assigned = 0;
            const QDomNodeList prms = panel.elementsByTagName("pnlPrm");
            for (int i = 0; i < prms.size(); ++i)
                assigned += prms.item(i).toElement().attribute("pnlAssign") != "0";
            panels << QStringLiteral("%1/%2/%3")
                          .arg(panel.attribute("pnlLed"))
                          .arg(panel.elementsByTagName("pnlItem").size())
                          .arg(assigned);
        }
        return panels;
    }
    // Each step runs only if the previous one succeeded. Adding the library resets the working
    // copy, so B stored without songs holds no songs from A: songs=false gives "6/4/0" and
    // "8/3/0".
    bool storeLibrary(const QString &id, int led0, int led2, bool songs)
    {
        QVariantMap song2 = song(0, "b.mp3");
        song2.insert("pnlNo", 2);
        return add(library(id)) && setLed(0, led0) && setLed(2, led2)
            && (!songs || (set("cmd_PnlPrm", song(1, "a.mp3")) && set("cmd_PnlPrm", song2)))
            && set("cmd_PnlStore", {{"libID", id}});
    }
};

class PanelConfigurationChange : public PanelLibrarySettings,
                                 public testing::WithParamInterface<configurationChange>
{
};

TEST_P(PanelConfigurationChange, eachLibraryKeepsItsOwnSettings)
{
    ASSERT_TRUE(remove({{"libID", slot0}}));
    ASSERT_TRUE(configure({panelModel(0, "PNL-4S"), panelModel(2, "PNL-2S1V")}));
    ASSERT_TRUE(storeLibrary("A", 5, 7, true));
    ASSERT_TRUE(storeLibrary("B", 6, 8, false));
    ASSERT_EQ(panelsOf("A"), QStringList({"5/4/1", "7/3/1"}));

    // Row examples: in modelChanged, A's panel 0 keeps led 5 but gets three fresh, unassigned
    // items ("5/3/0"). In modelRemoved, panel 0 leaves the files. In panelAddedBetween, new panel
    // 1 reads the defaults "2/4/0".
    ASSERT_TRUE(configure(GetParam().panels));
    EXPECT_EQ(panelsOf("A"), GetParam().a);
    EXPECT_EQ(panelsOf("B"), GetParam().b);
    QDomDocument project;
    QDomElement top = appendRootElement(project, "project");
    // The same expectations must hold after a project save.
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    EXPECT_EQ(panelsOf("A"), GetParam().a);
    EXPECT_EQ(panelsOf("B"), GetParam().b);
}

INSTANTIATE_TEST_SUITE_P(changes, PanelConfigurationChange,
    testing::Values(
        configurationChange{"modelChanged", {panelModel(0, "PNL-2S1V"), panelModel(2, "PNL-2S1V")},
            {"5/3/0", "7/3/1"}, {"6/3/0", "8/3/0"}},
        configurationChange{
            "modelRemoved", {panelModel(0, ""), panelModel(2, "PNL-2S1V")}, {"7/3/1"}, {"8/3/0"}},
        configurationChange{"panelAddedBetween",
            {panelModel(0, "PNL-4S"), panelModel(1, "PNL-4S"), panelModel(2, "PNL-2S1V")},
            {"5/4/1", "2/4/0", "7/3/1"}, {"6/4/0", "2/4/0", "8/3/0"}}),
    [](const testing::TestParamInfo<configurationChange> &info) {
        // The row name becomes the test name's suffix.
        return std::string(info.param.name);
    });

// A panel that lost its model reads alike in every library, whatever the
// working copy held before the removal: no items and the default dimmer, as
// a panel never given a model, while the other panel reads as each library's
// own.
TEST_F(PanelLibrarySettings, aPanelThatLostItsModelReadsAsInNoLibrary)
{
    const struct
    {
        const char *name;
        std::function<bool()> lastTouch;
    } rows[] = {
        {"B stored last", [] { return true; }},
        {"A recalled last",
            [this] {
                return set("cmd_PnlRecall", {{"libID", "A"}});
            }},
        {"edited after the stores", [this] { return setLed(0, 9); }},
    };
    ASSERT_TRUE(remove({{"libID", slot0}}));
    // The rows share one device. Each row re-adds A and B, which replaces their files, and
    // reconfigures panel 0's model first, so every row starts from the same libraries.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(configure({panelModel(0, "PNL-4S"), panelModel(2, "PNL-2S1V")}));
        ASSERT_TRUE(storeLibrary("A", 5, 7, true));
        ASSERT_TRUE(storeLibrary("B", 6, 8, false));
        ASSERT_TRUE(row.lastTouch());

        ASSERT_TRUE(configure({panelModel(0, ""), panelModel(2, "PNL-2S1V")}));
        for (const auto &[id, led2] : {std::pair{"A", 7u}, std::pair{"B", 8u}}) {
            SCOPED_TRACE(id);
            ASSERT_TRUE(set("cmd_PnlRecall", {{"libID", id}}));
            // Panel 0 reads the default led 2 whichever library is recalled and whatever happened
            // last.
            EXPECT_EQ(get("cmd_PnlDimmer", {{"pnlNo", 0}}).value("pnlLed").toUInt(), 2u);
            QVariantMap keys{{"libID", id}, {"pnlNo", 0}};
            QList<QVariantMap> items;
            // Panel 0 has no items, so both the item list and its slot are refused.
            EXPECT_FALSE(root->getList("cmd_PnlItem", keys, items));
            EXPECT_TRUE(get("cmd_PnlPrm", {{"pnlNo", 0}, {"pnlItemNo", 1}, {"pnlPrmNo", 0}})
                            .contains("refused"));
            EXPECT_EQ(get("cmd_PnlDimmer", {{"pnlNo", 2}}).value("pnlLed").toUInt(), led2);
        }
    }
}

// A model the editor folder has no descriptor for would leave the panel
// without items: the change is refused and nothing changes.
TEST_F(PanelLibraries, aModelWithoutDescriptorIsRefusedAndChangesNothing)
{
    ASSERT_TRUE(configure({panelModel(0, "PNL-4S")}));
    ASSERT_TRUE(set("cmd_PnlPrm", song(1, "a.mp3")));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", slot0}}));
    const QByteArray before = bytesOf(slot0);
    forgetTold();

    // The whole list is refused, including the valid entry for panel 2, which keeps an empty
    // model. The slot0 file keeps its bytes and nothing is told.
    EXPECT_FALSE(configure({panelModel(2, "PNL-2S1V"), panelModel(0, "PNL-9X")}));
    EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 0}}).value("devModel").toString(), "PNL-4S");
    EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 2}}).value("devModel").toString(), "");
    EXPECT_EQ(bytesOf(slot0), before);
    EXPECT_TRUE(hub.names.isEmpty());
}

// A fresh branch knows none of the library's song UIDs: the recall must take
// the file's references before the panels look their songs up.
TEST_F(PanelLibraryFiles, aRecallRestoresTheSongReferencesBeforeThePanels)
{
    // Store library A from the fixture's branch, then build a second `pnl` over the same
    // descriptor, folder and player, which has never seen A's song UIDs.
    build(1);
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}}}));
    ASSERT_TRUE(set("cmd_PnlPrm", song(3, "b.mp3")));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", "A"}}));

    pnl fresh(&descriptor, temp.path(), "DEV", editorDir, &player, &owner);
    QList<QVariantMap> panels{{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}}};
    QVariantMap keys;
    ASSERT_TRUE(fresh.setList("cmd_PnlInfo", keys, panels));
    QVariantMap recall{{"libID", "A"}};
    ASSERT_TRUE(fresh.set("cmd_PnlRecall", recall));
    QVariantMap slot{{"pnlNo", 0}, {"pnlItemNo", 3}, {"pnlPrmNo", 0}};
    ASSERT_TRUE(fresh.get("cmd_PnlPrm", slot));
    EXPECT_EQ(slot.value("mp3_name"), "b.mp3");

    // A bare pnls document written as raw data cannot be recalled.
    QVariantMap other{{"libID", "B"}, {"data", QByteArray("<pnls/>")}};
    ASSERT_TRUE(fresh.set("cmd_PnlData", other));
    EXPECT_FALSE(fresh.set("cmd_PnlRecall", other));
}

// A project brings its list only: the libraries it lists keep their files,
// those it no longer lists lose them. An entry listed twice is left out
// after the first, and the load says so.
TEST_F(PanelLibraries, aProjectLoadKeepsTheFilesOfTheLibrariesItLists)
{
    // A second library, stored with led 6, so its file differs from slot0's.
    const QString evening = pnlLibGuid(3);
    ASSERT_TRUE(add(library(evening, "Evening")));
    ASSERT_TRUE(setLed(0, 6));
    ASSERT_TRUE(set("cmd_PnlStore", {{"libID", evening}}));
    QDomDocument document;
    QDomElement top = appendRootElement(document, "project");
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    const QByteArray untitledBytes = bytesOf(slot0);
    const QByteArray eveningBytes = bytesOf(evening);
    const QList<QVariantMap> listed = libraries();

    // Loading the saved project unchanged keeps the list and both files' bytes.
    ASSERT_TRUE(root->loadProject("cmd_LoadProject", {}, top));
    EXPECT_EQ(libraries(), listed);
    EXPECT_EQ(bytesOf(slot0), untitledBytes);
    EXPECT_EQ(bytesOf(evening), eveningBytes);

    QDomElement list = top.firstChildElement("device").firstChildElement("pnlLibs");
    QDomElement untitled = list.firstChildElement("pnlLib");
    while (untitled.attribute("libID") != slot0)
        untitled = untitled.nextSiblingElement("pnlLib");
    // Slot0's entry now repeats the evening id. The load reports false, keeps evening once with
    // its file unchanged, and deletes slot0's unlisted file.
    untitled.setAttribute("libID", evening);
    EXPECT_FALSE(root->loadProject("cmd_LoadProject", {}, top));
    const QList<QVariantMap> once = libraries();
    ASSERT_EQ(once.size(), 1);
    EXPECT_EQ(once.first().value("libID"), evening);
    EXPECT_FALSE(entryExists(fileOf(slot0)));
    EXPECT_EQ(bytesOf(evening), eveningBytes);

    // An entry for a new id gets no file but is listed with the name "Untitled" saved for it. No
    // library notifications are sent.
    untitled.setAttribute("libID", pnlLibGuid(5));
    forgetTold();
    ASSERT_TRUE(root->loadProject("cmd_LoadProject", {}, top));
    EXPECT_FALSE(entryExists(fileOf(slot0)));
    EXPECT_EQ(bytesOf(evening), eveningBytes);
    EXPECT_FALSE(entryExists(fileOf(pnlLibGuid(5))));
    EXPECT_EQ(libraries(),
        QList<QVariantMap>({library(pnlLibGuid(5), "Untitled"), library(evening, "Evening")}));
    EXPECT_TRUE(hub.names.filter(QRegularExpression("Pnl$")).isEmpty());
}

// A library list of entries of `ids`, each named "n".
QDomElement listElement(QDomDocument &document, const QStringList &ids)
{
    // Each id becomes a pnlLib entry named "n", in the given order.
    QDomElement list = document.createElement("pnlLibs");
    for (const QString &id : ids) {
        QDomElement entry = document.createElement("pnlLib");
        entry.setAttribute("libID", id);
        entry.setAttribute("name", "n");
        list.appendChild(entry);
    }
    return list;
}

// Swaps the device's pnlLibs element in a saved project for one built from `ids`.
void replaceLibraryList(QDomElement &top, const QStringList &ids)
{
    QDomElement device = top.firstChildElement("device");
    QDomDocument document = top.ownerDocument();
    device.replaceChild(listElement(document, ids), device.firstChildElement("pnlLibs"));
}

QByteArray listData(const QStringList &ids)
{
    QDomDocument document;
    document.appendChild(listElement(document, ids));
    // The serialized document, as cmd_PnlListData takes it.
    return stableXmlBytes(document);
}

// An entry whose id names no file is skipped, from the device and from a
// project; from a project so is one that names no slot, which no page could
// reach again, not even to delete it. A device's list answers as its last
// entry does; a project's list loads the rest wherever the skipped entry
// stands, answers false and names the entry in the debug output.
TEST_F(PanelLibraries, listEntriesThatNameNoFileOrNoSlotAreSkipped)
{
    const QString kept = pnlLibGuid(1);
    const struct
    {
        QString id;
        bool fromDevice; // listed from the device's document
    } rows[] = {{"", false}, {".", false}, {"..", false}, {"a/b", false}, {"a\\b", false},
        {"c:d", false}, {"../../x", false}, {"X", true}, {pnlLibGuid(2).toLower(), true}};
    QDomDocument project;
    QDomElement top = appendRootElement(project, "project");
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id.toStdString());
        // The expected order follows string comparison of the ids.
        const QList<QVariantMap> both = row.id < kept
            ? QList<QVariantMap>{library(row.id, "n"), library(kept, "n")}
            : QList<QVariantMap>{library(kept, "n"), library(row.id, "n")};
        const QList<QVariantMap> expected
            = row.fromDevice ? both : QList<QVariantMap>{library(kept, "n")};

        // With the skipped id first and `kept` last, the device's list answers true, as its last
        // entry does.
        EXPECT_TRUE(set("cmd_PnlListData", {{"data", listData({row.id, kept})}}));
        EXPECT_EQ(libraries(), expected);
        // With `row.id` last, the answer follows whether that entry is kept.
        EXPECT_EQ(set("cmd_PnlListData", {{"data", listData({kept, row.id})}}), row.fromDevice);
        EXPECT_EQ(libraries(), expected);

        const QString other = pnlLibGuid(7);
        const QList<QStringList> placed{
            {row.id, kept, other}, {kept, row.id, other}, {kept, other, row.id}};
        for (int place = 0; place < placed.size(); ++place) {
            SCOPED_TRACE(place);
            // Reloading with slot0 alone resets the list before each placement.
            replaceLibraryList(top, {slot0});
            ASSERT_TRUE(root->loadProject("cmd_LoadProject", {}, top));
            replaceLibraryList(top, placed.at(place));
            messageLog log;
            EXPECT_FALSE(root->loadProject("cmd_LoadProject", {}, top));
            EXPECT_EQ(libraries(),
                kept < other ? QList<QVariantMap>({library(kept, "n"), library(other, "n")})
                             : QList<QVariantMap>({library(other, "n"), library(kept, "n")}));
            // The log numbers the skipped entry from 1, so place 0 reports entry 1.
            EXPECT_EQ(log.lines().filter("library entry"),
                QStringList(QStringLiteral("pnlLibs::listedLibraries() library entry %1 skipped")
                                .arg(place + 1)));
        }
    }
}

// A library id that names no file is refused before the working copy is
// reset: the library being edited stays as it was, and nothing is told.
TEST_F(PanelLibraries, anAddOrPasteOfAnIdThatNamesNoFileChangesNothing)
{
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}}}));
    // A copy of slot0 makes a paste possible, so its refusal below comes from the id check.
    ASSERT_TRUE(set("cmd_PnlCopy", {{"libID", slot0}}));
    ASSERT_TRUE(setLed(0, 7));
    QStringList before;
    ASSERT_TRUE(listFilesRecursive(temp.path(), before));
    forgetTold();
    for (const char *id : {"", ".", "..", "a/b", "a\\b", "c:d"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(add(library(id)));
        EXPECT_FALSE(set("cmd_PnlPaste", {{"libID", id}}));
        // The working copy's led 7 survives every refused id, so no reset happened.
        EXPECT_EQ(get("cmd_PnlDimmer", {{"pnlNo", 0}}).value("pnlLed"), 7u);
    }
    QStringList after;
    ASSERT_TRUE(listFilesRecursive(temp.path(), after));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(hub.names.isEmpty());
    EXPECT_EQ(libraries(), QList<QVariantMap>({library(slot0, "Untitled")}));
}

// Labels from a project are held to what the pages show and the device
// keeps: 31 bytes of UTF-8, cut between characters.
TEST_F(PanelLibraries, aProjectsLabelsAreHeldToThePagesLimit)
{
    ASSERT_TRUE(configure({{{"pnlNo", 0}, {"devModel", "PNL-4S"}, {"name", ""}}}));
    QDomDocument project;
    QDomElement top = appendRootElement(project, "project");
    ASSERT_TRUE(root->saveProject("cmd_SaveProject", top));
    // One mebibyte of 'n' as a panel name, and 40 copies of é, two UTF-8 bytes each, as a library
    // name.
    const QString huge = QString(1024 * 1024, QLatin1Char('n'));
    const QString accented = QString(40, QChar(0xE9));
    QDomElement device = top.firstChildElement("device");
    device.firstChildElement("pnlCfg")
        .firstChildElement("pnls")
        .firstChildElement("pnl")
        .setAttribute("name", huge);
    device.firstChildElement("pnlLibs").firstChildElement("pnlLib").setAttribute("name", accented);

    ASSERT_TRUE(root->loadProject("cmd_LoadProject", {}, top));
    // The panel name is cut to 31 one-byte characters.
    EXPECT_EQ(get("cmd_PnlInfo", {{"pnlNo", 0}}).value("name").toString(), huge.left(31));
    // Fifteen é take 30 bytes; a sixteenth would need 32, over 31, so the cut falls after 15
    // characters.
    EXPECT_EQ(libraries(), QList<QVariantMap>({library(slot0, accented.left(15))}));
}

// Every id that would form a path passes the file-name rule first.
TEST_F(PanelLibraryFiles, anUnsafeLibraryIdTouchesNoFile)
{
    build(2);
    QStringList before;
    ASSERT_TRUE(listFilesRecursive(temp.path(), before));
    const QVariantMap data{{"data", QByteArray("<pnlPst/>")}};
    // "../DEV" would reach a folder next to pnl; it is refused like the rest.
    for (const char *id : {"", ".", "..", "a/b", "a\\b", "a:b", "../DEV"}) {
        SCOPED_TRACE(id);
        QVariantMap map = data;
        map.insert("libID", QString::fromLatin1(id));
        for (const char *cmd : {"cmd_PnlStore", "cmd_PnlRecall", "cmd_PnlClear", "cmd_PnlCopy",
                 "cmd_PnlPaste", "cmd_PnlData"}) {
            SCOPED_TRACE(cmd);
            QVariantMap request = map;
            // Each request is copied because set may write into the map it is given.
            EXPECT_FALSE(branch->set(cmd, request));
        }
        QVariantMap request = map;
        EXPECT_FALSE(branch->add("cmd_PnlData", request));
        EXPECT_FALSE(branch->remove("cmd_PnlData", request));
        EXPECT_FALSE(branch->get("cmd_PnlData", request));
        // Reads of raw data and of data with its digest are refused too.
        EXPECT_FALSE(branch->get("cmd_local_pnlMd5", request));
    }
    QStringList after;
    ASSERT_TRUE(listFilesRecursive(temp.path(), after));
    EXPECT_EQ(after, before);
}

TEST_F(PanelLibraryFiles, theRawDataIsWrittenAndReadBackWithItsDigest)
{
    build(2);
    QVariantMap write{{"libID", "A"}, {"data", QByteArray("anything")}};
    // Raw bytes need not be a library document.
    ASSERT_TRUE(branch->add("cmd_PnlData", write));
    QVariantMap read{{"libID", "A"}};
    // cmd_local_pnlMd5 returns the bytes together with the md5 of all 8.
    ASSERT_TRUE(branch->get("cmd_local_pnlMd5", read));
    EXPECT_EQ(read.value("data").toByteArray(), "anything");
    QString digest;
    ASSERT_TRUE(md5Hex("anything", 8, digest));
    EXPECT_EQ(read.value("md5"), digest);
    QVariantMap tooLarge{{"libID", "A"}, {"data", QByteArray(libraryFiles::maxData + 1, 'x')}};
    // One byte over maxData is refused.
    EXPECT_FALSE(branch->set("cmd_PnlData", tooLarge));
    QVariantMap missing{{"libID", "A"}};
    // A write without data is refused.
    EXPECT_FALSE(branch->set("cmd_PnlData", missing));
    ASSERT_TRUE(branch->remove("cmd_PnlData", read));
    // After removal the raw data can no longer be read.
    EXPECT_FALSE(branch->get("cmd_PnlData", read));
}

TEST_F(PanelLibraryFiles, aBranchWithoutPanelsHasNoDefaultLibrary)
{
    build(-1);
    // A list over this branch holds no entries and writes no file in DEV/pnl.
    pnlLibs list(&descriptor, branch.get(), &owner);
    QVariantMap keys;
    QList<QVariantMap> libraries;
    ASSERT_TRUE(list.getList("cmd_PnlLib", keys, libraries));
    EXPECT_TRUE(libraries.isEmpty());
    EXPECT_TRUE(QDir(temp.filePath("DEV/pnl")).entryList(QDir::Files).isEmpty());
}

TEST_F(PanelLibraryFiles, aListWithoutBranchSaysSoAndStaysEmpty)
{
    build(2);
    messageLog messages;
    pnlLibs list(&descriptor, nullptr, &owner);
    // Without a branch the list logs this message, refuses adds, and still answers its list as
    // empty.
    EXPECT_TRUE(messages.contains("pnlLibs::pnlLibs() pnl memory error"));
    QVariantMap map{{"libID", "A"}};
    EXPECT_FALSE(list.add("cmd_PnlLib", map));
    QVariantMap keys;
    QList<QVariantMap> libraries;
    ASSERT_TRUE(list.getList("cmd_PnlLib", keys, libraries));
    EXPECT_TRUE(libraries.isEmpty());
}

} // namespace
