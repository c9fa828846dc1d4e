// The communication manager's queue timer sleeps while no queue holds
// anything and no operation runs, and wakes with the work that arrives.
#include "comManager.h"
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

TEST_F(ComManagerTick, RunsWhileARequestWaitsOrAnOperationRuns)
{
    ASSERT_TRUE(passedMarker(manager.get()));
    EXPECT_FALSE(manager->isTicking());

    // A request straight to the device link.
    QVariantMap get{{"k", 1}};
    EXPECT_TRUE(manager->get("cmd_Direct", get));
    EXPECT_TRUE(manager->isTicking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.requests("cmd_Direct").size() == 1; }, kWait));
    EXPECT_TRUE(waitAsleep());

    // A long operation keeps it awake until its reply comes.
    link.hold("cmd_DevMode");
    QVariantMap request{{"pageId", 4}};
    EXPECT_TRUE(manager->set("ntf_OnlineStore", request));
    ASSERT_TRUE(QTest::qWaitFor([&] { return link.requests("cmd_DevMode").size() == 1; }, kWait))
        << link.namesFrom().join(",").toStdString();
    QTest::qWait(100);
    EXPECT_TRUE(manager->isTicking());
    link.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.reports("ntf_OnlineStore").size() == 1; }, kWait));
    EXPECT_TRUE(waitAsleep());
}

TEST_F(ComManagerTick, AMessageOfTheDeviceLinkThreadWakesIt)
{
    std::thread worker([&] { manager->notify("cmd_Prm", {{{"id", 3}}}); });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.reports("cmd_Prm").size() == 1; }, kWait));
    EXPECT_TRUE(waitAsleep());
}

} // namespace
