/*
 * Checks that the sample files shipped in the editor folder load as plain files and again after
 * CScramble::encode, and that both loads give the same toString text. It also checks that the
 * loaded descriptors answer the queries asked of them: the model attribute, the memory tree, the
 * global safes, the scene, panel, smartphone and GPI counts, and the firmware file lists. The
 * parameterized suite runs the plain and scrambled check once per listed file. The other tests
 * load through the loaded helper, which records a failed load and lets the test carry on.
 */
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "scramble.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The sample editor files load, plain and scrambled, and answer what the
// memory builder, the model and the firmware update ask of them.

namespace {

// Every path here is this folder, a "/", then a file name given by the test.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

class EditorSample : public testing::TestWithParam<const char *>
{
};

TEST_P(EditorSample, loadsPlainAndScrambled)
{
    const QString path = editorDir + "/" + GetParam();
    deviceDescriptor plain;
    ASSERT_TRUE(plain.load(path));

    QByteArray bytes;
    ASSERT_TRUE(readFile(bytes, path));
    // The scrambled copy keeps the sample's own file name inside a temporary folder, so the two
    // loads differ only in content; the folder is removed when temp leaves scope.
    QTemporaryDir temp;
    const QString scrambledPath = temp.filePath(GetParam());
    ASSERT_TRUE(writeFile(scrambledPath, CScramble::encode(bytes)));
    deviceDescriptor scrambled;
    ASSERT_TRUE(scrambled.load(scrambledPath));
    // Equal text from both descriptors shows that loading scrambled bytes gives the same content
    // as the plain file.
    EXPECT_EQ(plain.toString(), scrambled.toString());
}

INSTANTIATE_TEST_SUITE_P(
    Files, EditorSample, testing::Values("QAD2470.dev", "RV3P.dev", "FirmUpdate.xml"));

// EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a value;
// after a failed load the descriptor is returned as it stands.
deviceDescriptor loaded(const char *name)
{
    deviceDescriptor d;
    EXPECT_TRUE(d.load(editorDir + "/" + name));
    return d;
}

TEST(EditorSamples, amplifierDescribesItsMemoriesAndCounts)
{
    const deviceDescriptor d = loaded("QAD2470.dev");
    QString model;
    ASSERT_TRUE(d.getAttribute(descKind::Dev, "_model", model));
    EXPECT_EQ(model, QString("QAD2470"));

    descItem mems;
    ASSERT_TRUE(d.getMems(mems));
    ASSERT_NE(mems.child("0"), nullptr);
    EXPECT_EQ(mems.child("0")->value("type"), QString("internal"));
    EXPECT_NE(mems.child("0")->child("1"), nullptr); // the device settings
    ASSERT_NE(mems.child("512"), nullptr);
    EXPECT_EQ(mems.child("512")->value("type"), QString("external"));
    EXPECT_TRUE(mems.child("512")->children.isEmpty());

    descItem safes;
    ASSERT_TRUE(d.getGlobalSafes(safes));
    // Each safe's address is cut at the first '/', and that first part must name a memory; for
    // example "512/3" must find mems.child("512").
    for (const QString &address : safes.childNames())
        EXPECT_TRUE(mems.child(address.section('/', 0, 0))) << address.toStdString();

    descItem info;
    // The three getters share one signature, so member-function pointers let one loop check each
    // of them with the same info item.
    for (const auto q : {&deviceDescriptor::getSceneInfo, &deviceDescriptor::getPnlInfo,
             &deviceDescriptor::getScpInfo}) {
        ASSERT_TRUE((d.*q)(info));
        EXPECT_GT(info.value("num").toUInt(), 0u);
    }
    ASSERT_TRUE(d.getGpiInfo(info));
    EXPECT_GT(info.value("inputs").toUInt(), 0u);
    EXPECT_GT(info.value("outputs").toUInt(), 0u);
}

TEST(EditorSamples, unitHasAnExternalMemoryWithComponents)
{
    const deviceDescriptor d = loaded("RV3P.dev");
    QString model;
    ASSERT_TRUE(d.getAttribute(descKind::Dev, "_model", model));
    EXPECT_EQ(model, QString("RV3P"));
    descItem mems;
    ASSERT_TRUE(d.getMems(mems));
    ASSERT_NE(mems.child("512"), nullptr);
    EXPECT_EQ(mems.child("512")->value("type"), QString("external"));
    EXPECT_FALSE(mems.child("512")->children.isEmpty());
}

TEST(EditorSamples, firmwareDescriptionListsTheAmplifiersFiles)
{
    const deviceDescriptor d = loaded("FirmUpdate.xml");
    descItem files;
    ASSERT_TRUE(d.getFirmUpdateProgFiles("QAD2470", files));
    for (const QString &name : files.childNames()) {
        EXPECT_FALSE(files.child(name)->value("src").isEmpty());
        EXPECT_FALSE(files.child(name)->value("dst").isEmpty());
    }
    // The component list reuses files, and only whether the call succeeds is checked.
    EXPECT_TRUE(d.getFirmUpdateCptFiles("QAD2470", files));
}

} // namespace
