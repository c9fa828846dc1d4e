/*
 * Tests of a whole device root built with memoryChildFactory over a virtual memory, reporting to
 * an observerHub, with the temporary directory as its working folder. Working only through the
 * root's commands, they check three things. A saved project brings back parameter values and
 * attached units, also when loaded twice. A scene row with a number outside the table is skipped
 * while the other rows still load. Detaching a unit writes its scenes to the unit's folder, and
 * attaching it again brings them back.
 */
#include "device.h"
#include "fileHelpers.h"
#include "memoryChildFactory.h"
#include "observerHub.h"
#include "vCptMems.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Folder holding the descriptor files, fixed when the tests are built.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);
// Id of the one unit every test attaches; its scene table is written into a folder of this name
// under the working folder.
const QString unitUID = QStringLiteral("{AAAAAAAA-2222-3333-4444-555555555555}");

// The device root with its own children: the memory collection on the engine.
class MemsProject : public testing::Test
{
protected:
    // Declared first because root takes its path, and members are built in declaration order.
    QTemporaryDir temp;
    vCptMems virtualMemory;
    observerHub hub;
    // Built last, from the members above; hub receives the notifications that rise from the root.
    device root{{{"devUID", "DEV"}, {"devModel", "QAD2470"}, {"wkFolder", temp.path()},
                    {"extFileFolder", editorDir}},
        memoryChildFactory(virtualMemory), &hub};

    static QVariantMap ratio()
    {
        // A parameter address in memory "0".
        return {{"mem", "0"}, {"cpt", 20013}, {"elm", 0}, {"xPos", 3}, {"yPos", 0}, {"prmNo", 1},
            {"index", 0}};
    }
    static QVariantMap unitGain()
    {
        // A parameter address in memory "512", the memory the attached unit is bound to in these
        // tests.
        return {{"mem", "512"}, {"cpt", 1}, {"elm", 0}, {"xPos", 2}, {"yPos", 0}, {"prmNo", 0},
            {"index", 0}};
    }
    // address is a copy, so the caller's map stays as it is.
    bool write(QVariantMap address, int val)
    {
        address.insert("val", val);
        return root.set("cmd_Prm", address);
    }
    int value(QVariantMap address)
    {
        address.insert("flags", 16);
        // -99999 marks a failed read, far from any value the tests write.
        return root.get("cmd_Prm", address) ? address.value("val").toInt() : -99999;
    }
    QVariantMap scene(int number)
    {
        QVariantMap map{{"scnNo", number}};
        // An empty map means the get failed.
        return root.get("cmd_ScnInfo", map) ? map : QVariantMap();
    }
    bool store(int number, const QString &label)
    {
        QVariantMap map{{"scnNo", number}, {"scnLabel", label}};
        return root.set("cmd_ScnStore", map);
    }
    bool attachUnit()
    {
        QVariantMap attach{
            {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}, {"extFileFolder", editorDir}};
        // Attaches the unit, giving its id, its model and the descriptor folder.
        return root.add("cmd_IODev", attach);
    }
    QDomDocument savedProject()
    {
        QDomDocument document;
        QDomElement top = document.createElement("marshaller");
        document.appendChild(top);
        // Checked with EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in
        // a function that returns a value.
        EXPECT_TRUE(root.saveProject("cmd_SaveProject", top));
        return document;
    }
    QString hostOfUnit()
    {
        QVariantMap info{{"ioDevDevice", unitUID}};
        // Key of the memory the unit is bound to; empty when the unit is unknown.
        return root.get("cmd_IODev", info) ? info.value("mem").toString() : QString();
    }
};

} // namespace

TEST_F(MemsProject, aSavedProjectBringsBackTheValuesAndTheUnits)
{
    ASSERT_TRUE(root.isBuilt());
    QVariantMap attach{
        {"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}, {"extFileFolder", editorDir}};
    ASSERT_TRUE(root.add("cmd_IODev", attach));
    // Attaching announces the unit's channels to the hub.
    EXPECT_TRUE(hub.names.contains("ntf_AddIOCh"));
    ASSERT_EQ(hostOfUnit(), "512");
    ASSERT_TRUE(write(ratio(), 90));
    ASSERT_TRUE(write(unitGain(), 1200));

    QDomDocument document;
    QDomElement top = document.createElement("marshaller");
    document.appendChild(top);
    ASSERT_TRUE(root.saveProject("cmd_SaveProject", top));
    // The unit is saved under device/mems as an ioDev element holding its id, model and memory
    // address.
    const QDomElement ioDev
        = top.firstChildElement("device").firstChildElement("mems").firstChildElement("ioDev");
    ASSERT_FALSE(ioDev.isNull());
    EXPECT_EQ(ioDev.attribute("ioDevDevice"), unitUID);
    EXPECT_EQ(ioDev.attribute("ioDevModel"), "RV3P");
    EXPECT_EQ(ioDev.attribute("ioDevAddr"), "512");

    // Both values are changed, so the load has to restore them.
    ASSERT_TRUE(write(ratio(), 150));
    ASSERT_TRUE(write(unitGain(), 0));
    hub.names.clear();
    // The load request lists the units to attach again, each with its id and the descriptor
    // folder.
    const QVariantMap request{{"ioDevs",
        QVariantList{QVariantMap{{"ioDevDevice", unitUID}, {"extFileFolder", editorDir}}}}};
    ASSERT_TRUE(root.loadProject("cmd_LoadProject", request, document.documentElement()));

    EXPECT_EQ(value(ratio()), 90);
    EXPECT_EQ(hostOfUnit(), "512");
    EXPECT_EQ(value(unitGain()), 1200);
    // Attaching the unit again during the load announces its memory.
    EXPECT_TRUE(hub.names.contains("ntf_AddIOMem"));

    // Loaded again, the project finds the same state once more.
    ASSERT_TRUE(root.loadProject("cmd_LoadProject", request, document.documentElement()));
    // A second load from the same document gives the same host and value.
    EXPECT_EQ(hostOfUnit(), "512");
    EXPECT_EQ(value(unitGain()), 1200);
}

TEST_F(MemsProject, aSceneRowTheTableCannotTakeIsLeftOutAndTheProjectLoads)
{
    ASSERT_TRUE(root.isBuilt());
    ASSERT_TRUE(write(ratio(), 90));
    ASSERT_TRUE(store(0, "Kept"));
    QDomDocument document = savedProject();
    // Scene rows are saved under device/SceneTables, beside the mems element.
    QDomElement tables
        = document.documentElement().firstChildElement("device").firstChildElement("SceneTables");
    ASSERT_FALSE(tables.isNull());
    // Good rows on both sides of the bad one.
    QDomElement before = tables.firstChildElement("SceneTable");
    // Rows 7, 100 and 8 are appended after the saved row 0; 100 is the row outside the table.
    for (const char *number : {"7", "100", "8"}) {
        QDomElement row = document.createElement("SceneTable");
        row.setAttribute("scnNo", number);
        row.setAttribute("scnID", QStringLiteral("{ROW-%1}").arg(number));
        tables.appendChild(row);
    }
    // Scene 0's id is read before the load, so the test can check that the load keeps it.
    const QString id = scene(0).value("scnID").toString();
    ASSERT_TRUE(write(ratio(), 150));

    // The row outside the table is left out and the load says so, though the
    // last row loads.
    EXPECT_FALSE(root.loadProject("cmd_LoadProject", {}, document.documentElement()));
    // The value and the saved row 0 still come back, even though the load answered false.
    EXPECT_EQ(value(ratio()), 90);
    EXPECT_EQ(scene(0).value("scnID").toString(), id);
    EXPECT_EQ(scene(0).value("scnLabel").toString(), "Kept");
    EXPECT_EQ(scene(7).value("scnID").toString(), "{ROW-7}");
    EXPECT_EQ(scene(8).value("scnID").toString(), "{ROW-8}");
}

TEST_F(MemsProject, aUnitTakesItsScenesAwayAtDetachAndBringsThemBackAtAttach)
{
    ASSERT_TRUE(root.isBuilt());
    ASSERT_TRUE(attachUnit());
    ASSERT_TRUE(store(1, "One"));
    ASSERT_TRUE(store(4, "Four"));
    QVariantMap detach{{"ioDevDevice", unitUID}, {"ioDevModel", "RV3P"}};
    // Detaching writes the scenes stored so far into the unit's folder as sceneTable.xml.
    ASSERT_TRUE(root.remove("cmd_IODev", detach));

    QByteArray bytes;
    ASSERT_TRUE(readFile(bytes, temp.filePath(unitUID + "/sceneTable.xml")));
    const QDomElement rows = domFromBytes(bytes).documentElement();
    QStringList written;
    for (QDomElement row = rows.firstChildElement("SceneTable"); !row.isNull();
         row = row.nextSiblingElement("SceneTable"))
        written.append(row.attribute("scnNo") + " " + row.attribute("scnLabel"));
    // Only stored scenes are written, in number order, each with its number and label.
    EXPECT_EQ(written, QStringList({"1 One", "4 Four"}));

    QVariantMap clear{{"scnNo", 4}};
    // Scene 4 is cleared first, so its return after attaching must come from the file.
    ASSERT_TRUE(root.set("cmd_ScnClear", clear));
    ASSERT_TRUE(attachUnit());
    const QVariantMap back = scene(4);
    EXPECT_EQ(back.value("scnLabel").toString(), "Four");
    // The id that comes back is a braced uuid.
    EXPECT_TRUE(isBracedUuid(back.value("scnID").toString()));
}

