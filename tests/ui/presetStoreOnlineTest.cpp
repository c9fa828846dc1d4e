// Storing and recalling presets from pages while the device is online: the
// view server on the real hub, communication manager and device link, the
// simulated device on 127.0.0.1.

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


QJsonObject parsed(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

class PresetStoreOnline : public onlineHubTest
{
protected:
    englishTranslation messages{":/Message"};
    std::unique_ptr<viewServer> view;
    std::unique_ptr<pageclient::pageConnection> list, panel;

    void SetUp() override
    {
        onlineHubTest::SetUp();
        ASSERT_TRUE(messages.loaded());
        view = std::make_unique<viewServer>("A", "QAD2470", QAD_EDITOR_DIR, hub.get());
        list = connectPage("list");
        panel = connectPage("preset_panel");
        goOnline();
        manager().sequencerFactory().setOperation(requestKind::set, "ntf_OnlineStore",
            [](comManager *m) { return std::make_unique<comseq_sceneStore>(m, testMemories()); });
        sim.state().files.write(internalFolder + "HALL.PST", "internal bytes");
        sim.state().matrixSceneItems.insert(5, sceneItem(5, "", "HALL.PST"));
    }
    void TearDown() override
    {
        list->close();
        panel->close();
        view.reset();
        onlineHubTest::TearDown();
    }
    std::unique_ptr<pageclient::pageConnection> connectPage(const QByteArray &key)
    {
        auto page = std::make_unique<pageclient::pageConnection>();
        EXPECT_TRUE(page->connectTo(view->serverPort()));
        EXPECT_TRUE(page->open(pageclient::pageOpening::random("/ws/" + key)));
        return page;
    }
    // The one frame the page gets for the command, however long the device
    // takes; nothing follows it.
    QString ask(const QString &command)
    {
        const int before = int(list->frames().size());
        EXPECT_TRUE(list->sendFrame(command));
        EXPECT_TRUE(list->waitForFrames(before + 1, 10000));
        EXPECT_TRUE(quietBehindMarker(*list));
        EXPECT_EQ(int(list->frames().size()), before + 1);
        return list->frames().value(before);
    }
    int storeRequests()
    {
        int count = 0;
        for (const auto &request : requestsFrom(0))
            count += request == qMakePair(0, 10);
        return count;
    }
};

TEST_F(PresetStoreOnline, aStoreAndARecallReachTheDeviceAndAreAnsweredAfterTheModel)
{
    const QJsonObject stored
        = parsed(ask(R"(<cmd cmd="store_preset" no="5" option="0" scheduler="1" label="Hall"/>)"));
    EXPECT_EQ(stored.value("result"), "ok") << stored.value("message").toString().toStdString();
    EXPECT_EQ(stored.value("no"), "5");
    EXPECT_EQ(storeRequests(), 1);
    // Answered once the model holds the preset and its settings.
    QVariantMap scene{{"scnNo", 5}};
    EXPECT_TRUE(hub->get("cmd_ScnInfo", scene));
    QVariantMap preset{{"mem", "0"}, {"name", "HALL"}};
    ASSERT_TRUE(hub->get("cmd_ScnPreset", preset));
    EXPECT_EQ(preset.value("PstData").toByteArray(), "internal bytes");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return panel->frames().contains(list->frames().first()); }, 10000));

    const QString recalled = ask(R"(<cmd cmd="recall_preset" no="5" dev="1"/>)");
    EXPECT_EQ(recalled,
        R"({"cmd":"recall_preset_reply", "guid":"A", "no":"5", "result":"ok", "message":""})");
    EXPECT_EQ(storeRequests(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->frames().contains(recalled); }, 10000));
}

// The device's refusal reaches the page with the operation's text, once.
TEST_F(PresetStoreOnline, aStoreTheDeviceRefusesAnswersNgWithItsText)
{
    devsim::Fault refusal;
    refusal.kind = devsim::Fault::NegativeResult;
    refusal.code = 0x80000001;
    sim.faults().set(0, 10, refusal);
    const QJsonObject reply
        = parsed(ask(R"(<cmd cmd="store_preset" no="5" option="0" scheduler="1" label="Hall"/>)"));
    EXPECT_EQ(reply.value("result"), "ng");
    EXPECT_EQ(reply.value("message"),
        "Failed to store the Preset due to a communication error. Confirm that the device is "
        "connected properly and store again.");
    QVariantMap scene{{"scnNo", 5}};
    EXPECT_FALSE(hub->get("cmd_ScnInfo", scene));
    EXPECT_TRUE(quietBehindMarker(*panel));
}

// The device keeps its answer to the first store to itself until the reply
// watch runs out, and the store behind it waits meanwhile; it carries both
// out. Each page hears once, of its own preset.
TEST_F(PresetStoreOnline, twoPagesStoringWhileTheFirstReplyIsWithheldEachHearOfTheirOwnPreset)
{
    for (quint16 no : {1, 2}) {
        const QByteArray file = "ROOM" + QByteArray::number(no) + ".PST";
        sim.state().files.write(internalFolder + QString::fromLatin1(file), "internal bytes");
        sim.state().matrixSceneItems.insert(no, sceneItem(no, "", file));
    }
    devsim::Fault withheld;
    withheld.kind = devsim::Fault::Withhold;
    withheld.nth = 1;
    sim.faults().set(0, 10, withheld);
    auto first = connectPage("preset_a");
    auto second = connectPage("preset_b");
    ASSERT_TRUE(first->sendFrame(R"(<cmd cmd="store_preset" no="1" option="0" label="A"/>)"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return storeRequests() == 1; }, 10000));
    ASSERT_TRUE(second->sendFrame(R"(<cmd cmd="store_preset" no="2" option="0" label="B"/>)"));
    ASSERT_TRUE(first->waitForFrames(1, 10000));
    ASSERT_TRUE(second->waitForFrames(1, 10000));
    for (auto *page : {first.get(), second.get(), list.get()})
        EXPECT_TRUE(quietBehindMarker(*page));

    ASSERT_EQ(first->frames().size(), 1);
    const QJsonObject late = parsed(first->frames().first());
    EXPECT_EQ(late.value("no"), "1");
    EXPECT_EQ(late.value("result"), "ng"); // its reply watch ran out
    ASSERT_EQ(second->frames().size(), 1);
    const QJsonObject behind = parsed(second->frames().first());
    EXPECT_EQ(behind.value("no"), "2");
    EXPECT_EQ(behind.value("result"), "ok");
    EXPECT_EQ(storeRequests(), 2);
    first->close();
    second->close();
}

// The device takes the request and drops the link before it echoes it: the
// model never hears of it, and the page is answered once the device is no
// longer online. The same request then, made in the editor alone, is
// answered to its own page.
TEST_F(PresetStoreOnline, aRequestWhoseEchoNeverComesIsAnsweredWhenTheDeviceLeavesOnline)
{
    ASSERT_EQ(parsed(ask(R"(<cmd cmd="store_preset" no="5" option="0" label="Hall"/>)"))
                  .value("result"),
        "ok");
    const struct
    {
        const char *title, *command, *error;
    } rows[] = {
        {"store", R"(<cmd cmd="store_preset" no="5" option="0" label="Hall"/>)",
            "Scene:StoreError"},
        {"recall", R"(<cmd cmd="recall_preset" no="5" dev="1"/>)", "Scene:RecallError"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.title);
        if (manager().getDevStatus() != deviceStatus::online)
            goOnline();
        ASSERT_EQ(manager().getDevStatus(), deviceStatus::online);
        devsim::Fault drop;
        drop.kind = devsim::Fault::DropAfterReply;
        drop.nth = 1;
        sim.faults().set(0, 10, drop);
        const int requests = storeRequests();
        const QJsonObject lost = parsed(ask(row.command));
        EXPECT_EQ(storeRequests(), requests + 1);
        EXPECT_EQ(lost.value("result"), "ng");
        EXPECT_EQ(lost.value("no"), "5");
        EXPECT_EQ(lost.value("message"), QCoreApplication::translate("QObject", row.error));

        sim.faults().clear(0, 10);
        ASSERT_NE(manager().getDevStatus(), deviceStatus::online);
        const QJsonObject again = parsed(ask(row.command));
        EXPECT_EQ(again.value("result"), "ok");
        EXPECT_EQ(again.value("no"), "5");
        EXPECT_EQ(storeRequests(), requests + 1);
    }
}

} // namespace
