// The wall-panel pages against the real process: the editor simulator starts
// it, the page client opens "area" and "wizard" on the port the editor's way
// answers.

#include "pagesOnlineFixture.h"

#include <QJsonArray>

// A panel configured from "area" shows on "wizard" too; a library added to
// slot 3 is answered on the model's report, and a panel's dimmer and a mute
// switch written to it come back.
TEST_F(PagesOnline, wallPanelsAreConfiguredAndALibraryIsWrittenAndReadBack)
{
    startProcess(41547);
    openPage("area");
    pageclient::pageConnection wizard;
    openPage(wizard, "wizard");
    ASSERT_FALSE(HasFatalFailure());

    const int wizardBefore = int(wizard.frames().size());
    const QJsonObject config = answer(
        page, R"(<cmd cmd="set_pnl_config"><pnl id="0" model="PNL-2S1V" label="Entrance"/></cmd>)");
    EXPECT_EQ(config.value("result").toString(), "ok") << stderrText();
    const QJsonArray panels = config.value("pnls").toArray();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.at(0).toObject().value("model").toString(), "PNL-2S1V");
    ASSERT_TRUE(wizard.waitForFrames(wizardBefore + 1, kAnswerWithin));
    EXPECT_EQ(parsed(wizard.frames().value(wizardBefore)), config);

    const QJsonObject added
        = answer(page, R"(<cmd cmd="add_pnl_lib" no="3" guid="x" label="Evening"/>)");
    EXPECT_EQ(added.value("cmd").toString(), "add_pnl_lib_reply");
    EXPECT_EQ(added.value("no").toString(), "3");
    EXPECT_EQ(added.value("guid").toString(), processId);
    EXPECT_EQ(added.value("result").toString(), "ok");

    const QJsonObject set = answer(page,
        QStringLiteral(R"(<cmd cmd="set_pnl_lib" no="3" id="0" guid="%1" led="4" inactive="1" )"
                       R"(inactive_led="1" inactive_time="90sec" lock="1">)"
                       R"(<s target="%1" model="QAD2470" type="Output Ch ON" prm="0" prm2="" )"
                       R"(selector="0"/></cmd>)")
            .arg(processId));
    EXPECT_EQ(set.value("result").toString(), "ok") << stderrText();

    const QJsonObject got = answer(
        page, QStringLiteral(R"(<cmd cmd="get_pnl_lib" no="3" id="0" guid="%1"/>)").arg(processId));
    EXPECT_EQ(got.value("result").toString(), "ok") << stderrText();
    EXPECT_EQ(got.value("led").toString(), "4");
    EXPECT_EQ(got.value("inactive_time").toString(), "90sec");
    EXPECT_EQ(got.value("lock").toString(), "1");
    const QJsonObject mute = got.value("s").toArray().at(0).toObject();
    EXPECT_EQ(mute.value("type").toString(), "Output Ch ON");
    EXPECT_EQ(mute.value("prm").toString(), "0");
    EXPECT_EQ(mute.value("target").toString(), processId);
    EXPECT_TRUE(quietBehindMarker(page));
}
