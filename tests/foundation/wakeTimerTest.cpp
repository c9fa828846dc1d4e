// The immediate form of the wake timer: work that arrives gets one pass at
// once in the owner's thread, however many wakes bring it and from whichever
// thread; nothing runs without a wake, and a pass never runs inside another.
#include "wakeTimer.h"

#include "queuedCallCounter.h"
#include "threadMarker.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace {

constexpr int kWaitMs = 10000;

struct ImmediateWake : ::testing::Test
{
    wakeTimer timer{wakeTimer::form::immediate, 0};
    int passes = 0;

    void SetUp() override
    {
        QObject::connect(&timer, &wakeTimer::timeout, [this] { ++passes; });
    }
    bool waitPasses(int n)
    {
        return QTest::qWaitFor([&] { return passes >= n; }, kWaitMs);
    }
};

TEST_F(ImmediateWake, ManyWakesFromAnotherThreadGiveOnePassAndCrossOnce)
{
    ASSERT_TRUE(passedMarker(&timer));
    EXPECT_EQ(passes, 0); // nothing runs without a wake
    EXPECT_FALSE(timer.isActive());

    queuedCallCounter crossings([&](QObject *object) { return object == &timer; });
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            timer.wake();
    });
    worker.join();
    EXPECT_TRUE(timer.isActive());
    ASSERT_TRUE(waitPasses(1));
    EXPECT_EQ(crossings.count, 1);
    EXPECT_FALSE(timer.isActive());
    ASSERT_TRUE(passedMarker(&timer));
    EXPECT_EQ(passes, 1);
}

TEST_F(ImmediateWake, AWakeDuringAPassGivesOneMorePassAfterItNeverInsideIt)
{
    int depth = 0;
    int deepest = 0;
    QObject::connect(&timer, &wakeTimer::timeout, [&] {
        ++depth;
        deepest = qMax(deepest, depth);
        if (passes == 1) {
            // Work arriving while the owner is busy, and the owner turning
            // its event loop before it is done.
            timer.wake();
            timer.wake();
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
        --depth;
    });
    timer.wake();
    ASSERT_TRUE(waitPasses(2));
    ASSERT_TRUE(passedMarker(&timer));
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(deepest, 1);
    EXPECT_FALSE(timer.isActive());
}

// With a spacing, a pass right after the previous one waits for the rest of
// it: armed, not run, until the spacing has passed or a sleep cancels it.
TEST(SpacedWake, TheFirstPassLeavesAtOnceTheNextOnlyAfterTheSpacing)
{
    wakeTimer timer(wakeTimer::form::immediate, 60 * 60 * 1000);
    int passes = 0;
    QObject::connect(&timer, &wakeTimer::timeout, [&] { ++passes; });
    timer.wake();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passes == 1; }, kWaitMs));

    timer.wake();
    ASSERT_TRUE(passedMarker(&timer));
    EXPECT_EQ(passes, 1);
    EXPECT_TRUE(timer.isActive());
    timer.sleep();
    EXPECT_FALSE(timer.isActive());
    ASSERT_TRUE(passedMarker(&timer));
    EXPECT_EQ(passes, 1);
}

} // namespace
