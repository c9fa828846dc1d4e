/*
 * Exercises the smartphone panel branch of a device root: each test sends cmd_ScpPage,
 * cmd_ScpItem, cmd_ScpData or cmd_ScpRecall requests through the smartphoneRoot fixture and checks
 * the maps that come back. Controls are addressed by page and scpPrmIndex through control() and
 * setControl(). asText turns read values into text so that numbers sent as integers can be
 * compared with what the branch reads back. Song controls are also checked against the player
 * library through songCount(). The last test builds an scp branch directly, with no device uid,
 * outside the fixture's root.
 */
#include "messageLog.h"
#include "scp.h"
#include "smartphoneSupport.h"

namespace {

// Gives the smartphoneRoot fixture a test-suite name; gtest builds a fresh fixture, with its own
// temporary folder and root, for each test.
class SmartphonePanel : public smartphoneRoot
{
};

// Default layout: four pages, 0 to 3, each on template0 with an empty name; page 2 holds eight
// controls indexed 0 to 7, all unassigned. A page or index one past the end answers with a map
// carrying refused rather than a control.
TEST_F(SmartphonePanel, startsWithFourDefaultPagesOfEightUnassignedControls)
{
    const QList<QVariantMap> pages = list("cmd_ScpPage");
    ASSERT_EQ(pages.size(), 4);
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(asText(pages.at(page)),
            QVariantMap(
                {{"scpPage", QString::number(page)}, {"name", ""}, {"scpPageType", "template0"}}));
    }
    // Only page 2 is sampled. Its controls must come back in index order, because the loop pairs
    // position i with scpPrmIndex i.
    const QList<QVariantMap> controls = list("cmd_ScpItem", {{"scpPage", "2"}});
    ASSERT_EQ(controls.size(), 8);
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(controls.at(index).value("scpPrmIndex").toString(), QString::number(index));
        EXPECT_EQ(controls.at(index).value("scpType").toString(), "0");
    }
    // Pages run 0 to 3, so page 4 is one past the end; control indexes run 0 to 7, so index 8 is
    // one past the end.
    EXPECT_EQ(get("cmd_ScpPage", {{"scpPage", "4"}}).value("refused"), true);
    EXPECT_EQ(control(0, 8).value("refused"), true);
}

// One case of the table in the control-set test: the request, whether the set is accepted, and the
// keys that must or must not appear afterwards.
struct controlRow
{
    const char *name;
    // Assignment keys only; setControl adds the page and index.
    QVariantMap request;
    bool accepted;
    QVariantMap expected; // the control's keys after the set
    QStringList absent; // keys the control must not have
};

// Returns a copy of map with every key of more inserted; on a shared key the value from more wins.
// For example, with(level, limits) gives parameterAt(2) plus upperLimit "10" and lowerLimit "-80".
// The caller's map is passed by value, so it is unchanged.
QVariantMap with(QVariantMap map, const QVariantMap &more)
{
    map.insert(more);
    return map;
}

// Returns a copy of map without key; a missing key leaves the copy as it was.
QVariantMap without(QVariantMap map, const QString &key)
{
    map.remove(key);
    return map;
}

// Every row starts from a control that recalls a preset and is named "old",
// so a refused set shows the control cleared, with the new name when given.
TEST_F(SmartphonePanel, aControlSetKeepsWhatItsCodeNeedsOrClearsTheControl)
{
    const QVariantMap level = parameterAt(2);
    // A level control keeps its limits only as a pair. The one-limit row expects both limits to be
    // absent after an accepted set.
    const QVariantMap limits{{"upperLimit", "10"}, {"lowerLimit", "-80"}};
    // Accepted rows show what each code keeps. Refused rows show the control reset to code 0 with
    // the name from the request, or "old" when there is none. In the pause row, code 5 without val
    // is refused, and neither devUID nor val is left behind.
    const QList<controlRow> rows{
        {"level with both limits", with(level, limits), true,
            asText(with(with(level, limits), {{"scpType", "2"}})), {}},
        {"level with one limit", with(level, {{"upperLimit", "10"}}), true,
            asText(with(level, {{"scpType", "2"}})), {"upperLimit", "lowerLimit"}},
        {"switch", parameterAt(1), true, asText(parameterAt(1)), {}},
        {"preset recall", {{"scpType", 3}, {"scnNo", 12}}, true,
            {{"scpType", "3"}, {"scnNo", "12"}, {"name", "old"}}, {"devUID"}},
        {"preset recall without number", {{"scpType", 3}, {"scnNo", "x"}}, false,
            {{"scpType", "0"}, {"name", "old"}}, {"scnNo"}},
        {"unknown code", {{"scpType", 7}, {"name", "new"}}, false,
            {{"scpType", "0"}, {"name", "new"}}, {"scnNo"}},
        {"switch without index", without(with(parameterAt(1), {{"name", "new"}}), "index"), false,
            {{"scpType", "0"}, {"name", "new"}}, {"scnNo", "devUID"}},
        {"no code", {{"name", "new"}}, false, {{"scpType", "0"}, {"name", "new"}}, {"scnNo"}},
        {"pause without value", parameterAt(5), false, {{"scpType", "0"}}, {"devUID", "val"}},
        {"unassigned", {{"scpType", 0}}, true, {{"scpType", "0"}, {"name", "old"}}, {"scnNo"}},
    };
    for (const controlRow &row : rows) {
        SCOPED_TRACE(row.name);
        // ASSERT so that a failed reset ends the test, instead of checking a row against an
        // unknown starting control.
        ASSERT_TRUE(setControl(1, 5, {{"scpType", 3}, {"scnNo", 1}, {"name", "old"}}));
        EXPECT_EQ(setControl(1, 5, row.request), row.accepted);
        // Request values such as scnNo 12 are integers, so the read map is turned into text before
        // it is compared with "12".
        const QVariantMap read = asText(control(1, 5));
        for (auto it = row.expected.cbegin(); it != row.expected.cend(); ++it)
            EXPECT_EQ(read.value(it.key()), it.value()) << it.key().toStdString();
        for (const QString &key : row.absent)
            EXPECT_FALSE(read.contains(key)) << key.toStdString();
        // Whether the set is accepted or refused, the control keeps its own index.
        EXPECT_EQ(read.value("scpPrmIndex"), "5");
    }
}

// Assigning code 4 adds one song preset to the player library and exposes the mp3 settings and a
// non-empty cptPstId. Reassigning the control to another code removes the preset and the mp3 keys.
TEST_F(SmartphonePanel, aSongControlKeepsItsSettingsInThePlayerUntilItsAssignmentChanges)
{
    // Counts relative to before, because songCount counts scpMp3Keys entries in the whole library
    // document.
    const int before = songCount();
    ASSERT_TRUE(setControl(0, 3, songNamed("a.mp3")));
    EXPECT_EQ(songCount(), before + 1);
    const QVariantMap read = control(0, 3);
    EXPECT_EQ(read.value("scpType").toString(), "4");
    EXPECT_EQ(read.value("mp3_name"), "a.mp3");
    EXPECT_EQ(read.value("mp3_folder"), "music");
    EXPECT_TRUE(read.contains("mp3_startMode"));
    EXPECT_FALSE(read.value("cptPstId").toString().isEmpty());

    // parameterAt(1) is a switch assignment; it replaces the song, so the player preset must go.
    ASSERT_TRUE(setControl(0, 3, parameterAt(1)));
    EXPECT_EQ(songCount(), before);
    EXPECT_FALSE(control(0, 3).contains("mp3_name"));
}

// The page handler clears a page's controls by sending its template again.
TEST_F(SmartphonePanel, theSameTemplateStillResetsThePage)
{
    // Resetting the page to the same template still clears control 0 to code 0 with an empty name.
    // Since the fixture was built, the hub has recorded exactly one notification,
    // ntf_ProjectModify.
    ASSERT_TRUE(setControl(2, 0, {{"scpType", 3}, {"scnNo", 4}, {"name", "x"}}));
    ASSERT_TRUE(set("cmd_ScpPage", {{"scpPage", 2}, {"scpPageType", "template0"}}));
    EXPECT_EQ(asText(control(2, 0)).value("scpType"), "0");
    EXPECT_EQ(asText(control(2, 0)).value("name"), "");
    EXPECT_EQ(hub.names, QStringList({"ntf_ProjectModify"}));

    ASSERT_TRUE(setControl(2, 0, {{"scpType", 3}, {"scnNo", 4}}));
    // A page set without scpPageType only renames the page: the control keeps code 3.
    ASSERT_TRUE(set("cmd_ScpPage", {{"scpPage", 2}, {"name", "Hall"}}));
    EXPECT_EQ(asText(control(2, 0)).value("scpType"), "3");
    EXPECT_EQ(get("cmd_ScpPage", {{"scpPage", 2}}).value("name"), "Hall");
}

// A pause value (code 5) survives a template reset of its page: after the reset the control is
// code 0, has no devUID and still has val 0.25.
TEST_F(SmartphonePanel, aPauseValueOutlivesAReset)
{
    ASSERT_TRUE(setControl(3, 7, with(parameterAt(5), {{"val", "0.25"}})));
    QVariantMap read = control(3, 7);
    // Exact float comparison works here because 0.25 is exactly representable.
    EXPECT_EQ(read.value("val").toFloat(), 0.25f);
    EXPECT_EQ(read.value("devUID"), "D");
    ASSERT_TRUE(set("cmd_ScpPage", {{"scpPage", 3}, {"scpPageType", "template1"}}));
    read = control(3, 7);
    EXPECT_EQ(read.value("scpType").toString(), "0");
    EXPECT_EQ(read.value("val").toFloat(), 0.25f);
    EXPECT_FALSE(read.contains("devUID"));
}

// A control element without its assignment fails that control only.
TEST_F(SmartphonePanel, aControlWithoutAssignmentFailsTheRecallWhileTheOthersLoad)
{
    // A library entry L is created first, because cmd_ScpData stores the document under an
    // existing libID.
    ASSERT_TRUE(add("cmd_ScpLib", {{"libID", "L"}, {"name", "l"}}));
    const QByteArray file
        = "<scpPresets><scpData>"
          "<scpPage scpPage=\"1\" name=\"Bar\" scpPageType=\"template2\">"
          "<ctrl scpPrmIndex=\"0\" name=\"a\" scpType=\"3\"><item scnNo=\"9\"/></ctrl>"
          "<ctrl scpPrmIndex=\"7\" name=\"b\" scpType=\"3\"><other/></ctrl>"
          "</scpPage></scpData><scpCpt/></scpPresets>";
    // Storing the document succeeds; control 7, which has no item element, fails only when it is
    // recalled.
    ASSERT_TRUE(set("cmd_ScpData", {{"libID", "L"}, {"data", file}}));

    // The recall as a whole answers false, yet the checks below show that the page name and
    // control 0 were applied and control 7 was cleared to code 0 while keeping its name.
    EXPECT_FALSE(set("cmd_ScpRecall", {{"libID", "L"}}));

    EXPECT_EQ(get("cmd_ScpPage", {{"scpPage", 1}}).value("name"), "Bar");
    EXPECT_EQ(asText(control(1, 0)).value("scnNo"), "9");
    EXPECT_EQ(asText(control(1, 0)).value("scpType"), "3");
    EXPECT_EQ(asText(control(1, 7)).value("scpType"), "0");
    EXPECT_EQ(asText(control(1, 7)).value("name"), "b");
}

// An scp branch built with an empty device uid and null pointers logs a library-folder error and
// refuses page reads, the page list, cmd_Init and cmd_ScpStore.
TEST_F(SmartphonePanel, aRootWithoutDeviceUidRefusesPageRequests)
{
    // Created before the branch so that it captures the constructor's message.
    messageLog messages;
    scp branch(nullptr, temp.path(), QString(), QString(), nullptr, nullptr);
    EXPECT_TRUE(messages.contains("scp::scp() library folder error"));
    QVariantMap page{{"scpPage", 0}};
    EXPECT_FALSE(branch.get("cmd_ScpPage", page));
    QVariantMap keys;
    QList<QVariantMap> pages;
    EXPECT_FALSE(branch.getList("cmd_ScpPage", keys, pages));
    EXPECT_FALSE(branch.set("cmd_Init", keys));
    QVariantMap store{{"libID", "A"}};
    EXPECT_FALSE(branch.set("cmd_ScpStore", store));
    // DEV comes from the fixture; the branch must not create an scp folder at the base path.
    EXPECT_TRUE(QDir(temp.path())
                    .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)
                    .contains("DEV"));
    EXPECT_FALSE(QDir(temp.path()).exists("scp"));
}

} // namespace
