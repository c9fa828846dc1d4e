/*
 * Tests the file layer of a memory: memFiles keeps a preset (.pst) and a filter (.rft) file for
 * each id, plus one sceneTable.xml, in a single folder. It also tests loadInitialPreset, which
 * applies such a preset from another folder to the engine. Each memFilesTest case gets a fresh
 * temporary folder and a memFiles bound to it. Results are checked through the read and write
 * calls and through the folder's listing; the stored byte form is checked only by its length. The
 * engineTest cases use the engine fixture and check the effect on one parameter value.
 */
#include "engineFixture.h"
#include "fileHelpers.h"
#include "memFiles.h"
#include "scramble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <functional>

#include <sys/stat.h>

namespace {

// Declaration order matters: dir comes before files, so the temporary folder exists and its path
// is known when files is built from it.
class memFilesTest : public ::testing::Test
{
protected:
    // QDir sorts by name by default, so every expected list below is given in alphabetical order.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }
    // Writes the table as raw bytes that bypass memFiles, so readSceneTable can be fed any
    // content, including text that is not XML.
    void writeTable(const QByteArray &xml) { ASSERT_TRUE(writeFile(dir.filePath("sceneTable.xml"), xml)); }

    QTemporaryDir dir;
    memFiles files{dir.path()};
};

} // namespace

TEST_F(memFilesTest, presetAndFilterFilesAreScrambledRoundTrips)
{
    // A fresh braced UUID string is the id, so braces must be accepted as file name characters.
    const QString id = QUuid::createUuid().toString();
    ASSERT_TRUE(files.writePreset("preset bytes", id));
    ASSERT_TRUE(files.writeFilter("filter bytes", id));
    // One id yields two separate files that differ only in their extension.
    EXPECT_EQ(entries(), QStringList({id + ".pst", id + ".rft"}));
    QByteArray raw;
    ASSERT_TRUE(readFile(raw, dir.filePath(id + ".pst")));
    // The 12-byte payload is stored as 16 bytes, so the stored file is never the plain payload.
    EXPECT_EQ(raw.size(), 12 + 4);
    QByteArray bytes;
    ASSERT_TRUE(files.readPreset(id, bytes));
    EXPECT_EQ(bytes, "preset bytes");
    ASSERT_TRUE(files.readFilter(id, bytes));
    EXPECT_EQ(bytes, "filter bytes");
    EXPECT_TRUE(files.filterExists(id));
    EXPECT_TRUE(files.deleteFilter(id));
    EXPECT_FALSE(files.filterExists(id));
    // Deleting a filter that is already gone reports false.
    EXPECT_FALSE(files.deleteFilter(id));
}

TEST_F(memFilesTest, zeroLengthPresetReadsAsEmptyAndPlainFileFails)
{
    // A zero-length file is accepted and empties the output. A non-empty file that is not in the
    // stored form fails and leaves the output as it was.
    ASSERT_TRUE(writeFile(dir.filePath("cur_preset.pst"), QByteArray()));
    QByteArray bytes = "old";
    ASSERT_TRUE(files.readPreset("cur_preset", bytes));
    EXPECT_TRUE(bytes.isEmpty());

    ASSERT_TRUE(writeFile(dir.filePath("plain.pst"), "<xml/>"));
    bytes = "old";
    EXPECT_FALSE(files.readPreset("plain", bytes));
    EXPECT_EQ(bytes, "old");
    // A missing file fails as well.
    EXPECT_FALSE(files.readPreset("missing", bytes));
}

TEST_F(memFilesTest, refusedIdsTouchNoFile)
{
    QTemporaryDir outside;
    // The memFiles works on a subfolder, so a stray write through "../x" would land in dir, where
    // entries() would see it.
    memFiles nested(dir.filePath("mem"));
    ASSERT_TRUE(createFolderPath(nested.folder()));
    // These ids have a separator of either kind, a parent reference, a colon, no characters, or
    // 200 characters; every writing call must refuse each one.
    for (const QString &id : {QString("../x"), QString(".."), QString("a/b"), QString("a\\b"),
                              QString("c:x"), QString(), QString(200, 'a')}) {
        EXPECT_FALSE(nested.writePreset("x", id)) << id.toStdString();
        EXPECT_FALSE(nested.writeFilter("x", id));
        EXPECT_FALSE(nested.deletePreset(id));
        // renameFilter gets a valid source and the bad id as its target.
        EXPECT_FALSE(nested.renameFilter("wk_partial", id));
    }
    // Both the memory folder and its parent stay empty, so no call made a file before refusing.
    EXPECT_EQ(entries(), QStringList());
    EXPECT_TRUE(QDir(nested.folder()).isEmpty());
}

TEST_F(memFilesTest, emptyFolderKeepsNoFiles)
{
    // A default-built memFiles has no folder, and each call then fails.
    memFiles none;
    QByteArray bytes;
    EXPECT_FALSE(none.writePreset("x", "cur_preset"));
    EXPECT_FALSE(none.readPreset("cur_preset", bytes));
    EXPECT_FALSE(none.writeSceneTable({"a"}));
    EXPECT_FALSE(none.filterExists("wk_partial"));
}

TEST_F(memFilesTest, renameFilterRefusesAnExistingTarget)
{
    ASSERT_TRUE(files.writeFilter("working", "wk_partial"));
    ASSERT_TRUE(files.writeFilter("old", "{a}"));
    // Renaming onto an existing filter fails. Once the target is deleted, the rename succeeds and
    // moves the working bytes under the new id.
    EXPECT_FALSE(files.renameFilter("wk_partial", "{a}"));
    ASSERT_TRUE(files.deleteFilter("{a}"));
    ASSERT_TRUE(files.renameFilter("wk_partial", "{a}"));
    QByteArray bytes;
    ASSERT_TRUE(files.readFilter("{a}", bytes));
    EXPECT_EQ(bytes, "working");
    EXPECT_FALSE(files.filterExists("wk_partial"));
}

TEST_F(memFilesTest, sceneTableIsWrittenInIndexOrderWithoutEmptyIds)
{
    // The empty id at index 1 is left out, and the written indexes keep the gap: 0 and 2.
    ASSERT_TRUE(files.writeSceneTable({"{a}", "", "{c}"}));
    QByteArray bytes;
    ASSERT_TRUE(files.readSceneTableFile(bytes));
    // No XML declaration is written. The exact bytes are fixed, including the one-space indent and
    // the final newline.
    EXPECT_FALSE(bytes.startsWith("<?xml"));
    EXPECT_EQ(bytes, "<mem_SceneTables>\n <mem_SceneTable index=\"0\" preset=\"{a}\"/>\n"
                     " <mem_SceneTable index=\"2\" preset=\"{c}\"/>\n</mem_SceneTables>\n");
    // The stale entries show that reading overwrites every slot; the unlisted index 1 comes back
    // empty.
    QStringList ids(3, "stale");
    ASSERT_TRUE(files.readSceneTable(ids));
    EXPECT_EQ(ids, QStringList({"{a}", "", "{c}"}));
}

// One raw table, and the ids it must read into a five-slot list.
struct sceneTableCase
{
    const char *xml;
    QStringList expected;
};

TEST_F(memFilesTest, sceneTableReadSkipsBadIndexesAndLaterEntriesWin)
{
    // Cases: an index past the list is dropped; non-numeric and negative indexes are dropped; a
    // repeated index keeps the later preset; entries are found at any depth, and one without a
    // preset leaves its slot empty; text that is not XML still reads true with every slot cleared.
    const sceneTableCase cases[] = {
        {"<mem_SceneTables><mem_SceneTable index=\"7\" preset=\"A\"/></mem_SceneTables>",
         {"", "", "", "", ""}},
        {"<mem_SceneTables><mem_SceneTable index=\"x\" preset=\"A\"/>"
         "<mem_SceneTable index=\"-1\" preset=\"B\"/><mem_SceneTable index=\"1\" preset=\"C\"/></mem_SceneTables>",
         {"", "C", "", "", ""}},
        {"<mem_SceneTables><mem_SceneTable index=\"2\" preset=\"A\"/>"
         "<mem_SceneTable index=\"2\" preset=\"B\"/></mem_SceneTables>",
         {"", "", "B", "", ""}},
        {"<r><x><mem_SceneTable index=\"4\"/><mem_SceneTable index=\"0\" preset=\"D\"/></x></r>",
         {"D", "", "", "", ""}},
        {"not xml", {"", "", "", "", ""}},
    };
    for (const sceneTableCase &c : cases) {
        writeTable(c.xml);
        QStringList ids(5, "stale");
        EXPECT_TRUE(files.readSceneTable(ids)) << c.xml;
        EXPECT_EQ(ids, c.expected) << c.xml;
    }
    // With no table file, the read succeeds and every id is cleared.
    ASSERT_TRUE(QFile::remove(dir.filePath("sceneTable.xml")));
    QStringList ids(2, "stale");
    EXPECT_TRUE(files.readSceneTable(ids));
    EXPECT_EQ(ids, QStringList({"", ""}));
}

// A memory's own files are never taken through a link, nor from a FIFO or a
// file past the read cap; a scene table that is there but refused fails the
// read with every id cleared, where a missing one reads as all empty.
TEST_F(memFilesTest, filesThatAreNoRegularFileOfTheirOwnAreRefused)
{
    // The real files sit in another folder, so a link there points at a valid file that would read
    // correctly if followed.
    QTemporaryDir outside;
    ASSERT_TRUE(memFiles(outside.path()).writePreset("outside preset", "cur_preset"));
    const QByteArray table
        = R"(<mem_SceneTables><mem_SceneTable index="0" preset="A"/></mem_SceneTables>)";
    ASSERT_TRUE(writeFile(outside.filePath("sceneTable.xml"), table));
    const struct
    {
        const char *name;
        // Each row puts one kind of file that must be refused at the given path.
        std::function<void(const QString &)> put;
    } rows[] = {
        {"link", [&](const QString &path) {
             // A symbolic link that points at the file of the same name in outside.
             ASSERT_TRUE(QFile::link(outside.filePath(QFileInfo(path).fileName()), path));
         }},
        {"FIFO", [](const QString &path) {
             // A named pipe with owner read and write permission.
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         }},
        {"over the cap", [&](const QString &path) {
             // The valid table followed by maxReadFileSize spaces, so the file exceeds the cap by
             // exactly the table's length.
             ASSERT_TRUE(writeFile(path, QByteArray(table).append(QByteArray(maxReadFileSize, ' '))));
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.put(dir.filePath("cur_preset.pst"));
        row.put(dir.filePath("sceneTable.xml"));
        QByteArray bytes = "old";
        // The preset output stays untouched, while the id list is cleared even though the read
        // fails.
        EXPECT_FALSE(files.readPreset("cur_preset", bytes));
        EXPECT_EQ(bytes, "old");
        QStringList ids(2, "stale");
        EXPECT_FALSE(files.readSceneTable(ids));
        EXPECT_EQ(ids, QStringList({"", ""}));
        // Removing the entries themselves, not their targets, frees the paths for the next row.
        ASSERT_TRUE(QFile::remove(dir.filePath("cur_preset.pst")));
        ASSERT_TRUE(QFile::remove(dir.filePath("sceneTable.xml")));
    }
}

// The editor's own folder may hand its initial presets over through links.
TEST_F(engineTest, initialPresetIsTakenThroughALinkInTheExternalFilesFolder)
{
    QTemporaryDir real;
    QTemporaryDir linked;
    // The engine holds -7 at this parameter when its state is stored as the preset.
    ASSERT_TRUE(write(prmAddress(qad::compressor, 0, 0, 0, 0), -7));
    ASSERT_TRUE(memFiles(real.path()).writePreset(take("cmd_Preset"), "QAD2470_0"));
    // The folder handed to loadInitialPreset holds only a link to the preset.
    ASSERT_TRUE(
        QFile::link(real.filePath("QAD2470_0.pst"), linked.filePath("QAD2470_0.pst")));
    QVariantMap none;
    ASSERT_TRUE(memory->set("cmd_CfgDefault", none));
    ASSERT_TRUE(loadInitialPreset(memory, linked.path(), "QAD2470_0"));
    // The value -7 shows that the linked preset was applied over the defaults.
    EXPECT_EQ(value(prmAddress(qad::compressor, 0, 0, 0, 0)).toInt(), -7);
}

TEST_F(engineTest, initialPresetIsLoadedFromTheExternalFilesFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(write(prmAddress(qad::compressor, 0, 0, 0, 0), -7));
    ASSERT_TRUE(memFiles(dir.path()).writePreset(take("cmd_Preset"), "QAD2470_0"));
    QVariantMap none;
    ASSERT_TRUE(memory->set("cmd_CfgDefault", none));

    // An empty id, an empty folder and an id with a parent reference each fail without applying
    // anything, so the defaulted -20 remains.
    EXPECT_FALSE(loadInitialPreset(memory, dir.path(), ""));
    EXPECT_FALSE(loadInitialPreset(memory, "", "QAD2470_0"));
    EXPECT_FALSE(loadInitialPreset(memory, dir.path(), "../QAD2470_0"));
    EXPECT_EQ(value(prmAddress(qad::compressor, 0, 0, 0, 0)).toInt(), -20);
    ASSERT_TRUE(loadInitialPreset(memory, dir.path(), "QAD2470_0"));
    EXPECT_EQ(value(prmAddress(qad::compressor, 0, 0, 0, 0)).toInt(), -7);
}
