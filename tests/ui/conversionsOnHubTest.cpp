// The conversions that reach outside the handler: a switch read through the
// real hub and parameter memories of the sample device, and the page
// descriptors a request names, loaded from descriptor files on disk.

#include "fileHelpers.h"
#include "ntvcmd.h"
#include "pageValues.h"
#include "recordingHub.h"
#include "uiDescContainer.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class SwitchOnHub : public hubTest
{
protected:
    SwitchOnHub() { modules.realChildren = true; }
    void SetUp() override { build(1); }

    bool setSwitch(int cpt, int xPos, int yPos, int val)
    {
        QVariantMap write{{"mem", "0"}, {"cpt", cpt}, {"elm", 1}, {"xPos", xPos}, {"yPos", yPos},
            {"prmNo", 0}, {"index", 0}, {"val", val}};
        return hub->set("cmd_Prm", write);
    }
};

TEST_F(SwitchOnHub, aPairSwitchReadsAsTheModelHoldsIt)
{
    ntvcmd handler("A", "QAD2470", QAD_EDITOR_DIR, nullptr, nullptr, hub.get(), nullptr);
    ASSERT_TRUE(setSwitch(20011, 0, 1, 1)); // the second matrix pair

    const struct
    {
        const char *address;
        bool result;
        bool value;
    } rows[] = {
        {"0/20011/1/0/1/0/0", true, true}, {"0/20011/1/0/0/0/0", true, false},
        {"0/20012/1/3/0/0/0", true, false},
        {"0/20011/1/0/99/0/0", false, false}, // no such parameter
        {"7/20011/1/0/1/0/0", false, false}, // no such memory
        {"0/20011/1/0/1/0", false, false}, // six fields: nothing is asked
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.address);
        bool value = !row.value;
        EXPECT_EQ(handler.getPrmBool(row.address, value), row.result);
        if (row.result) {
            EXPECT_EQ(value, row.value);
        }
    }

    ASSERT_TRUE(setSwitch(20011, 0, 1, 0));
    bool value = true;
    EXPECT_TRUE(handler.getPrmBool("0/20011/1/0/1/0/0", value));
    EXPECT_FALSE(value);

    ntvcmd hostless("A", "QAD2470", QAD_EDITOR_DIR, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(hostless.getPrmBool("0/20011/1/0/1/0/0", value));
}

// A descriptor folder with the sample, a copy of it one folder up and one in
// a sub-folder: a name that leaves the folder must reach neither.
TEST(LoadUiDescs, onlyNamesOfTheDescriptorFolderAreLoaded)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QByteArray sample;
    ASSERT_TRUE(readFile(sample, QStringLiteral(QAD_EDITOR_DIR "/QAD2470.dui")));
    const QString ext = temp.filePath("ext");
    ASSERT_TRUE(QDir().mkpath(ext + "/a"));
    ASSERT_TRUE(writeFile(ext + "/QAD2470.dui", sample));
    ASSERT_TRUE(writeFile(temp.filePath("QAD2470.dui"), sample));
    ASSERT_TRUE(writeFile(ext + "/a/b.dui", sample));

    uiDescContainer descriptors(ext);
    ntvcmd handler("A", "QAD2470", ext, nullptr, &descriptors, nullptr, nullptr);
    QDomDocument request;
    ASSERT_TRUE(request.setContent(QStringLiteral(
        R"(<cmd cmd="set_pnl_lib"><devices><d guid="G1" model="QAD2470"/></devices>)"
        R"(<d guid="G2" model="../QAD2470"/><d guid="G3" model="a/b"/><d guid="G4" model=""/>)"
        R"(<d guid="G5" model="a\b"/><d guid="../G6" model="QAD2470"/><d model="QAD2470"/>)"
        R"(<d guid="G7" model="Missing"/></cmd>)")));
    EXPECT_TRUE(handler.loadUiDescs(request));

    const struct
    {
        const char *guid;
        const char *model; // "" when nothing was loaded for the device
    } rows[] = {{"G1", "QAD2470"}, {"G2", ""}, {"G3", ""}, {"G4", ""}, {"G5", ""}, {"../G6", ""},
        {"G7", ""}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.guid);
        QString model;
        EXPECT_TRUE(descriptors.nameForKey(model, row.guid));
        EXPECT_EQ(model, QString(row.model));
    }

    // The device named by the request now finds its parameters.
    QVariantMap prm;
    ASSERT_TRUE(handler.getUiPrm("G1", "QAD2470", "sendLevel1", prm));
    EXPECT_EQ(prm.value("address"), "0/20011/0/Prm1/1/0/0");
    ASSERT_TRUE(pageValues::fillPrmAddress(1, "2", prm));
    QVariantMap address;
    ASSERT_TRUE(pageValues::addressToPrm(prm, address));
    EXPECT_EQ(address.value("xPos"), "26");
    EXPECT_EQ(address.value("yPos"), "1");
}

} // namespace
