/*
 * Drives the hub's project save and load commands through its get, set, rx and notify calls, and
 * checks the frame file marshaller.xml in the device folder, the modify and edit flags, and the
 * notifications the recording receiver collects. Each test starts from build(1) of the hubTest
 * base, whose recording children can be told through their refused lists to fail a chosen step,
 * and whose log() records what they were asked to do. setFlags primes both flags and then clears
 * the receiver, so each later check on names and lists sees only the command under test. A load
 * that reaches the model is expected to bracket the rebuild with ntf_ExPrmStart and ntf_ExPrmEnd
 * and then report ntf_ModifyFlag and ntf_EditFlag.
 */
#include "fifoReleaser.h"
#include "fileHelpers.h"
#include "recordingHub.h"
#include "xmlHelpers.h"

#include <QDir>

#include <functional>
#include <memory>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The payloads the flag notifications carry, compared entry by entry against receiver.lists.
const QVariantMap on{{"modify", true}};
const QVariantMap off{{"modify", false}};

// The project frame through the hub's IData, with the device root over
// recording children.
class ProjectFile : public hubTest
{
protected:
    void SetUp() override { build(1); }

    QString framePath() const { return temp.filePath("work/A/marshaller.xml"); }
    // A save takes no parameters, so it is sent an empty map; set returns whether the whole save
    // succeeded.
    bool save()
    {
        QVariantMap none;
        return hub->set("cmd_SaveProject", none);
    }
    // The default request is empty; tests that check the brackets pass an ioDevs list and expect
    // it back unchanged in both bracket notifications.
    bool load(QVariantMap request = {}) { return hub->set("cmd_LoadProject", request); }
    // Reads the command's map and its "modify" entry; an absent entry gives an invalid QVariant,
    // which toBool turns into false.
    bool flag(const char *cmd)
    {
        QVariantMap map;
        EXPECT_TRUE(hub->get(QLatin1String(cmd), map));
        return map.value("modify").toBool();
    }
    bool modified() { return flag("cmd_ModifyProject"); }
    bool edited() { return flag("cmd_EditFlag"); }
    // A true modify is raised as if the model had changed; a false one leaves the flag as it is
    // rather than clearing it. The edit flag goes in through rx, the way an incoming command
    // would, and the receiver is cleared last so this priming never shows up in later checks.
    void setFlags(bool modify, bool edit)
    {
        if (modify)
            hub->notify("ntf_ProjectModify", {});
        ASSERT_TRUE(hub->rx("cmd_EditFlag", {{"modify", edit}}));
        receiver.clear();
    }
    // EXPECT rather than ASSERT because the helper returns a value; a missing frame gives an empty
    // array and a recorded failure.
    QByteArray frame()
    {
        QByteArray bytes;
        EXPECT_TRUE(readFile(bytes, framePath()));
        return bytes;
    }
    // Tag names of the direct child elements in document order; text and comment nodes are skipped
    // by firstChildElement and nextSiblingElement.
    static QStringList childTags(const QDomElement &element)
    {
        QStringList tags;
        for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            tags.append(e.tagName());
        return tags;
    }
};

TEST_F(ProjectFile, savesTheFrameWithTheEditFlagAndOneDevice)
{
    for (const bool edit : {false, true}) {
        SCOPED_TRACE(edit);
        setFlags(false, edit);
        ASSERT_TRUE(save());
        const QByteArray bytes = frame();
        EXPECT_TRUE(bytes.startsWith("<marshaller ")) << bytes.left(40).toStdString();
        // Checks the raw bytes for a one-space indent per level, which the DOM comparisons below
        // cannot see.
        EXPECT_TRUE(bytes.contains("\n <device>\n  <mems/>\n"));
        const QDomElement root = domFromBytes(bytes).documentElement();
        EXPECT_EQ(root.tagName(), "marshaller");
        EXPECT_EQ(root.attribute("edit"), edit ? "true" : "false");
        // The edit attribute must be the only one on the root element.
        EXPECT_EQ(root.attributes().size(), 1);
        EXPECT_EQ(childTags(root), QStringList({"device"}));
        EXPECT_EQ(childTags(root.firstChildElement()),
            QStringList({"mems", "vMemMp3Player", "SceneTables", "gpiIns", "gpiOuts", "pnlCfg",
                "pnlLibs", "scpLibs"}));
    }
}

// With modify already false a save sends nothing; once setFlags has raised it, the save sends
// exactly one ntf_ModifyFlag carrying false and leaves the edit flag as it was.
TEST_F(ProjectFile, aSaveSendsTheModifiedFlagOnlyWhenItClearsIt)
{
    ASSERT_TRUE(save());
    EXPECT_TRUE(receiver.names.isEmpty());

    setFlags(true, true);
    ASSERT_TRUE(save());
    ASSERT_EQ(receiver.names, QStringList({"ntf_ModifyFlag"}));
    EXPECT_EQ(receiver.lists[0], QList<QVariantMap>({off}));
    EXPECT_FALSE(modified());
    EXPECT_TRUE(edited());
}

TEST_F(ProjectFile, aFailedSaveKeepsTheFileAndTheFlags)
{
    ASSERT_TRUE(save());
    const QByteArray before = frame();
    // The rows run in order: the second row's lambda first clears the refusal the first row set,
    // then replaces the frame with a folder so it cannot be opened for writing. That leaves no
    // frame to read, hence fileKept is false there.
    const struct
    {
        const char *name;
        std::function<void()> breakIt;
        bool fileKept;
    } rows[] = {
        {"a child refuses", [&] { modules.node("gpiIns")->refused = {"save cmd_SaveProject"}; },
            true},
        {"the file cannot be written",
            [&] {
                modules.node("gpiIns")->refused.clear();
                ASSERT_TRUE(QFile::remove(framePath()));
                ASSERT_TRUE(QDir().mkdir(framePath()));
            },
            false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.breakIt();
        setFlags(true, true);
        // A failed save sends no notification and keeps modify raised.
        EXPECT_FALSE(save());
        EXPECT_TRUE(receiver.names.isEmpty());
        EXPECT_TRUE(modified());
        if (row.fileKept) {
            EXPECT_EQ(frame(), before);
        }
    }
}

// "true", "1" and "yes" read as edited; "false", "0", an empty value and a missing attribute read
// as not edited. Each row primes the edit flag to the opposite value, so the load has to change
// it.
TEST_F(ProjectFile, aLoadTakesTheEditFlagFromTheFrame)
{
    const struct
    {
        const char *root;
        bool edit;
    } rows[] = {
        {"<marshaller edit=\"true\">", true},
        {"<marshaller edit=\"1\">", true},
        {"<marshaller edit=\"yes\">", true},
        {"<marshaller edit=\"false\">", false},
        {"<marshaller edit=\"0\">", false},
        {"<marshaller edit=\"\">", false},
        {"<marshaller>", false},
    };
    const QVariantMap request{{"ioDevs", QVariantList()}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.root);
        ASSERT_TRUE(writeFile(framePath(), QByteArray(row.root) + "<device/></marshaller>"));
        setFlags(true, !row.edit);
        ASSERT_TRUE(load(request));
        EXPECT_EQ(edited(), row.edit);
        EXPECT_FALSE(modified());
        const QList<QVariantMap> bracket{request};
        // Both brackets come first, then modify cleared, then the edit flag taken from the frame.
        ASSERT_EQ(receiver.names,
            QStringList({"ntf_ExPrmStart", "ntf_ExPrmEnd", "ntf_ModifyFlag", "ntf_EditFlag"}));
        EXPECT_EQ(receiver.lists[0], bracket);
        EXPECT_EQ(receiver.lists[1], bracket);
        EXPECT_EQ(receiver.lists[2], QList<QVariantMap>({off}));
        EXPECT_EQ(receiver.lists[3], QList<QVariantMap>({row.edit ? on : off}));
    }
}

// The model rebuilding itself is no edit: what it reports between the
// brackets is cleared once the load has succeeded.
TEST_F(ProjectFile, aLoadLeavesTheProjectUnmodifiedWhateverTheModelReports)
{
    // The scenes child raises ntf_ProjectModify during its load, so an "on" ntf_ModifyFlag appears
    // between the brackets at index 1, and the final one at index 3 clears it.
    modules.node("scenes")->raisedOnLoad = "ntf_ProjectModify";
    ASSERT_TRUE(writeFile(framePath(), "<marshaller edit=\"true\"><device/></marshaller>"));
    ASSERT_TRUE(load());
    EXPECT_TRUE(edited());
    EXPECT_FALSE(modified());
    EXPECT_EQ(receiver.names,
        QStringList({"ntf_ExPrmStart", "ntf_ModifyFlag", "ntf_ExPrmEnd", "ntf_ModifyFlag",
            "ntf_EditFlag"}));
    EXPECT_EQ(receiver.lists[1], QList<QVariantMap>({on}));
    EXPECT_EQ(receiver.lists[3], QList<QVariantMap>({off}));
}

// Without a frame the load fails before any bracket: no child is asked to do anything and both
// flags stay raised.
TEST_F(ProjectFile, aLoadWithoutTheFileSendsNothing)
{
    setFlags(true, true);
    EXPECT_FALSE(load());
    EXPECT_TRUE(receiver.names.isEmpty());
    EXPECT_TRUE(log().isEmpty());
    EXPECT_TRUE(modified());
    EXPECT_TRUE(edited());
}

// A model rebuilt without what a child left out holds the file's parameters
// and their edit flag, but a save would no longer write the file: the project
// counts as modified, and the load fails.
TEST_F(ProjectFile, aLoadLeavingOutAnEntryTakesTheEditFlagAndLeavesTheProjectModified)
{
    // Each child refuses its load in turn and the refusal is lifted at the end of the row, so the
    // save at the top of the next row runs with every child accepting. Both flag notifications
    // carry true.
    for (const char *child : {"scenes", "panelLibs", "scpLibs"}) {
        SCOPED_TRACE(child);
        ASSERT_TRUE(save());
        modules.node(child)->refused = {"load cmd_LoadProject"};
        ASSERT_TRUE(writeFile(framePath(), "<marshaller edit=\"true\"><device/></marshaller>"));
        setFlags(false, false);
        ASSERT_FALSE(modified());
        EXPECT_FALSE(load());
        EXPECT_TRUE(edited());
        EXPECT_TRUE(modified());
        EXPECT_EQ(receiver.names,
            QStringList({"ntf_ExPrmStart", "ntf_ExPrmEnd", "ntf_ModifyFlag", "ntf_EditFlag"}));
        EXPECT_EQ(receiver.lists.value(2), QList<QVariantMap>({on}));
        EXPECT_EQ(receiver.lists.value(3), QList<QVariantMap>({on}));
        modules.node(child)->refused.clear();
    }
}

// Read but not taken: the editor still sees both brackets, the model and the
// flags stay as they were.
TEST_F(ProjectFile, aFrameTheModelCannotTakeIsBracketedAndChangesNothing)
{
    // Six ways to fail after the frame is read: malformed, empty, no device, two devices, another
    // root name, and a child refusing its check. The scpLibs refusal is set only for the last row
    // and is never lifted.
    const struct
    {
        const char *name;
        QByteArray xml;
    } rows[] = {
        {"truncated", "<marshaller edit=\"false\"><device><mems/>"},
        {"empty", ""},
        {"no device", "<marshaller edit=\"false\"/>"},
        {"two devices", "<marshaller edit=\"false\"><device/><device/></marshaller>"},
        {"another root", "<project edit=\"false\"><device/></project>"},
        {"a child refuses its part", "<marshaller edit=\"false\"><device/></marshaller>"},
    };
    const QVariantMap request{{"ioDevs", QVariantList()}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (QLatin1String(row.name) == QLatin1String("a child refuses its part"))
            modules.node("scpLibs")->refused = {"check cmd_LoadProject"};
        ASSERT_TRUE(writeFile(framePath(), row.xml));
        setFlags(true, true);
        // Cleared after setFlags so that any child activity during this load would show up.
        log().clear();
        EXPECT_FALSE(load(request));
        EXPECT_EQ(receiver.names, QStringList({"ntf_ExPrmStart", "ntf_ExPrmEnd"}));
        EXPECT_EQ(receiver.lists.value(1), QList<QVariantMap>({request}));
        EXPECT_TRUE(log().isEmpty()) << log().join(", ").toStdString();
        EXPECT_TRUE(modified());
        EXPECT_TRUE(edited());
    }
}

// Anything in the device folder but real folders and regular files: the
// save asks the model for nothing and writes nothing, the load reads nothing
// and tells the editor of no rebuild, and the flags stay.
TEST_F(ProjectFile, aDeviceFolderHoldingALinkOrFifoIsNeitherSavedNorLoaded)
{
    // A real saved frame is copied outside the folder to serve as a link target, so following the
    // link would find a valid frame.
    ASSERT_TRUE(save());
    const QByteArray before = frame();
    const QString folder = QFileInfo(framePath()).path();
    QTemporaryDir outside;
    ASSERT_TRUE(writeFile(outside.filePath("frame.xml"), before));
    // 0600 gives owner read and write only.
    const auto fifoAt = [](const QString &path) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    const struct
    {
        const char *name;
        QString path; // what is put into the folder, and removed after the row
        std::function<void(const QString &)> put;
    } rows[] = {
        {"link to a file in a memory folder", folder + "/0/cur_preset.pst",
            [&](const QString &path) {
                ASSERT_TRUE(QDir().mkpath(folder + "/0"));
                ASSERT_TRUE(QFile::link(outside.filePath("frame.xml"), path));
            }},
        {"link to a folder", folder + "/1",
            [&](const QString &path) { ASSERT_TRUE(QFile::link(outside.path(), path)); }},
        {"dangling link", folder + "/sceneTable.xml",
            [&](const QString &path) { ASSERT_TRUE(QFile::link(outside.filePath("no"), path)); }},
        {"FIFO", folder + "/0/pipe", fifoAt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row adds one odd entry and removes it at the end; the folder "0" made by the first
        // row stays, and the FIFO row puts its pipe in it.
        row.put(row.path);
        setFlags(true, true);
        log().clear();
        // Both commands fail with an empty log and no notifications, and the unchanged frame bytes
        // show that nothing was written.
        EXPECT_FALSE(save());
        EXPECT_FALSE(load());
        EXPECT_TRUE(log().isEmpty()) << log().join(", ").toStdString();
        EXPECT_TRUE(receiver.names.isEmpty()) << receiver.names.join(' ').toStdString();
        EXPECT_TRUE(modified());
        EXPECT_TRUE(edited());
        EXPECT_EQ(frame(), before);
        ASSERT_TRUE(QFile::remove(row.path));
    }
}

// The frame itself is read only when it is a regular file within the read
// cap; a FIFO, a link or an oversized frame is refused before any rebuild.
TEST_F(ProjectFile, aFrameThatIsNoRegularFileWithinTheCapIsNotRead)
{
    // Here the frame itself is replaced; each row first removes it, then puts something else in
    // its place.
    ASSERT_TRUE(save());
    const QByteArray saved = frame();
    QTemporaryDir outside;
    ASSERT_TRUE(writeFile(outside.filePath("frame.xml"), saved));
    const struct
    {
        const char *name;
        std::function<void()> put;
        bool fifo;
    } rows[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(framePath()).constData(), 0600), 0); },
            true},
        {"link to a saved frame",
            [&] { ASSERT_TRUE(QFile::link(outside.filePath("frame.xml"), framePath())); }, false},
        {"link to a device", [&] { ASSERT_TRUE(QFile::link("/dev/zero", framePath())); }, false},
        {"folder", [&] { ASSERT_TRUE(QDir().mkdir(framePath())); }, false},
        {"over the cap",
            [&] {
                QByteArray padded = saved;
                // The comment adds maxReadFileSize characters plus seven bytes of comment markers
                // to a valid frame, so the file is still well-formed XML yet larger than the cap.
                padded.append("<!--").append(QByteArray(maxReadFileSize, 'c')).append("-->");
                ASSERT_TRUE(writeFile(framePath(), padded));
            },
            false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(QFile::remove(framePath()));
        row.put();
        setFlags(true, true);
        log().clear();
        {
            // The releaser exists only for the FIFO row and only for the duration of the load.
            std::unique_ptr<fifoReleaser> releaser;
            if (row.fifo)
                releaser = std::make_unique<fifoReleaser>(framePath());
            EXPECT_FALSE(load());
        }
        EXPECT_TRUE(log().isEmpty()) << log().join(", ").toStdString();
        EXPECT_TRUE(receiver.names.isEmpty()) << receiver.names.join(' ').toStdString();
        EXPECT_TRUE(modified());
        EXPECT_TRUE(edited());
        // A real folder needs rmdir; files and links, even a link to a folder, go through remove,
        // which deletes the link and leaves its target alone.
        if (QFileInfo(framePath()).isDir() && !QFileInfo(framePath()).isSymLink())
            ASSERT_TRUE(QDir().rmdir(framePath()));
        else
            ASSERT_TRUE(QFile::remove(framePath()));
        // Restores the saved frame, because the next row starts by removing it.
        ASSERT_TRUE(writeFile(framePath(), saved));
    }
}

// What was saved loads again through the same children.
TEST_F(ProjectFile, aSavedFrameLoadsAgain)
{
    // The frame is saved with edit true and the flags are then cleared, so the reload must restore
    // edit from the file; the log shows the scpLibs child was asked to load it.
    setFlags(true, true);
    ASSERT_TRUE(save());
    setFlags(false, false);
    log().clear();
    ASSERT_TRUE(load());
    EXPECT_TRUE(edited());
    EXPECT_TRUE(log().contains("scpLibs load cmd_LoadProject"));
}

} // namespace
