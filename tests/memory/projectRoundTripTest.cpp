/*
 * Tests that take a whole project through the hub: the test builds it with requests, saves it into
 * the device folder, reads it back as the editor would, and reloads it. modelState turns
 * everything the editor can read into one sorted text, so a load is checked by comparing two
 * strings. copyFiles keeps a copy of the saved folder, so a fresh hub, or the next spoilt case,
 * can start again from the same files. Each test spoils a saved project in a set way, through its
 * XML, links, FIFOs or oversized files, and checks what the load answers and what the model then
 * holds.
 */
#include "fifoReleaser.h"
#include "fileHelpers.h"
#include "libSlots.h"
#include "recordingHub.h"
#include "workingFolder.h"
#include "xmlHelpers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <sys/stat.h>

namespace {

const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
// makeProject adds the I/O unit with this id, and load names it again in ioDevs with the same
// extFileFolder.
const QString unitUID = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

// One line per element, attributes in name order, so two documents compare
// by what they hold and not by how they were written.
void flatten(const QDomElement &element, int depth, QStringList &lines)
{
    // Attributes are sorted by their name=value text, so two writers that order attributes
    // differently give the same line.
    QStringList attributes;
    const QDomNamedNodeMap map = element.attributes();
    for (int i = 0; i < map.size(); ++i)
        attributes.append(map.item(i).nodeName() + "=" + map.item(i).nodeValue());
    attributes.sort();
    // Only the element's direct text children count, joined in document order; text inside child
    // elements goes on the child's own line.
    QString text;
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.isText())
            text += child.nodeValue();
    }
    // The depth becomes leading spaces, so a grandchild of the root starts with two spaces and
    // nesting survives in a flat list.
    lines.append(QString(depth, ' ') + element.tagName() + " " + attributes.join(' ') + " " + text);
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        flatten(child, depth + 1, lines);
}

QStringList flattened(const QByteArray &xml)
{
    QStringList lines;
    // domFromBytes parses the bytes, and flattening starts from the root element at depth 0, so
    // the lines hold no prolog or top-level comments.
    flatten(domFromBytes(xml).documentElement(), 0, lines);
    return lines;
}

// A scene's "partial" is a boolean as text, "", "0" and "false" meaning no.
QString mapText(QVariantMap map)
{
    // The map is taken by value, so rewriting "partial" changes only this copy: "0", "false" or
    // empty give "no", and "1" or "true" give "yes".
    if (map.contains("partial")) {
        const QString partial = map.value("partial").toString();
        map.insert(
            "partial", partial.isEmpty() || partial == "0" || partial == "false" ? "no" : "yes");
    }
    QStringList entries;
    // QVariantMap iterates in key order, so the text is stable whatever order the model filled the
    // map in.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant &value = it.value();
        // Byte arrays are written as hex, so the two bytes 0x01 0xFF show as "01ff".
        entries.append(it.key() + "="
            + (value.userType() == QMetaType::QByteArray
                    ? QString::fromLatin1(value.toByteArray().toHex())
                    : value.toString()));
    }
    return entries.join(' ');
}

// Every file below `from`, into the same place below `to`, but the lock of
// the process that owns `from`.
void copyFiles(const QString &from, const QString &to)
{
    // Hidden files and every subfolder are included, so the copy holds the whole saved project.
    QDirIterator files(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The lock file is left behind, so the copy never carries the lock of the hub that owns
        // the source folder.
        if (files.fileName() == workingFolder::lockFileName())
            continue;
        // The path relative to `from` keeps the layout: from/0/cur_preset.pst lands at
        // to/0/cur_preset.pst.
        const QString target = to + "/" + QDir(from).relativeFilePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        // QFile::copy will not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(target);
        ASSERT_TRUE(QFile::copy(path, target)) << target.toStdString();
    }
}

// The project on its whole road: the hub's IData, the device root with its
// real children (memories on the engine, an I/O unit, the scene table, the
// player library) and the files in the device folder.
class ProjectRoundTrip : public hubTest
{
protected:
    // Set in the constructor, before SetUp, so build makes the device root with its real children.
    ProjectRoundTrip() { modules.realChildren = true; }
    void SetUp() override { buildHub(); }

    // The same steps serve SetUp and the rebuild inside a test, so a fresh hub is made just like
    // the first one.
    void buildHub()
    {
        build(1);
        modules.com->status = deviceStatus::offline;
    }
    QString deviceFolder() const { return temp.filePath("work/A"); }
    // The project document that the tests read, spoil and write back in place.
    QString framePath() const { return deviceFolder() + "/marshaller.xml"; }
    bool set(const QString &cmd, QVariantMap map) { return hub->set(cmd, map); }
    bool save() { return set("cmd_SaveProject", {}); }
    bool load()
    {
        // The load names the one I/O unit with its extFileFolder, the same pair makeProject added.
        return set("cmd_LoadProject",
            {{"ioDevs",
                QVariantList{
                    QVariantMap{{"ioDevDevice", unitUID}, {"extFileFolder", editorDir}}}}});
    }
    static QVariantMap ratio()
    {
        // The address of one parameter. writeRatio and modelState both use it, so a write shows in
        // the state's first line.
        return {{"mem", "0"}, {"cpt", 20013}, {"elm", 0}, {"xPos", 3}, {"yPos", 0}, {"prmNo", 1},
            {"index", 0}};
    }
    bool writeRatio(int val)
    {
        // A fresh copy of the address with the value added, so writeRatio(90) sends val 90 to that
        // parameter.
        QVariantMap request = ratio();
        request.insert("val", val);
        return hub->set("cmd_Prm", request);
    }
    bool flag(const char *cmd)
    {
        QVariantMap map;
        // A refused get fails the test here, and the empty map then makes the flag read as false.
        EXPECT_TRUE(hub->get(QLatin1String(cmd), map));
        return map.value("modify").toBool();
    }

    // Scenes first: storing one clears the edit flag that the parameter
    // write then sets.
    void makeProject()
    {
        ASSERT_TRUE(set("cmd_ScnStore", {{"scnNo", 0}, {"scnLabel", "Zero"}}));
        ASSERT_TRUE(set(
            "cmd_ScnWave", {{"scnNo", 0}, {"mem", "512"}, {"cpt", "1"}, {"mp3_name", "a.mp3"}}));
        QVariantMap unit{
            {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}, {"extFileFolder", editorDir}};
        // The unit is added with its model and file folder, and the GPI rows that follow are set
        // after it.
        ASSERT_TRUE(hub->add("cmd_IODev", unit));
        ASSERT_TRUE(set("cmd_GpiInInfo",
            {{"chNo", "2"}, {"gpiAssign", 1}, {"devUID", "A"}, {"mem", "0"}, {"cpt", 20012},
                {"elm", 0}, {"xPos", 0}, {"yPos", 0}, {"prmNo", 1}, {"index", 0},
                {"gpiTerminal", 2}}));
        ASSERT_TRUE(set("cmd_GpiOutInfo",
            {{"chNo", "5"}, {"gpiAssign", 2}, {"gpiTerminal", 1}, {"devUID", "A"}, {"mem", "0"},
                {"cpt", 20001}, {"elm", 0}, {"xPos", 1}, {"yPos", 0}, {"prmNo", 0}, {"index", 0},
                {"gpiThreashold", -20.5}, {"gpiDirection", 1}}));
        ASSERT_TRUE(writeRatio(90));
        ASSERT_TRUE(flag("cmd_EditFlag"));
        QVariantMap none;
        QList<QVariantMap> panels{{{"pnlNo", 0}, {"devModel", "PNL-2S1V"}, {"name", "Lobby"}}};
        // One wall panel, named so that a later rename to another name shows in the state.
        ASSERT_TRUE(hub->setList("cmd_PnlInfo", none, panels));
        // Both libraries use the slot-1 ids, which a load takes, unlike the no-slot "X" entries a
        // later test inserts.
        QVariantMap library{{"libID", pnlLibGuid(1)}, {"name", "Lobby"}};
        ASSERT_TRUE(hub->add("cmd_PnlLib", library));
        QVariantMap phone{{"libID", scpLibGuid(1)}, {"name", "Phone"}};
        ASSERT_TRUE(hub->add("cmd_ScpLib", phone));
    }

    // What the editor can read of the model: a changed parameter, the
    // scenes, the bound units, the GPI channels and the player library.
    std::string modelState()
    {
        QVariantMap value = ratio();
        // The read goes to the same address as writeRatio, with flags 16 added.
        value.insert("flags", 16);
        EXPECT_TRUE(hub->get("cmd_Prm", value));
        // The parameter comes first, and one test relies on the state starting with "ratio 90\n".
        QStringList state{"ratio " + value.value("val").toString()};
        QVariantMap keys;
        QList<QVariantMap> scenes;
        EXPECT_TRUE(hub->getList("cmd_ScnInfo", keys, scenes));
        for (const QVariantMap &scene : scenes)
            state.append("scene " + mapText(scene));
        QList<QVariantMap> units;
        EXPECT_TRUE(hub->getList("cmd_IODev", keys, units));
        for (const QVariantMap &unit : units)
            state.append("unit " + mapText(unit));
        QList<QVariantMap> panels;
        EXPECT_TRUE(hub->getList("cmd_PnlInfo", keys, panels));
        for (const QVariantMap &panel : panels)
            state.append("panel " + mapText(panel));
        QList<QVariantMap> libraries;
        EXPECT_TRUE(hub->getList("cmd_PnlLib", keys, libraries));
        for (const QVariantMap &library : libraries)
            state.append("panel library " + mapText(library));
        QList<QVariantMap> phoneLibraries;
        EXPECT_TRUE(hub->getList("cmd_ScpLib", keys, phoneLibraries));
        for (const QVariantMap &library : phoneLibraries)
            state.append("phone library " + mapText(library));
        // Both GPI directions are read with the same empty keys.
        for (const char *gpi : {"cmd_GpiInInfo", "cmd_GpiOutInfo"}) {
            QList<QVariantMap> channels;
            EXPECT_TRUE(hub->getList(QLatin1String(gpi), keys, channels));
            for (const QVariantMap &channel : channels)
                state.append("gpi " + mapText(channel));
        }
        QVariantMap library;
        EXPECT_TRUE(hub->get("cmd_Mp3LibDat", library));
        // The player library is compared as flattened lines, so its content counts and the layout
        // of its bytes does not.
        state.append(flattened(library.value("data").toByteArray()));
        return state.join('\n').toStdString();
    }
};

} // namespace

TEST_F(ProjectRoundTrip, aSavedProjectComesBackWholeInAFreshHub)
{
    makeProject();
    ASSERT_TRUE(save());
    const std::string saved = modelState();
    QByteArray frame;
    ASSERT_TRUE(readFile(frame, framePath()));
    QStringList tags;
    // The direct children of the first device element, in the order the save wrote them.
    const QDomElement device = domFromBytes(frame).documentElement().firstChildElement("device");
    for (QDomElement e = device.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags.append(e.tagName());
    const auto mems = tags.indexOf("mems");
    const auto player = tags.indexOf("vMemMp3Player");
    const auto scenes = tags.indexOf("SceneTables");
    // A missing tag gives -1 and fails the check: with no player, mems < -1 is false.
    EXPECT_TRUE(mems >= 0 && mems < player && player < scenes) << tags.join(' ').toStdString();

    // The device folder goes with the hub that owns it.
    QTemporaryDir kept;
    copyFiles(deviceFolder(), kept.path());
    // Destroying the hub removes its device folder, which the next line checks, so the copy in
    // `kept` is the only one left.
    hub.reset();
    ASSERT_FALSE(QFileInfo::exists(deviceFolder()));
    buildHub();
    // The fresh model must differ from the saved one, or the later equality would not prove that
    // the load did anything.
    ASSERT_NE(modelState(), saved);
    copyFiles(kept.path(), deviceFolder());

    // Cleared so the notification checks see only what this load sent.
    receiver.clear();
    ASSERT_TRUE(load());
    EXPECT_EQ(modelState(), saved);
    EXPECT_TRUE(flag("cmd_EditFlag"));
    // After a clean load the edit flag comes from the file, while the project counts as
    // unmodified.
    EXPECT_FALSE(flag("cmd_ModifyProject"));
    ASSERT_FALSE(receiver.names.isEmpty());
    EXPECT_EQ(receiver.names.first(), "ntf_ExPrmStart");
    EXPECT_TRUE(receiver.names.contains("ntf_ExPrmEnd"));
}

// Each document is read and bracketed, and none of it reaches the model.
TEST_F(ProjectRoundTrip, aDocumentTheModelCannotTakeChangesNothing)
{
    makeProject();
    ASSERT_TRUE(save());
    QByteArray good;
    ASSERT_TRUE(readFile(good, framePath()));
    // The live model moves on, so a load that took anything would show.
    ASSERT_TRUE(writeRatio(1500));
    ASSERT_TRUE(set("cmd_ScnStore", {{"scnNo", 1}, {"scnLabel", "One"}}));
    ASSERT_TRUE(
        set("cmd_ScnWave", {{"scnNo", 1}, {"mem", "512"}, {"cpt", "1"}, {"mp3_name", "b.mp3"}}));
    const std::string live = modelState();

    using edit = std::function<void(QDomDocument &)>;
    const auto deviceOf = [](QDomDocument &document) {
        return document.documentElement().firstChildElement("device");
    };
    const struct
    {
        const char *name;
        edit change;
        // Only the truncated row sets this; the other rows change the DOM and keep the whole
        // document.
        bool truncate = false;
    } rows[] = {
        {"no device",
            [&](QDomDocument &document) {
                document.documentElement().removeChild(deviceOf(document));
            }},
        {"two devices",
            [&](QDomDocument &document) {
                // cloneNode copies deeply by default, so the second device is a full copy.
                document.documentElement().appendChild(deviceOf(document).cloneNode());
            }},
        {"truncated", [](QDomDocument &) {}, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDomDocument document = domFromBytes(good);
        row.change(document);
        QByteArray bytes = stableXmlBytes(document);
        if (row.truncate)
            bytes.truncate(bytes.size() / 2);
        ASSERT_TRUE(writeFile(framePath(), bytes));
        receiver.clear();
        EXPECT_FALSE(load());
        // Exactly the start and end notifications, so each bad document was bracketed and nothing
        // else was announced.
        EXPECT_EQ(receiver.names, QStringList({"ntf_ExPrmStart", "ntf_ExPrmEnd"}));
        EXPECT_EQ(modelState(), live);
    }

    // The untouched document is written back, to show the same steps do load when the file is
    // good.
    ASSERT_TRUE(writeFile(framePath(), good));
    ASSERT_TRUE(load());
    EXPECT_NE(modelState(), live);
    // rfind at position 0 checks that the state begins with the saved ratio 90 and not the live
    // 1500.
    EXPECT_EQ(modelState().rfind("ratio 90\n", 0), 0u);
}

// A scene row the table cannot take, or one that would harm it, is left
// out, and so is a library entry of no slot; every other part of the project
// loads, those after them too, and the load answers that something was left
// out wherever it stood. A current scene outside the table is taken as none
// and answered alike. The model then holds the file's parameters and edit
// flag, but a save would no longer write that file.
TEST_F(ProjectRoundTrip, aSceneRowLeftOutLeavesTheRestOfTheProjectLoaded)
{
    makeProject();
    ASSERT_TRUE(save());
    const std::string saved = modelState();
    QByteArray good;
    ASSERT_TRUE(readFile(good, framePath()));
    // The saved state minus every scene line; it is the expected state when the only saved scene
    // row is dropped for its label.
    QStringList withoutScenes = QString::fromStdString(saved).split('\n');
    withoutScenes.removeIf([](const QString &line) { return line.startsWith("scene "); });
    // The live model moves on, a wall panel too, so what a load took shows.
    ASSERT_TRUE(writeRatio(1500));
    QVariantMap none;
    QList<QVariantMap> panels{{{"pnlNo", 0}, {"devModel", "PNL-2S1V"}, {"name", "Hall"}}};
    // The panel is renamed from Lobby to Hall, so loading the file's panel shows up.
    ASSERT_TRUE(hub->setList("cmd_PnlInfo", none, panels));
    ASSERT_NE(modelState(), saved);

    const auto deviceOf = [](QDomDocument &document) {
        return document.documentElement().firstChildElement("device");
    };
    const auto tablesOf = [&](QDomDocument &document) {
        return deviceOf(document).firstChildElement("SceneTables");
    };
    const auto outsideRow = [](QDomDocument &document) {
        QDomElement row = document.createElement("SceneTable");
        row.setAttribute("scnNo", "100");
        row.setAttribute("scnID", "{ROW-100}");
        return row;
    };
    const auto entryOfNoSlot = [](QDomDocument &document, const char *tag) {
        QDomElement entry = document.createElement(QLatin1String(tag));
        entry.setAttribute("libID", "X");
        entry.setAttribute("name", "Bad");
        return entry;
    };
    const struct
    {
        const char *name;
        std::function<void(QDomDocument &)> change;
        std::string state;
        // The scene number cmd_CurScene should answer after the load; 255 is what the test expects
        // for a current scene outside the table.
        quint32 current;
    } rows[] = {
        {"a row outside the table, last",
            [&](QDomDocument &document) { tablesOf(document).appendChild(outsideRow(document)); },
            saved, 0},
        {"a row outside the table, first",
            [&](QDomDocument &document) {
                // With a null reference node, insertBefore puts the row first among the tables'
                // children.
                tablesOf(document).insertBefore(outsideRow(document), {});
            },
            saved, 0},
        {"a label longer than a page can send",
            [&](QDomDocument &document) {
                tablesOf(document)
                    .firstChildElement("SceneTable")
                    .setAttribute("scnLabel", QString(1024 * 1024 + 1, 'L'));
            },
            withoutScenes.join('\n').toStdString(), 0},
        {"a current scene outside the table",
            [&](QDomDocument &document) { tablesOf(document).setAttribute("current", "200"); },
            saved, 255},
        {"a wall library of no slot, last",
            [&](QDomDocument &document) {
                deviceOf(document).firstChildElement("pnlLibs").appendChild(
                    entryOfNoSlot(document, "pnlLib"));
            },
            saved, 0},
        {"a smartphone library of no slot, first",
            [&](QDomDocument &document) {
                deviceOf(document).firstChildElement("scpLibs").insertBefore(
                    entryOfNoSlot(document, "scpLib"), {});
            },
            saved, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QDomDocument document = domFromBytes(good);
        row.change(document);
        // Storing scene 1 clears the edit flag, so the flag seen after the load comes from the
        // file.
        ASSERT_TRUE(set("cmd_ScnStore", {{"scnNo", 1}, {"scnLabel", "One"}}));
        ASSERT_FALSE(flag("cmd_EditFlag"));
        ASSERT_TRUE(writeFile(framePath(), stableXmlBytes(document)));

        // The load answers false because something was left out, yet the rest of the project is
        // taken.
        EXPECT_FALSE(load());
        EXPECT_EQ(modelState(), row.state);
        QVariantMap current;
        EXPECT_TRUE(hub->get("cmd_CurScene", current));
        EXPECT_EQ(current.value("scnNo").toUInt(), row.current);
        EXPECT_TRUE(flag("cmd_EditFlag"));
        // Unlike a clean load, a partial one leaves the project marked as modified.
        EXPECT_TRUE(flag("cmd_ModifyProject"));
    }
}

namespace {

// The files a save writes into the device folder, each replaced by a link to
// a file outside.
class ProjectSavedThroughALink : public ProjectRoundTrip,
                                 public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ProjectSavedThroughALink, failsAndLeavesTheFileOutsideAsItWas)
{
    makeProject();
    ASSERT_TRUE(save());
    // GetParam is a path relative to the device folder, including files in the memory subfolder
    // "0".
    const QString inside = deviceFolder() + "/" + GetParam();
    ASSERT_TRUE(QFileInfo(inside).isFile());
    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    ASSERT_TRUE(writeFile(target, "outside"));
    ASSERT_TRUE(QFile::remove(inside));
    // The saved file is swapped for a symbolic link to a file outside the folder.
    ASSERT_TRUE(QFile::link(target, inside));

    EXPECT_FALSE(save());
    QByteArray bytes;
    ASSERT_TRUE(readFile(bytes, target));
    // The outside file keeps its own bytes, so the save wrote nothing through the link.
    EXPECT_EQ(bytes, QByteArray("outside"));
    // The save also leaves the link itself in place.
    EXPECT_TRUE(QFileInfo(inside).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Files, ProjectSavedThroughALink,
    ::testing::Values("marshaller.xml", "0/cur_preset.pst", "0/cur_exbit.pst"));

// A saved project spoilt in one place at a time: the load is refused and the
// model keeps what it held. Where the folder itself is refused, nothing is
// read and the editor hears of no rebuild.
TEST_F(ProjectRoundTrip, aSpoiltProjectIsRefusedAndChangesNothing)
{
    makeProject();
    ASSERT_TRUE(save());
    // A copy of the saved folder, used to spoil rows by linking to it and to restore the folder
    // after each row.
    QTemporaryDir kept;
    copyFiles(deviceFolder(), kept.path());
    QByteArray frame;
    ASSERT_TRUE(readFile(frame, framePath()));
    // The model moves away from the saved file, so any part of a load that went through would
    // show.
    ASSERT_TRUE(writeRatio(100));
    ASSERT_TRUE(set("cmd_ScnStore", {{"scnNo", 1}, {"scnLabel", "One"}}));
    const std::string before = modelState();

    const auto spoilFrame = [&](const std::function<void(QDomDocument &)> &change) {
        QDomDocument document = domFromBytes(frame);
        change(document);
        // toByteArray is used here, not stableXmlBytes, since only the size of the file matters
        // for this row.
        ASSERT_TRUE(writeFile(framePath(), document.toByteArray()));
    };
    const auto link = [&](const QString &from, const char *inside) {
        const QString path = deviceFolder() + "/" + inside;
        // A folder is removed as a tree and a file as a file, and either way a link takes its
        // place.
        ASSERT_TRUE(QFileInfo(path).isDir() ? removeFolderTree(path) : QFile::remove(path));
        ASSERT_TRUE(QFile::link(from, path));
    };
    const auto fifo = [&](const char *inside) {
        const QString path = deviceFolder() + "/" + inside;
        ASSERT_TRUE(QFile::remove(path));
        // mkfifo returns 0 on success; the FIFO has read and write rights for the owner only.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    };
    const struct
    {
        const char *name;
        std::function<void()> spoil;
        const char *fifoPath; // a FIFO the spoiling leaves, or nullptr
        bool bracketed; // read and parsed before it was refused
    } rows[] = {
        {"project file a FIFO", [&] { fifo("marshaller.xml"); }, "marshaller.xml", false},
        {"project file a link to a device", [&] { link("/dev/zero", "marshaller.xml"); }, nullptr,
            false},
        {"project file a link to a project outside",
            [&] { link(kept.filePath("marshaller.xml"), "marshaller.xml"); }, nullptr, false},
        {"project file over the cap",
            [&] {
                spoilFrame([](QDomDocument &document) {
                    document.documentElement().appendChild(
                        document.createComment(QString(maxReadFileSize, 'c')));
                });
            },
            nullptr, false},
        {"current preset a link",
            [&] { link(kept.filePath("0/cur_preset.pst"), "0/cur_preset.pst"); }, nullptr, false},
        {"memory folder a link", [&] { link(kept.filePath("0"), "0"); }, nullptr, false},
        {"scene table a FIFO", [&] { fifo("0/sceneTable.xml"); }, "0/sceneTable.xml", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(row.spoil());
        {
            // Built only for FIFO rows and destroyed at the closing brace, so it lives just across
            // the load.
            std::unique_ptr<fifoReleaser> releaser;
            if (row.fifoPath)
                releaser = std::make_unique<fifoReleaser>(deviceFolder() + "/" + row.fifoPath);
            receiver.clear();
            EXPECT_FALSE(load());
        }
        EXPECT_EQ(modelState(), before);
        // Every row expects no ntf_ExPrmStart, so each is refused before the project is read.
        EXPECT_EQ(receiver.names.contains("ntf_ExPrmStart"), row.bracketed)
            << receiver.names.join(' ').toStdString();
        // Back to the saved project for the next row.
        for (const QFileInfo &entry : QDir(deviceFolder())
                                          .entryInfoList(QDir::AllEntries | QDir::Hidden
                                              | QDir::System | QDir::NoDotAndDotDot)) {
            // The live hub's lock file stays, since that hub still owns the folder.
            if (entry.fileName() == workingFolder::lockFileName())
                continue;
            const QString path = entry.absoluteFilePath();
            // A link to a folder reads as a folder, so links are removed as files; the tree walk
            // never reaches through one into `kept`.
            ASSERT_TRUE(
                entry.isDir() && !entry.isSymLink() ? removeFolderTree(path) : QFile::remove(path));
        }
        // The kept copy restores the saved project before the next row spoils it.
        copyFiles(kept.path(), deviceFolder());
    }
}

} // namespace
