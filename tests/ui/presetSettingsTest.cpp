// The power-on and emergency presets and a preset's GPI outputs and player
// song, set and read from pages over 127.0.0.1 on the real hub and parameter
// memories of the sample device.

#include "presetPagesFixture.h"

namespace {

const QString powerOnError = QStringLiteral("Failed to set Power on Default.");
const QString emergencyError = QStringLiteral("Failed to set Emergency Recall.");
const QString defaultGpi = QStringLiteral("0,0,0,0,0,0,0,0");

// Adds readers of the four setting parameters, of a preset's GPI outputs and of its player song.
class PresetSettings : public presetPagesFixture
{
protected:
    // Reads the same address that setting() writes, with flags 16 added. If the read fails, EXPECT
    // records it and the value comes out 0.
    int settingValue(enum setting which)
    {
        QVariantMap read = settingAddress(which, 0);
        read.insert("flags", 16);
        EXPECT_TRUE(hub->get("cmd_Prm", read));
        return read.value("val").toInt();
    }
    // The order matches settingRow::after.
    QList<int> settings()
    {
        return {settingValue(powerOnNo), settingValue(powerOnVal), settingValue(emergencyNo),
            settingValue(emergencyVal)};
    }
    // The model's slash-separated text, not the page's comma form.
    QString storedGpi(int number) { return stored(number).value("scnGPI").toString(); }
    // A preset with the outputs a page's store gives it, once the pages
    // heard of it.
    void storeWithDefaults(int number)
    {
        const int before = int(other->frames().size());
        ASSERT_TRUE(store(number, "P"));
        QVariantMap record = stored(number);
        record.insert("scnGPI", "2/2/2/2/2/2/2/2");
        ASSERT_TRUE(hub->set("cmd_ScnGpiOut", record));
        ASSERT_TRUE(other->waitForFrames(before + 1));
        // The panel page must not be left with anything pending from the setup.
        EXPECT_TRUE(quietBehindMarker(*panel));
    }
    QString player(int number)
    {
        // Gives "" when the reply has no player member.
        return parsed(ask(QStringLiteral(R"(<cmd cmd="get_preset_player" no="%1"/>)").arg(number)))
            .value("player")
            .toString();
    }
};

// --- Power-on and emergency presets -----------------------------------------

struct settingRow
{
    const char *title;
    const char *command;
    const char *attributes;
    // Selects the "ok" or "ng" result and whether message must be empty or the command's error
    // text.
    bool accepted;
    // powerOnNo, powerOnVal, emergencyNo, emergencyVal afterwards; they start
    // as 7, 1, 5, 0.
    QList<int> after;
};

// Failure messages name the row by its title.
void PrintTo(const settingRow &row, std::ostream *out)
{
    *out << row.title;
}

class SettingWrites : public PresetSettings, public testing::WithParamInterface<settingRow>
{
};

TEST_P(SettingWrites, checkedFirstThenWritten)
{
    const settingRow &row = GetParam();
    // Each run writes the starting values anew, so rows do not depend on each other.
    ASSERT_TRUE(setting(powerOnNo, 7));
    ASSERT_TRUE(setting(powerOnVal, 1));
    ASSERT_TRUE(setting(emergencyNo, 5));
    ASSERT_TRUE(setting(emergencyVal, 0));

    // The request is parsed on its own, so the echo check compares against the attributes as the
    // XML parser reads them. A missing attribute reads as "" and must come back as "".
    QDomDocument document;
    ASSERT_TRUE(document.setContent(
        QStringLiteral(R"(<cmd cmd="%1" %2/>)").arg(row.command, row.attributes)));
    const QDomElement request = document.documentElement();
    const QJsonObject reply
        = parsed(ask(QStringLiteral(R"(<cmd cmd="%1" %2/>)").arg(row.command, row.attributes)));
    EXPECT_EQ(reply.value("cmd").toString(), QString(row.command) + "_reply");
    EXPECT_EQ(reply.value("result"), row.accepted ? "ok" : "ng");
    // The error text depends only on the command name.
    const QString error
        = QString(row.command) == "set_poweron_preset" ? powerOnError : emergencyError;
    EXPECT_EQ(reply.value("message"), row.accepted ? QString() : error);
    // The request's texts come back as they were sent.
    for (const char *echoed : {"guid", "no", "val"})
        EXPECT_EQ(reply.value(echoed).toString(), request.attribute(echoed)) << echoed;
    // For powerOnSwitchOn, no 3 and val 1 leave {3, 0, 5, 0}. For emergencyOn, no 3 and val 1
    // leave {7, 1, 4, 1}. For emergencyHighest, 254 is stored as 255. Every refused row leaves {7,
    // 1, 5, 0}, so checking must happen before either parameter is written.
    EXPECT_EQ(settings(), row.after);
    EXPECT_TRUE(quietBehindMarker(*panel));
}

// Numbers are accepted from 0 to 254 and 255 is refused for both commands. "+3" is refused
// although it reads as a number. The switch must be "0" or "1" and must be present.
INSTANTIATE_TEST_SUITE_P(Rows, SettingWrites,
    testing::Values(
        // The parameter holds the inverse of the page's power-on switch.
        settingRow{"powerOnSwitchOn", "set_poweron_preset", R"(guid="G" no="3" val="1")", true,
            {3, 0, 5, 0}},
        settingRow{"powerOnSwitchOff", "set_poweron_preset", R"(guid="G" no="254" val="0")", true,
            {254, 1, 5, 0}},
        settingRow{"powerOnSwitchTwo", "set_poweron_preset", R"(guid="G" no="3" val="2")", false,
            {7, 1, 5, 0}},
        settingRow{"powerOnSwitchMissing", "set_poweron_preset", R"(no="3")", false, {7, 1, 5, 0}},
        settingRow{"powerOnNumberInLetters", "set_poweron_preset", R"(no="x" val="1")", false,
            {7, 1, 5, 0}},
        settingRow{
            "powerOnNumberSigned", "set_poweron_preset", R"(no="+3" val="1")", false, {7, 1, 5, 0}},
        // The model would clamp it to its highest preset.
        settingRow{"powerOnNumberOverRange", "set_poweron_preset", R"(no="255" val="1")", false,
            {7, 1, 5, 0}},
        settingRow{"powerOnNumberHuge", "set_poweron_preset", R"(no="99999999999" val="1")", false,
            {7, 1, 5, 0}},
        settingRow{"powerOnNoAttributes", "set_poweron_preset", "", false, {7, 1, 5, 0}},
        // The device keeps the emergency preset one above its number.
        settingRow{"emergencyOn", "set_emergency_preset", R"(guid="G" no="3" val="1")", true,
            {7, 1, 4, 1}},
        settingRow{"emergencyHighest", "set_emergency_preset", R"(guid="G" no="254" val="0")", true,
            {7, 1, 255, 0}},
        settingRow{"emergencyOverRange", "set_emergency_preset", R"(no="255" val="1")", false,
            {7, 1, 5, 0}},
        settingRow{"emergencyLargestNumber", "set_emergency_preset", R"(no="4294967295" val="1")",
            false, {7, 1, 5, 0}},
        settingRow{
            "emergencySwitchTwo", "set_emergency_preset", R"(no="3" val="2")", false, {7, 1, 5, 0}},
        settingRow{"emergencySwitchInLetters", "set_emergency_preset", R"(no="3" val="on")", false,
            {7, 1, 5, 0}},
        settingRow{"emergencyNumberInLetters", "set_emergency_preset", R"(no="three" val="1")",
            false, {7, 1, 5, 0}},
        settingRow{"emergencyNoAttributes", "set_emergency_preset", "", false, {7, 1, 5, 0}}),
    [](const testing::TestParamInfo<settingRow> &info) { return std::string(info.param.title); });

TEST_F(PresetSettings, theWrittenSettingsAreWhatTheListShows)
{
    // guid, no and val come back before result and message, in this exact order and spacing.
    EXPECT_EQ(ask(R"(<cmd cmd="set_poweron_preset" guid="{G}" no="12" val="1"/>)"),
        R"({"cmd":"set_poweron_preset_reply", "guid":"{G}", "no":"12", "val":"1", )"
        R"("result":"ok", "message":""})");
    EXPECT_EQ(ask(R"(<cmd cmd="set_emergency_preset" guid="{G}" no="3" val="1"/>)"),
        R"({"cmd":"set_emergency_preset_reply", "guid":"{G}", "no":"3", "val":"1", )"
        R"("result":"ok", "message":""})");
    // The page's 3 is held as 4 and shown as 3 again in the list below. Power-on 12 with switch 1
    // shows as 12 and 1.
    EXPECT_EQ(settingValue(emergencyNo), 4);
    EXPECT_TRUE(enumPresets().endsWith(
        R"("poweron":{"no":"12","val":"1"}, "emergency":{"no":"3","val":"1"}})"));
}

// A page's texts go back as JSON texts whatever they hold.
TEST_F(PresetSettings, echoedTextsStayValidJson)
{
    const QJsonObject reply
        = parsed(ask(R"(<cmd cmd="set_emergency_preset" guid="a&quot;b\c" no="1" val="x"/>)"));
    EXPECT_EQ(reply.value("guid"), "a\"b\\c");
    // An invalid val is still echoed unchanged, with result ng.
    EXPECT_EQ(reply.value("val"), "x");
    EXPECT_EQ(reply.value("result"), "ng");
}

// Without the switch in the page descriptor neither parameter is written.
TEST_F(PresetSettings, aMissingParameterLeavesTheOtherUnwritten)
{
    // The emergency number starts at 5, so a partial write of 8 would show.
    ASSERT_TRUE(setting(emergencyNo, 5));
    QTemporaryDir folder;
    // Only emergencyNo is declared, at an address with the same seven numbers as settingAddress
    // gives for it.
    ASSERT_TRUE(writeFile(folder.filePath("QAD2470.dui"),
        R"(<UiDescriptor><Prms><Prm id="emergencyNo" address="0/1/9/0/0/2/0" unit="" )"
        R"(min="0" max="255"/></Prms></UiDescriptor>)"));
    open(folder.path());
    ASSERT_FALSE(HasFatalFailure());
    const QJsonObject reply = parsed(ask(R"(<cmd cmd="set_emergency_preset" no="8" val="1"/>)"));
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("message"), emergencyError);
    // The refusal comes before any write, so the number stays 5.
    EXPECT_EQ(settingValue(emergencyNo), 5);
}

// --- GPI outputs ---------------------------------------------------------------

TEST_F(PresetSettings, anEmptySlotShowsTheDefaultOutputs)
{
    // Slot 4 was never stored, yet the read answers ok with eight zeros, while set_preset_gpi
    // refuses an empty slot.
    EXPECT_EQ(ask(R"(<cmd cmd="get_preset_gpi" no="4"/>)"),
        R"({"cmd":"get_preset_gpi_reply", "guid":"A", "no":"4", "result":"ok", )"
        R"("gpi":"0,0,0,0,0,0,0,0", "message":""})");
}

TEST_F(PresetSettings, writtenOutputsAreMirroredInTheModelAndReported)
{
    // The preset starts from the default outputs, and the frame counts are taken after their
    // report.
    storeWithDefaults(2);
    const int panelBefore = int(panel->frames().size());
    const int otherBefore = int(other->frames().size());

    EXPECT_EQ(ask(R"(<cmd cmd="set_preset_gpi" no="2" gpi="0,1,2,0,1,2,0,1"/>)"),
        R"({"cmd":"set_preset_gpi_reply", "guid":"A", "no":"2", "result":"ok", )"
        R"("gpi":"0,1,2,0,1,2,0,1", "message":""})");
    // Each page code c is held as 2 - c, so 0, 1, 2 become 2, 1, 0, and commas become slashes. The
    // read below reverses this.
    EXPECT_EQ(storedGpi(2), "2/1/0/2/1/0/2/1");
    EXPECT_EQ(parsed(ask(R"(<cmd cmd="get_preset_gpi" no="2"/>)")).value("gpi"), "0,1,2,0,1,2,0,1");

    // The model's change goes to the page of presets and to the list.
    ASSERT_TRUE(other->waitForFrames(otherBefore + 1));
    ASSERT_TRUE(panel->waitForFrames(panelBefore + 1));
    const QJsonObject changed = parsed(other->frames().last());
    // The model's change is reported as a set_preset_reply for preset 2.
    EXPECT_EQ(changed.value("cmd"), "set_preset_reply");
    EXPECT_EQ(changed.value("result"), "ok");
    EXPECT_EQ(changed.value("no"), "2");
    EXPECT_EQ(panel->frames().last(), other->frames().last());
}

// A refused request: its name and the command's attributes.
struct refusedRow
{
    const char *title;
    // Shared by the GPI and player cases; noAttributes uses "".
    const char *attributes;
};

void PrintTo(const refusedRow &row, std::ostream *out)
{
    *out << row.title;
}

// Names each instance by its row title.
std::string rowTitle(const testing::TestParamInfo<refusedRow> &info)
{
    return info.param.title;
}

class RefusedGpi : public PresetSettings, public testing::WithParamInterface<refusedRow>
{
};

TEST_P(RefusedGpi, answersNgAndWritesNothing)
{
    storeWithDefaults(2);
    const int otherBefore = int(other->frames().size());
    // Preset 2 has the outputs "2/2/2/2/2/2/2/2" before the request.
    const QString request
        = QStringLiteral(R"(<cmd cmd="set_preset_gpi" %1/>)").arg(GetParam().attributes);
    QDomDocument document;
    // Parsed so the echoed gpi can be compared with what the page sent, "" when absent.
    ASSERT_TRUE(document.setContent(request));
    const QJsonObject reply = parsed(ask(request));
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("message"), setError);
    EXPECT_EQ(reply.value("gpi").toString(), document.documentElement().attribute("gpi"));
    // A refusal leaves the model's outputs untouched.
    EXPECT_EQ(storedGpi(2), "2/2/2/2/2/2/2/2");
    EXPECT_TRUE(quietBehindMarker(*other));
    EXPECT_EQ(int(other->frames().size()), otherBefore);
}

// Accepted input needs exactly eight comma-separated codes from 0 to 2, none empty and no trailing
// comma, for a stored preset. Slot 3 was never stored.
INSTANTIATE_TEST_SUITE_P(Rows, RefusedGpi,
    testing::Values(refusedRow{"codeThree", R"(no="2" gpi="0,1,2,3,1,2,0,1")"},
        refusedRow{"sevenCodes", R"(no="2" gpi="0,1,2,0,1,2,0")"},
        refusedRow{"nineCodes", R"(no="2" gpi="0,1,2,0,1,2,0,1,1")"},
        refusedRow{"letters", R"(no="2" gpi="a,b,c,d,e,f,g,h")"},
        refusedRow{"emptyCode", R"(no="2" gpi="0,1,2,0,,2,0,1")"},
        refusedRow{"trailingComma", R"(no="2" gpi="0,1,2,0,1,2,0,1,")"},
        refusedRow{"negativeCode", R"(no="2" gpi="0,1,2,0,-1,2,0,1")"},
        refusedRow{"noCodes", R"(no="2" gpi="")"},
        refusedRow{"numberInLetters", R"(no="two" gpi="")"},
        refusedRow{"emptySlot", R"(no="3" gpi="0,0,0,0,0,0,0,0")"}, refusedRow{"noAttributes", ""}),
    rowTitle);

// While online the device may refuse the write the page was told was taken:
// the default outputs go to the GPI page with the device's message.
TEST_F(PresetSettings, aRefusalOfTheDeviceIsPushedToTheGpiPage)
{
    storeWithDefaults(4);
    // Connected after the store, so this page holds only what the device's reports push.
    const auto gpiPage = connectPage("set_preset_gpi");
    // The answer "ok" comes at once, and the write goes on to the communication manager, as the
    // log line below shows.
    modules.com->status = deviceStatus::online;
    EXPECT_EQ(
        parsed(ask(R"(<cmd cmd="set_preset_gpi" no="4" gpi="1,1,1,1,1,1,1,1"/>)")).value("result"),
        "ok");
    EXPECT_TRUE(log().contains("com set cmd_ScnGpiOut"));

    // The four reports go to the same preset in turn. Only the last is expected to push a frame.
    const struct
    {
        quint32 result;
        bool pushed;
    } reports[] = {{1, false}, {0x80000001u, false}, {0, false}, {0x80000000u, true}};
    for (const auto &report : reports) {
        SCOPED_TRACE(report.result);
        hub->notify("cmd_ScnGpiOut",
            {{{"scnNo", 4u}, {"result", report.result}, {"message", "device said no"}}});
        if (report.pushed)
            ASSERT_TRUE(gpiPage->waitForFrames(1));
        else
            EXPECT_TRUE(quietBehindMarker(*gpiPage));
    }
    // The pushed frame shows the default outputs as eight zeros with the report's message. Exactly
    // one frame arrives over the four reports.
    EXPECT_EQ(gpiPage->frames(),
        QStringList{R"({"cmd":"set_preset_gpi_reply", "guid":"A", "no":"4", "result":"ng", )"
                    R"("gpi":"0,0,0,0,0,0,0,0", "message":"device said no"})"});
    EXPECT_TRUE(quietBehindMarker(*list));
    // The fixture's closePages closes only list, panel and other, so this local page is closed
    // here.
    gpiPage->close();
}

// --- Player song ------------------------------------------------------------------

TEST_F(PresetSettings, aSongIsSetReadAndCleared)
{
    ASSERT_TRUE(store(2, "Two"));
    EXPECT_EQ(player(2), "");
    // The player text is a path and two numbers joined by "|", echoed as sent.
    EXPECT_EQ(ask(R"(<cmd cmd="set_preset_player" no="2" player="Music/song.mp3|2|1"/>)"),
        R"({"cmd":"set_preset_player_reply", "guid":"A", "no":"2", )"
        R"("player":"Music/song.mp3|2|1", "result":"ok", "message":""})");
    EXPECT_EQ(player(2), "Music/song.mp3|2|1");
    QVariantMap song{{"scnNo", 2}};
    ASSERT_TRUE(hub->get("cmd_ScnWave", song));
    // The model keeps only the file name, without the "Music/" folder.
    EXPECT_EQ(song.value("mp3_name").toString(), "song.mp3");

    // An empty text clears the song.
    EXPECT_EQ(
        parsed(ask(R"(<cmd cmd="set_preset_player" no="2" player=""/>)")).value("result"), "ok");
    // An empty player text is accepted and reads back as "".
    EXPECT_EQ(player(2), "");
}

class RefusedPlayer : public PresetSettings, public testing::WithParamInterface<refusedRow>
{
};

TEST_P(RefusedPlayer, answersNgAndKeepsTheSong)
{
    ASSERT_TRUE(store(2, "Two"));
    // Each case starts from a known song that a refusal must leave in place.
    ASSERT_EQ(
        parsed(ask(R"(<cmd cmd="set_preset_player" no="2" player="a.mp3|0|0"/>)")).value("result"),
        "ok");
    const QString request
        = QStringLiteral(R"(<cmd cmd="set_preset_player" %1/>)").arg(GetParam().attributes);
    const QJsonObject reply = parsed(ask(request));
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("message"), setError);
    EXPECT_EQ(player(2), "a.mp3|0|0");
}

// The text needs exactly three fields with numbers in the last two. The song test accepts 2 in the
// second field, while 3 is refused. The number must name a stored preset.
INSTANTIATE_TEST_SUITE_P(Rows, RefusedPlayer,
    testing::Values(refusedRow{"twoFields", R"(no="2" player="a|b")"},
        refusedRow{"playOutOfRange", R"(no="2" player="b.mp3|3|0")"},
        refusedRow{"startInLetters", R"(no="2" player="b.mp3|1|x")"},
        refusedRow{"fourFields", R"(no="2" player="b.mp3|1|0|0")"},
        refusedRow{"numberInLetters", R"(no="two" player="b.mp3|1|0")"},
        refusedRow{"emptySlot", R"(no="3" player="b.mp3|1|0")"}, refusedRow{"noAttributes", ""}),
    rowTitle);

// --- Reads of bad numbers ----------------------------------------------------------

TEST_F(PresetSettings, readsOfNoPresetNumberAnswerNg)
{
    // The two replies order their members differently, and "no" is echoed even when it is not a
    // number. The gpi and player values are "" on ng.
    const struct
    {
        const char *request;
        const char *reply;
    } rows[] = {
        {R"(<cmd cmd="get_preset_gpi"/>)",
            R"({"cmd":"get_preset_gpi_reply", "guid":"A", "no":"", "result":"ng", "gpi":"", )"
            R"("message":"Failed to get Preset information."})"},
        {R"(<cmd cmd="get_preset_gpi" no="1x"/>)",
            R"({"cmd":"get_preset_gpi_reply", "guid":"A", "no":"1x", "result":"ng", "gpi":"", )"
            R"("message":"Failed to get Preset information."})"},
        {R"(<cmd cmd="get_preset_player"/>)",
            R"({"cmd":"get_preset_player_reply", "guid":"A", "no":"", "player":"", )"
            R"("result":"ng", "message":"Failed to get Preset information."})"},
        {R"(<cmd cmd="get_preset_player" no="-2"/>)",
            R"({"cmd":"get_preset_player_reply", "guid":"A", "no":"-2", "player":"", )"
            R"("result":"ng", "message":"Failed to get Preset information."})"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.request);
        // The whole reply is compared, so member order and spacing matter.
        EXPECT_EQ(ask(row.request), row.reply);
    }
    // An empty slot has no song and the default outputs.
    EXPECT_EQ(ask(R"(<cmd cmd="get_preset_player" no="9"/>)"),
        R"({"cmd":"get_preset_player_reply", "guid":"A", "no":"9", "player":"", )"
        R"("result":"ok", "message":""})");
}

} // namespace
