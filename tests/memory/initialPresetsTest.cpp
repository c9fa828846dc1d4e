/*
 * Checks, for every memory a shipped descriptor gives an "initialize" name, that the staged preset
 * file equals the preset of a memory built component by component. It also checks that
 * loadInitialPreset restores that preset into a memory whose parameter was first moved. Two
 * further tests feed writeInitialPresets hand-written descriptors. A preset name or component file
 * that leaves the output folder, or an unknown component kind, must fail and leave no file
 * anywhere in the temporary tree. A memory with an empty name gets no file, while a named one gets
 * "<name>.pst". The helpers presetOf and changeOneParameter work only through IData's get, getList
 * and set commands.
 */
#include "initialPresets.h"
#include "deviceDescriptor.h"
#include "engineFixture.h"
#include "memFiles.h"

#include <QDir>
#include <QTemporaryDir>

// The initial presets that the build stages beside the descriptors are the
// engine's defaults of the memories the descriptors describe, and the memory
// builder's loader accepts them.

namespace {

// Folder named by the build-time QAD_EDITOR_DIR macro; the shipped descriptors and their staged
// presets are read from it.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

// Returns the "PstData" bytes of the memory's "cmd_Preset" reply, or an empty array when the get
// fails, so callers can treat emptiness as failure.
QByteArray presetOf(IData *memory)
{
    QVariantMap map;
    return memory->get("cmd_Preset", map) ? map.value("PstData").toByteArray() : QByteArray();
}

// Moves the first adjustable numeric parameter of the memory off its value,
// so that a load that sets nothing shows.
bool changeOneParameter(IData *memory)
{
    QVariantMap none;
    QList<QVariantMap> cpts;
    // Walks components, then the elements of each component, then their parameters; a failed list
    // at any level ends the search with false instead of skipping that level.
    if (!memory->getList("cmd_Cpt", none, cpts))
        return false;
    for (const QVariantMap &cpt : cpts) {
        QVariantMap elmKeys{{"cpt", cpt.value("cpt")}};
        QList<QVariantMap> elms;
        if (!memory->getList("cmd_Elm", elmKeys, elms))
            return false;
        for (const QVariantMap &elm : elms) {
            // Parameters are listed per component and element at position 0,0, with flags 511.
            QVariantMap prmKeys{{"cpt", cpt.value("cpt")}, {"elm", elm.value("elm")}, {"xPos", 0},
                {"yPos", 0}, {"flags", 511}};
            QList<QVariantMap> prms;
            if (!memory->getList("cmd_Prm", prmKeys, prms))
                return false;
            // Taken by value because the map is edited and sent back whole as the set request.
            for (QVariantMap prm : prms) {
                const QVariant min = prm.value("min"), max = prm.value("max");
                // Skips type 11 parameters and any whose range is a single value, which no write
                // could move.
                if (prm.value("type").toInt() == 11 || min.toDouble() == max.toDouble())
                    continue;
                // Writes min when the value already sits at max, otherwise max; a 10 to 200
                // parameter at 40 becomes 200, one at 200 becomes 10. Only the first movable
                // parameter is changed, and its set result is returned.
                prm.insert("val", prm.value("val").toDouble() == max.toDouble() ? min : max);
                return memory->set("cmd_Prm", prm);
            }
        }
    }
    // Reached when no parameter could move, which fails the caller's ASSERT.
    return false;
}

} // namespace

TEST(initialPresets, stagedPresetsAreTheEngineDefaultsAndLoad)
{
    // Only "*.dev" files directly in the folder; an empty list fails with the folder path printed.
    const QStringList descriptors = QDir(editorDir).entryList({"*.dev"}, QDir::Files);
    ASSERT_FALSE(descriptors.isEmpty()) << editorDir.toStdString();
    QStringList checked;
    for (const QString &file : descriptors) {
        deviceDescriptor descriptor;
        ASSERT_TRUE(descriptor.load(editorDir + "/" + file)) << file.toStdString();
        descItem mems;
        ASSERT_TRUE(descriptor.getMems(mems));
        for (const QString &id : mems.childNames()) {
            const descItem *mem = mems.child(id);
            // Memories without an initialize name have no staged preset to compare and are
            // skipped.
            const QString name = mem->value("initialize");
            if (name.isEmpty())
                continue;
            SCOPED_TRACE(name.toStdString());
            // The defaults, from a memory put together component by component.
            std::unique_ptr<QObject> fresh = createMemory({{"mem", id}}, false, nullptr);
            ASSERT_TRUE(fresh);
            // Each child name of the memory's descriptor entry is a component uid, converted to a
            // number, with the component's file and kind read from that child.
            for (const QString &uid : mem->childNames()) {
                ASSERT_TRUE(addComponent(qobject_cast<IData *>(fresh.get()), uid.toUInt(),
                    mem->child(uid)->value("file"), mem->child(uid)->value("cpt")));
            }
            const QByteArray defaults = presetOf(qobject_cast<IData *>(fresh.get()));
            ASSERT_FALSE(defaults.isEmpty());

            QByteArray staged;
            // Reads the preset file of that name from the editor folder into staged.
            ASSERT_TRUE(memFiles(editorDir).readPreset(name, staged));
            EXPECT_EQ(staged, defaults);

            // Built the way the application builds it, from the program folder. Moving one
            // parameter first makes the load observable, because a loadInitialPreset that set
            // nothing would leave the preset unequal to the defaults.
            std::unique_ptr<QObject> target = createDefaultMemory(programFolder(), id, *mem);
            ASSERT_TRUE(target);
            IData *memory = qobject_cast<IData *>(target.get());
            ASSERT_TRUE(changeOneParameter(memory));
            ASSERT_NE(presetOf(memory), defaults);
            ASSERT_TRUE(loadInitialPreset(memory, editorDir, name));
            EXPECT_EQ(presetOf(memory), defaults);
            checked.append(name);
        }
    }
    // These names must all have been checked, so a descriptor set that loses them fails instead of
    // passing with nothing compared.
    for (const char *name : {"QAD2470_0", "QAD2470_1024", "RV3P_512"})
        EXPECT_TRUE(checked.contains(name)) << name;
}

TEST(initialPresets, descriptorCannotWriteOutsideTheFolderNorLoadOtherCode)
{
    // Each row breaks one rule: a preset name leaving the folder, a name inside a subfolder, a
    // component file leaving the folder, and an unknown component kind.
    const char *const mems[] = {
        {R"(<Mem id="0" type="internal" initialize="../x"/>)"},
        {R"(<Mem id="0" type="internal" initialize="sub/x"/>)"},
        {R"(<Mem id="0" type="internal" initialize="x"><Cpt uid="1" file="../x" cpt="QAD2470 Setting"/></Mem>)"},
        {R"(<Mem id="0" type="internal" initialize="x"><Cpt uid="1" file="QAD2470" cpt="no such kind"/></Mem>)"},
    };
    for (const char *mem : mems) {
        QTemporaryDir dir;
        // "out/sub" exists beforehand so a "sub/x" name could land there if accepted; the three
        // listings below check the parent, "out" and "out/sub".
        ASSERT_TRUE(QDir(dir.path()).mkpath("out/sub"));
        deviceDescriptor descriptor;
        ASSERT_TRUE(descriptor.setContent(QByteArray("<DeviceDescriptor><Dev><Mems>") + mem
            + "</Mems></Dev></DeviceDescriptor>"));
        EXPECT_FALSE(writeInitialPresets(programFolder(), descriptor, dir.filePath("out"))) << mem;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList()) << mem;
        EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files), QStringList()) << mem;
        EXPECT_EQ(QDir(dir.filePath("out/sub")).entryList(QDir::Files), QStringList()) << mem;
    }
}

TEST(initialPresets, memoriesWithoutANameGetNoFile)
{
    QTemporaryDir dir;
    deviceDescriptor descriptor;
    // Memory 512 has an empty initialize name and no components; 1024 is named "unit".
    ASSERT_TRUE(descriptor.setContent(QByteArray(R"(<DeviceDescriptor><Dev><Mems>
        <Mem id="512" type="external" initialize=""/>
        <Mem id="1024" type="internal" initialize="unit"><Cpt uid="1" file="QAD2470" cpt="QAD2470 Unit"/></Mem>
        </Mems></Dev></DeviceDescriptor>)")));
    ASSERT_TRUE(writeInitialPresets(programFolder(), descriptor, dir.path()));
    // The one file is the initialize value plus ".pst".
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"unit.pst"}));
}
