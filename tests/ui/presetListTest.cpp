// The preset list from pages over 127.0.0.1.

#include "frameAtCap.h"
#include "presetPagesFixture.h"

namespace {

// Adds nothing to the fixture. It names the suite and is the base that SetPreset parameterises.
class PresetList : public presetPagesFixture
{
};

TEST_F(PresetList, withoutPresetsTheListIsEmptyAndAlsoGoesToThePresetPanel)
{
    // With nothing stored, the reply has an empty array and both settings at "0". That same text
    // is expected as the panel page's only frame.
    const QString expected = QStringLiteral(
        R"({"cmd":"enum_presets_reply", "guid":"A", "result":"ok", "message":"", "presets":[], )"
        R"("poweron":{"no":"0","val":"0"}, "emergency":{"no":"0","val":"0"}})");
    EXPECT_EQ(enumPresets(), expected);
    // The panel page's copy arrives on its own connection, so the test waits for it before reading
    // the frames. ASSERT stops the test if the copy never comes.
    ASSERT_TRUE(panel->waitForFrames(1));
    EXPECT_EQ(panel->frames(), QStringList{expected});
    // The unsolicited-report page must hear nothing from a plain list request.
    EXPECT_TRUE(quietBehindMarker(*other));
}

// A store leaves the scheduler off.
TEST_F(PresetList, storedPresetsAreListedWithTheirMembersInKeyOrder)
{
    // Storing 3 before 1 makes the expected order, One then Three, prove that the list follows the
    // preset number and not the order of the stores.
    ASSERT_TRUE(store(3, "Three"));
    ASSERT_TRUE(store(1, "One"));
    const QJsonObject reply = parsed(enumPresets());
    EXPECT_EQ(reply.value("result"), "ok");
    // Re-serialising through QJsonDocument sorts the keys, so this compares content only. The
    // check below covers the order as sent.
    const QString presets
        = QJsonDocument(reply.value("presets").toArray()).toJson(QJsonDocument::Compact);
    EXPECT_EQ(presets,
        R"([{"iphone":"","label":"One","no":"1","option":"0","pnl":"","scheduler":"0",)"
        R"("status":"0"},{"iphone":"","label":"Three","no":"3","option":"0","pnl":"",)"
        R"("scheduler":"0","status":"0"}])");
    // The members' order as sent, not as a JSON parser keeps it.
    EXPECT_TRUE(list->frames().last().contains(
        R"({"iphone":"","label":"One","no":"1","option":"0","pnl":"","scheduler":"0","status":"0"})"));
}

TEST_F(PresetList, powerOnAndEmergencySettingsAsThePagesShowThem)
{
    // In these rows the page shows the inverse of the power-on switch, so 1 becomes "0" and 0
    // becomes "1". It shows the emergency number one below the parameter, so 5 becomes "4" and 1
    // becomes "0". A switch of 0 shows "0","0" whatever the number is.
    const struct
    {
        int powerNo, powerSwitch, emergencyNumber, emergencySwitch;
        const char *poweron, *emergency;
    } rows[] = {
        {0, 1, 0, 0, R"({"no":"0","val":"0"})", R"({"no":"0","val":"0"})"},
        {7, 0, 5, 1, R"({"no":"7","val":"1"})", R"({"no":"4","val":"1"})"},
        {254, 1, 1, 0, R"({"no":"254","val":"0"})", R"({"no":"0","val":"0"})"},
    };
    // The rows run one after another on the same parameters. Each row writes all four settings, so
    // no value carries over from the row before.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.poweron);
        ASSERT_TRUE(setting(powerOnNo, row.powerNo));
        ASSERT_TRUE(setting(powerOnVal, row.powerSwitch));
        ASSERT_TRUE(setting(emergencyNo, row.emergencyNumber));
        ASSERT_TRUE(setting(emergencyVal, row.emergencySwitch));
        const QString reply = enumPresets();
        // Only the tail of the reply is compared, including the ", " separator exactly as sent.
        EXPECT_TRUE(reply.endsWith(
            QStringLiteral(R"("poweron":%1, "emergency":%2})").arg(row.poweron, row.emergency)))
            << reply.toStdString();
    }
}

// The descriptor declares just one parameter, "x", so none of the setting ids resolve. The list is
// still sent, with the settings at zero.
TEST_F(PresetList, aDescriptorWithoutTheSettingIdsAnswersNgToTheAskingPageOnly)
{
    // The folder is removed when it goes out of scope, so it must outlive every request that reads
    // the descriptor.
    QTemporaryDir folder;
    ASSERT_TRUE(writeFile(folder.filePath("QAD2470.dui"),
        R"(<UiDescriptor><Prms><Prm id="x" address="0/1/9/0/0/0/0"/></Prms></UiDescriptor>)"));
    open(folder.path());
    // open() can fail through an ASSERT inside the fixture. This stops the test instead of running
    // it on a half-opened view.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(store(2, "Two"));
    ASSERT_TRUE(panel->waitForFrames(2)); // the store's copy and current preset
    // The count is taken after the store's two frames, so any extra copy sent by the refused list
    // shows up as a larger size.
    const int panelBefore = int(panel->frames().size());
    const QJsonObject reply = parsed(enumPresets());
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("message"), getError);
    EXPECT_EQ(reply.value("presets").toArray().size(), 1); // still listed
    EXPECT_EQ(reply.value("poweron").toObject(), QJsonObject({{"no", "0"}, {"val", "0"}}));
    EXPECT_EQ(reply.value("emergency").toObject(), QJsonObject({{"no", "0"}, {"val", "0"}}));
    EXPECT_TRUE(quietBehindMarker(*panel));
    // Checking the size after quietBehindMarker catches a late copy that waitForFrames would not
    // have waited for.
    EXPECT_EQ(int(panel->frames().size()), panelBefore);
}

TEST_F(PresetList, theCurrentPresetOnRequestAndWhenItChanges)
{
    // %1 is the current preset number; before any store it is filled with "".
    const QString reply
        = QStringLiteral(R"({"cmd":"get_cur_preset_reply", "guid":"A", "result":"ok", "no":"%1", )"
                         R"("message":""})");
    // With no preset made current yet, "no" is empty rather than "0".
    EXPECT_EQ(ask(R"(<cmd cmd="get_cur_preset"/>)"), reply.arg(""));

    // A store makes its preset current: the list page hears, after the
    // store's own copy, nobody else.
    ASSERT_TRUE(store(4, "Four"));
    // The panel page gets the store's copy first and then the current-preset report with "4" as
    // its second frame.
    ASSERT_TRUE(panel->waitForFrames(2));
    EXPECT_EQ(panel->frames().last(), reply.arg("4"));
    EXPECT_TRUE(quietBehindMarker(*list));
    EXPECT_TRUE(other->frames().isEmpty());
    // The "no" attribute of get_cur_preset is not used: asking with 9 still answers 4.
    EXPECT_EQ(ask(R"(<cmd cmd="get_cur_preset" no="9"/>)"), reply.arg("4"));
}

// One set_preset case for preset 6, which each run stores first.
struct setRow
{
    const char *title;
    // Spliced into the request as they stand. In quotedLabel the XML parser turns a&amp;quot;b
    // into a&quot;b.
    const char *attributes;
    // Members of the reply; "" when the request is refused with "ng".
    const char *members;
    // quotedLabel expects a"b in the record, while its reply shows a&quot;b.
    const char *label; // as stored
    // The library GUID expected in scnPNL; "" when the slot lies outside pnlLibGuidTable.
    const char *pnl;
    // Expected scnEnableScd. A scheduler text of "2" or "on" is expected to store false and reply
    // "0".
    bool scheduler;
};

// gtest prints the row by its title in failure messages instead of dumping its bytes.
void PrintTo(const setRow &row, std::ostream *out)
{
    *out << row.title;
}

class SetPreset : public PresetList, public testing::WithParamInterface<setRow>
{
};

TEST_P(SetPreset, theRecordIsWrittenAndTheChangeReportedToTheAskerAndTheList)
{
    const setRow &row = GetParam();
    ASSERT_TRUE(store(6, "Six"));
    ASSERT_TRUE(panel->waitForFrames(2)); // the store's copy and current preset
    const int panelBefore = int(panel->frames().size());
    // Snapshot used to prove that a refused request leaves the record as it was.
    const QVariantMap before = stored(6);

    // With noAttributes the request is just cmd="set_preset".
    const QString reply = ask(QStringLiteral(R"(<cmd cmd="set_preset" %1/>)").arg(row.attributes));
    const QJsonObject object = parsed(reply);
    EXPECT_EQ(object.value("cmd"), "set_preset_reply");
    // An empty members text marks a row that must be refused.
    if (QString(row.members).isEmpty()) {
        EXPECT_EQ(object.value("result"), "ng");
        EXPECT_EQ(object.value("message"), setError);
        EXPECT_EQ(stored(6), before);
        EXPECT_TRUE(quietBehindMarker(*panel));
        EXPECT_EQ(int(panel->frames().size()), panelBefore);
        return;
    }
    EXPECT_EQ(reply,
        QStringLiteral(R"({"cmd":"set_preset_reply", "guid":"A", "result":"ok", "message":"", %1})")
            .arg(row.members));
    // The panel page gets a copy identical to the asker's reply, while the other page stays quiet.
    ASSERT_TRUE(panel->waitForFrames(panelBefore + 1));
    EXPECT_EQ(panel->frames().last(), reply);
    EXPECT_TRUE(quietBehindMarker(*other));
    const QVariantMap after = stored(6);
    EXPECT_EQ(after.value("scnLabel").toString(), QString(row.label));
    EXPECT_EQ(after.value("scnPNL").toString(), QString(row.pnl));
    EXPECT_EQ(after.value("scnEnableScd").toBool(), row.scheduler);
}

// Accepted rows carry no, option and label. iphone "31" is echoed, but pnl "40" comes back "". The
// refused rows lack option, use letters, a negative option or "1x", name the unstored slot 7, or
// use 100000. The last argument names each instance by its title, so titles must be unique
// identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, SetPreset,
    testing::Values(
        setRow{"quotedLabel",
            R"(no="6" option="0" pnl="3" iphone="" scheduler="1" label="a&amp;quot;b")",
            R"("iphone":"","label":"a&quot;b","no":"6","option":"0","pnl":"3","scheduler":"1",)"
            R"("status":"0")",
            "a\"b", pnlLibGuidTable[3], true},
        setRow{"slotOutsideTheTable",
            R"(no="6" option="0" pnl="40" iphone="31" scheduler="2" label="L")",
            R"("iphone":"31","label":"L","no":"6","option":"0","pnl":"","scheduler":"0",)"
            R"("status":"0")",
            "L", "", false},
        setRow{"schedulerInLetters",
            R"(no="6" option="2" pnl="" iphone="" scheduler="on" label="")",
            R"("iphone":"","label":"","no":"6","option":"2","pnl":"","scheduler":"0",)"
            R"("status":"0")",
            "", "", false},
        setRow{"optionMissing", R"(no="6" pnl="" iphone="" scheduler="1" label="x")", "", "", "",
            false},
        setRow{"numberInLetters", R"(no="six" option="0" label="x")", "", "", "", false},
        setRow{"optionNegative", R"(no="6" option="-1" label="x")", "", "", "", false},
        setRow{"slotInLetters", R"(no="6" option="0" pnl="a" label="x")", "", "", "", false},
        setRow{
            "phoneSlotInLetters", R"(no="6" option="0" iphone="1x" label="x")", "", "", "", false},
        setRow{"emptySlot", R"(no="7" option="0" label="x")", "", "", "", false},
        setRow{"outOfRange", R"(no="100000" option="0" label="x")", "", "", "", false},
        setRow{"noAttributes", "", "", "", "", false}),
    [](const testing::TestParamInfo<setRow> &info) { return std::string(info.param.title); });

TEST_F(PresetList, aProtectedPresetStaysProtectedWhenTheOptionIsMissing)
{
    ASSERT_TRUE(store(2, "Two"));
    QVariantMap protect = stored(2);
    // Writing scnOption 1 straight through the hub protects preset 2 without going through any
    // page.
    protect.insert("scnOption", 1u);
    ASSERT_TRUE(hub->set("cmd_ScnInfo", protect));
    // Unlike optionMissing on an unprotected preset, this request carries only no and label. The
    // record, option and label included, must stay unchanged.
    const QJsonObject reply = parsed(ask(R"(<cmd cmd="set_preset" no="2" label="x"/>)"));
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(stored(2).value("scnOption").toUInt(), 1u);
    EXPECT_EQ(stored(2).value("scnLabel").toString(), "Two");
}

TEST_F(PresetList, storedTextsComeOutAsValidJson)
{
    ASSERT_TRUE(store(0, "x"));
    QVariantMap record = stored(0);
    // A backslash, tab, newline and quote in the label must come out escaped well enough for
    // QJsonDocument to parse them back.
    record.insert("scnLabel", QStringLiteral("a\\b\tc\nd\"e"));
    record.insert("scnPNL", QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
    // scnSCP holds the library GUID of slot 2, which the list shows as iphone "2".
    record.insert("scnSCP", scpLibGuid(2));
    ASSERT_TRUE(hub->set("cmd_ScnInfo", record));
    const QJsonObject reply = parsed(enumPresets());
    const QJsonObject preset = reply.value("presets").toArray().first().toObject();
    // Only the quote is expected back as &quot;; the other characters return as stored.
    EXPECT_EQ(preset.value("label"), "a\\b\tc\nd&quot;e");
    EXPECT_EQ(preset.value("pnl"), "-1");
    EXPECT_EQ(preset.value("iphone"), "2");
}

// A change nobody asked for goes to the page of presets and to the list.
TEST_F(PresetList, aRecordChangedThroughTheHubIsReportedToPresetAndTheList)
{
    ASSERT_TRUE(store(1, "One"));
    ASSERT_TRUE(panel->waitForFrames(2)); // the store's copy and current preset
    QVariantMap record = stored(1);
    record.insert("scnLabel", "Renamed");
    ASSERT_TRUE(hub->set("cmd_ScnInfo", record));
    ASSERT_TRUE(other->waitForFrames(1));
    // Three frames means the store's two plus the copy of this change.
    ASSERT_TRUE(panel->waitForFrames(3));
    const QJsonObject reply = parsed(other->frames().first());
    EXPECT_EQ(reply.value("result"), "ok");
    EXPECT_EQ(reply.value("label"), "Renamed");
    // The list's copy must be byte-for-byte the frame the unsolicited page got.
    EXPECT_EQ(panel->frames().last(), other->frames().first());
    EXPECT_TRUE(quietBehindMarker(*list));
}

// Reports of the device's failure reach the waiting page; others, and
// another handler's command, are quiet.
TEST_F(PresetList, reportsAndOtherHandlersCommands)
{
    // One handler object serves set_preset, so its notify and exec are driven directly here.
    ntvcmd *handler = view->commandHandler("set_preset");
    ASSERT_NE(handler, nullptr);
    // notify is expected to return true even for reports that produce no frame.
    EXPECT_TRUE(handler->notify("ntf_ScnClear", {{"scnNo", 1}}));
    // Passed unsigned here, while the ntf_OnlineEdit result below is passed as a signed int.
    EXPECT_TRUE(handler->notify("cmd_ScnInfo", {{"scnNo", 1}, {"result", 0x80000001u}}));
    EXPECT_TRUE(handler->notify("ntf_ScnInfo", {{"scnNo", 1}, {"result", 1}}));
    EXPECT_TRUE(handler->notify("ntf_CurScene", {{"scnNo", 1}})); // no "type"
    EXPECT_TRUE(quietBehindMarker(*other));
    EXPECT_TRUE(panel->frames().isEmpty());

    EXPECT_TRUE(handler->notify("ntf_OnlineEdit",
        {{"scnNo", 1}, {"result", int(0x80000000u)}, {"message", "device said no"}}));
    ASSERT_TRUE(other->waitForFrames(1));
    const QJsonObject failed = parsed(other->frames().first());
    EXPECT_EQ(failed.value("result"), "ng");
    EXPECT_EQ(failed.value("message"), "device said no");
    EXPECT_TRUE(quietBehindMarker(*panel));

    // A command of another handler run for "list" returns true but sends that page nothing.
    EXPECT_TRUE(handler->exec("get_gpi", QDomDocument(), "list"));
    EXPECT_TRUE(quietBehindMarker(*list));
}

// A frame at the size cap full of "io" elements is read like any other.
TEST_F(PresetList, aFrameAtTheCapIsAnsweredLikeAnyOther)
{
    // frameAtCap fills the frame with copies of the io element up to the cap. The size is asserted
    // below.
    const QString big
        = frameAtCap("enum_presets", R"(<io guid="G" model="../RV3P" filters="1,0"/>)");
    ASSERT_EQ(big.toUtf8().size(), 1024 * 1024);
    EXPECT_EQ(parsed(ask(big)).value("result"), "ok");
    // The connection must survive a frame of exactly 1024 * 1024 UTF-8 bytes.
    EXPECT_FALSE(list->isClosed());
}

// A new preset's flag texts: one field per panel and per GPI output of the
// sample device; nothing written without the device's descriptor.
TEST_F(PresetList, defaultFlagsFollowTheDeviceDescriptor)
{
    // qobject_cast gives nullptr if the set_preset handler is not an ntvcmd_preset, which the
    // ASSERT catches.
    auto *handler = qobject_cast<ntvcmd_preset *>(view->commandHandler("set_preset"));
    ASSERT_NE(handler, nullptr);
    QVariantMap record{{"scnNo", 1}};
    ASSERT_TRUE(handler->setDefaultFlags(record));
    // scnNo is kept as given and exactly four keys are added.
    EXPECT_EQ(record,
        QVariantMap(
            {{"scnNo", 1}, {"scnGPI", "2/2/2/2/2/2/2/2"}, {"scnPNLPartial", "1/1/1/1/1/1/1/1"},
                {"scnSCPPartial", "1/1/1/1/1/1/1/1"}, {"scnMP3Partial", "1"}}));

    QTemporaryDir empty;
    // The empty folder has no QAD2470 descriptor to read.
    ntvcmd_preset orphan("A", "QAD2470", empty.path(), nullptr, nullptr, hub.get(), nullptr);
    QVariantMap untouched{{"scnNo", 1}};
    // Without a descriptor the call fails and leaves the record exactly as it was.
    EXPECT_FALSE(orphan.setDefaultFlags(untouched));
    EXPECT_EQ(untouched, QVariantMap({{"scnNo", 1}}));
    EXPECT_EQ(orphan.defaultGpiOuts(), "");
}

} // namespace
