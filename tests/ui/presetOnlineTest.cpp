// Preset GPI outputs and recall filters from pages over 127.0.0.1 while the
// device is online: the real hub, model and communication manager talk to
// the simulated device, which refuses what each case needs. The scene
// memories are those of a table whose edits the project can take over, so
// that the changes reach the device.

#include "../comm/onlineHubFixture.h"
#include "../comm/sceneRecords.h"
#include "englishTranslation.h"
#include "pageConnection.h"
#include "pageMarker.h"
#include "sequencers/comseq_scene.h"
#include "viewServer.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

using devsim::Fault;

// The device's request that writes a scene's information, GPI outputs and
// panel flags.
constexpr quint16 sceneCategory = 0;
constexpr quint16 sceneCommand = 10;

const QString flags = QStringLiteral("0,0,0,0,0,0,0,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");

QJsonObject parsed(const QString &json)
{
    QJsonParseError error;
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    return object;
}

class PresetOnline : public onlineHubTest
{
protected:
    englishTranslation messages{":/Message"};
    std::unique_ptr<viewServer> view;
    pageclient::pageConnection page;
    pageclient::pageConnection gpiPage;

    void SetUp() override
    {
        ASSERT_TRUE(messages.loaded());
        onlineHubTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        goOnline();
        ASSERT_FALSE(HasFatalFailure());
        manager().sequencerFactory().setOperation(requestKind::set, "ntf_OnlineEdit",
            [](comManager *m) { return std::make_unique<comseq_sceneEdit>(m, testMemories()); });
        view = std::make_unique<viewServer>("A", "QAD2470", QAD_EDITOR_DIR, hub.get());
        ASSERT_TRUE(page.connectTo(view->serverPort()));
        ASSERT_TRUE(page.open(pageclient::pageOpening::random("/ws/list")));
        ASSERT_TRUE(gpiPage.connectTo(view->serverPort()));
        ASSERT_TRUE(gpiPage.open(pageclient::pageOpening::random("/ws/set_preset_gpi")));
        storeOffline(4);
    }
    void TearDown() override
    {
        page.close();
        gpiPage.close();
        view.reset();
        onlineHubTest::TearDown();
    }

    // The model's own store, as if made before the device came online.
    void storeOffline(int number)
    {
        ASSERT_TRUE(manager().setOnline(false));
        QVariantMap store{{"scnNo", number}, {"scnLabel", "Four"}, {"scnOption", 0},
            {"scnEnableScd", false}, {"scnPNLPartial", "1/1/1/1/1/1/1/1"},
            {"scnSCPPartial", "1/1/1/1/1/1/1/1"}, {"scnMP3Partial", "1"},
            {"scnGPI", "2/2/2/2/2/2/2/2"}};
        ASSERT_TRUE(hub->set("cmd_ScnStore", store));
        ASSERT_TRUE(manager().setOnline(true));
    }
    void refuseSceneWrites()
    {
        Fault refusal;
        refusal.kind = Fault::NegativeResult;
        refusal.code = 0x80000001;
        sim.faults().set(sceneCategory, sceneCommand, refusal);
    }
    // Sends the command and returns every frame of the page once it has had
    // `count` and then nothing more for a while.
    QStringList exchange(const QString &command, int count = 1)
    {
        const int before = int(page.frames().size());
        EXPECT_TRUE(page.sendFrame(command));
        EXPECT_TRUE(page.waitForFrames(before + count));
        EXPECT_TRUE(quietBehindMarker(page));
        return page.frames().mid(before);
    }
    QString translated(const char *key) { return QCoreApplication::translate("QObject", key); }
};

TEST_F(PresetOnline, aGpiWriteTheDeviceRefusesIsPushedToTheGpiPage)
{
    refuseSceneWrites();
    const int first = int(sim.log().entries().size());
    EXPECT_EQ(exchange(R"(<cmd cmd="set_preset_gpi" no="4" gpi="1,1,1,1,0,0,0,0"/>)"),
        QStringList{R"({"cmd":"set_preset_gpi_reply", "guid":"A", "no":"4", "result":"ok", )"
                    R"("gpi":"1,1,1,1,0,0,0,0", "message":""})"});
    ASSERT_TRUE(gpiPage.waitForFrames(1));
    EXPECT_EQ(gpiPage.frames().first(),
        QStringLiteral(R"({"cmd":"set_preset_gpi_reply", "guid":"A", "no":"4", "result":"ng", )"
                       R"("gpi":"0,0,0,0,0,0,0,0", "message":"%1"})")
            .arg(translated("Scene:EditError")));
    EXPECT_TRUE(requestsFrom(first).contains(qMakePair(int(sceneCategory), int(sceneCommand))));
    EXPECT_TRUE(quietBehindMarker(gpiPage));
    EXPECT_TRUE(quietBehindMarker(page));

    // The model keeps what it had.
    QVariantMap record{{"scnNo", 4}};
    ASSERT_TRUE(hub->get("cmd_ScnGpiOut", record));
    EXPECT_EQ(record.value("scnGPI").toString(), "2/2/2/2/2/2/2/2");
}

TEST_F(PresetOnline, aPanelFlagWriteTheDeviceRefusesAnswersTheFilterPageOnce)
{
    // The partial operation behind it gets through: only the panel flags
    // fail.
    manager().sequencerFactory().setOperation(requestKind::set, "cmd_ScnPartial",
        [](comManager *m) { return std::make_unique<modeOperation>(m); });
    refuseSceneWrites();
    const QStringList frames = exchange(
        QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" no="4" filters="%1"/>)")
            .arg(flags));
    ASSERT_EQ(frames.size(), 1);
    const QJsonObject reply = parsed(frames.first());
    EXPECT_EQ(reply.value("cmd"), "set_recall_filter_reply");
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("message").toString(), translated("Scene:PanelPartialError"));
    EXPECT_EQ(reply.value("no"), "4");
    // The model's panel texts were never changed.
    EXPECT_EQ(reply.value("filters").toString(), QString(flags).replace("1", "0"));
    // The partial operation that was queued with it ends without a page.
    EXPECT_EQ(waitReport("cmd_ScnPartial").value("result").toUInt(), 0u);
    EXPECT_TRUE(quietBehindMarker(page));
    EXPECT_EQ(page.frames().size(), 1);
}

// The sample device's scene memories have no internal memory: the partial
// operation fails at once, whatever the panel flags' write does.
TEST_F(PresetOnline, aFailedPartialOperationAnswersWithItsMessage)
{
    const QStringList frames = exchange(
        QStringLiteral(R"(<cmd cmd="set_recall_filter" type="set" no="4" filters="%1"/>)")
            .arg(flags));
    ASSERT_EQ(frames.size(), 1);
    const QVariantMap report = waitReport("cmd_ScnPartial");
    ASSERT_EQ(report.value("result").toUInt(), 0x80000000u);
    const QJsonObject reply = parsed(frames.first());
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("message").toString(), report.value("message").toString());
    EXPECT_FALSE(reply.value("message").toString().isEmpty());
    EXPECT_EQ(reply.value("enable"), "1");
    // The device took the panel flags; that answers nobody.
    EXPECT_EQ(waitReport("cmd_ScnPanelPartial").value("result").toUInt(), 0u);
    EXPECT_TRUE(quietBehindMarker(page));
    EXPECT_EQ(page.frames().size(), 1);
}

} // namespace
