// The communication manager serves what arrives in one pass in the main
// thread and runs nothing while idle; its only periodic check is a long
// operation's watchdog.
#include "comManager.h"
#include "queuedCallCounter.h"
#include "scriptedDeviceLink.h"
#include "singleRequestOperation.h"
#include "testHub.h"
#include "threadMarker.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace {

constexpr int kWait = 10000;

struct ComManagerTick : ::testing::Test
{
    testHub hub;
    scriptedDeviceLink link;
    std::unique_ptr<comManager> manager;

    void SetUp() override
    {
        Timing timing;
        timing.comManagerTickMs = 2;
        manager = std::make_unique<comManager>(&hub, timing, &link);
        link.manager = manager.get();
        ASSERT_TRUE(manager->sequencerFactory().setOperation(requestKind::set, "ntf_OnlineStore",
            [](comManager *m) { return std::make_unique<modeOperation>(m); }));
    }
    void TearDown() override { manager.reset(); }

    bool waitAsleep()
    {
        return QTest::qWaitFor([&] { return !manager->isTicking(); }, kWait);
    }
};

// The manager lives in the test's thread: once a wait saw what a pass did,
// that pass is over.
TEST_F(ComManagerTick, ARequestGetsOnePassAndNothingRunsAfterIt)
{
    ASSERT_TRUE(passedMarker(manager.get()));
    EXPECT_FALSE(manager->isTicking());

    QVariantMap get{{"k", 1}};
    EXPECT_TRUE(manager->get("cmd_Direct", get));
    EXPECT_TRUE(manager->isTicking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.requests("cmd_Direct").size() == 1; }, kWait));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.reports("cmd_Direct").size() == 1; }, kWait));
    EXPECT_FALSE(manager->isTicking());
}

// Only a long operation has a deadline to watch: the watchdog runs from its
// start to its end.
TEST_F(ComManagerTick, TheWatchdogRunsOnlyWhileALongOperationRuns)
{
    link.hold("cmd_DevMode");
    QVariantMap request{{"pageId", 4}};
    EXPECT_TRUE(manager->set("ntf_OnlineStore", request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.requests("cmd_DevMode").size() == 1; }, kWait))
        << link.namesFrom().join(",").toStdString();
    EXPECT_TRUE(manager->isTicking());
    link.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.reports("ntf_OnlineStore").size() == 1; }, kWait));
    EXPECT_FALSE(manager->isTicking());
}

// A request and a device message that arrive before the main thread turns
// share one pass, which hands on the message before it starts the request.
TEST_F(ComManagerTick, OnePassHandsOnMessagesBeforeItStartsRequests)
{
    ASSERT_TRUE(passedMarker(manager.get()));
    qsizetype reportsBeforeRequest = -1;
    link.script("cmd_Direct", [&](const QVariantMap &sent) {
        reportsBeforeRequest = hub.reports("cmd_Prm").size();
        return scriptedDeviceLink::echo(sent);
    });
    queuedCallCounter wakes([](QObject *object) { return qobject_cast<wakeTimer *>(object); });
    QVariantMap get{{"k", 1}};
    EXPECT_TRUE(manager->get("cmd_Direct", get));
    manager->notify("cmd_Prm", {{{"id", 3}}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.reports("cmd_Direct").size() == 1; }, kWait));
    EXPECT_EQ(reportsBeforeRequest, 1);
    // One wake for both; the device link's answer, given inside the pass,
    // asked for the one pass after it.
    EXPECT_EQ(wakes.count, 2);
}

// A fader dragged faster than the main thread turns: the writes queued before
// the pass once met the queue's cap, and the one past it, often the last, was
// refused while the editor was told "ok". A waiting write of the same
// parameter takes the later value instead; writes never pass anything else.
TEST_F(ComManagerTick, ABurstOfWritesKeepsTheLastValueOfEachParameterInOrder)
{
    auto write = [&](int cpt, int value) {
        QVariantMap map{{"mem", 0}, {"cpt", cpt}, {"prmNo", 2}, {"flags", 16}, {"value", value}};
        return manager->set("cmd_Prm", map);
    };
    for (int i = 0; i < 4 * comManager::requestQueueCap; ++i) {
        ASSERT_TRUE(write(20012, i)) << i;
        ASSERT_TRUE(write(20013, -i)) << i;
    }
    QVariantMap other;
    ASSERT_TRUE(manager->set("cmd_DstInfo", other));
    ASSERT_TRUE(write(20012, 7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.requests().size() == 4; }, kWait))
        << link.namesFrom().join(",").toStdString();
    const QList<scriptedDeviceLink::Request> sent = link.requests();
    const int last = 4 * comManager::requestQueueCap - 1;
    EXPECT_EQ(sent.at(0).map.value("cpt").toInt(), 20012);
    EXPECT_EQ(sent.at(0).map.value("value").toInt(), last);
    EXPECT_EQ(sent.at(1).map.value("cpt").toInt(), 20013);
    EXPECT_EQ(sent.at(1).map.value("value").toInt(), -last);
    EXPECT_EQ(sent.at(2).name, "cmd_DstInfo");
    EXPECT_EQ(sent.at(3).map.value("value").toInt(), 7);
}

TEST_F(ComManagerTick, AMessageOfTheDeviceLinkThreadWakesIt)
{
    std::thread worker([&] { manager->notify("cmd_Prm", {{{"id", 3}}}); });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.reports("cmd_Prm").size() == 1; }, kWait));
    EXPECT_TRUE(waitAsleep());
}

} // namespace
