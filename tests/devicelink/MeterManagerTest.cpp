/*
 * Tests of MeterManager driven only through its public calls, with two QSignalSpy members
 * recording every signalSetMeter request and every signalRxMeters batch. The helpers build the
 * maps the manager takes and emits: an address to register, a stored reading, and the expected
 * subscription request, where meterTime 259200000 subscribes and 0 unsubscribes. The tests cover
 * rejected addresses, counted registrations, how the cycle text sets the period, the batching of
 * stored values, the cap on stored meters and storing from another thread. Batches leave through
 * the event loop, so tests wait on the spy for at most 2000 ms.
 */
#include "meters/MeterManager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Takes QVariant so tests can pass both texts and integers; both kinds are accepted as an address.
QVariantMap meterAddress(const QVariant &mem, const QVariant &cpt)
{
    return {{"mem", mem}, {"cpt", cpt}};
}

QVariantMap meterValue(int mem, int cpt, int index, int value)
{
    return {{"mem", mem}, {"cpt", cpt}, {"meterIndex", index}, {"value", value}};
}

// Every expected request carries meterCycle 60, whatever the period is.
QVariantMap subscription(quint32 mem, quint32 cpt, quint32 meterTime)
{
    return {{"mem", mem}, {"cpt", cpt}, {"meterTime", meterTime}, {"meterCycle", quint32(60)}};
}

// Keeps emission order, so comparing the lists also checks the order of the requests.
QList<QVariantMap> setMeterRequests(const QSignalSpy &spy)
{
    QList<QVariantMap> requests;
    for (const QList<QVariant> &arguments : spy)
        requests << arguments.at(0).toMap();
    return requests;
}

class MeterManagerTest : public testing::Test
{
protected:
    MeterManager meters;
    // Both spies connect when the fixture is built, so nothing the manager emits during a test is
    // missed.
    QSignalSpy setMeter{&meters, &MeterManager::signalSetMeter};
    QSignalSpy rxMeters{&meters, &MeterManager::signalRxMeters};
};

TEST_F(MeterManagerTest, registrationsNeedMemAndCptTexts)
{
    // An empty map, an empty mem, an empty cpt and a missing cpt; each one is refused by both
    // register and unregister.
    const QVariantMap bad[] = {{}, meterAddress("", "5"), meterAddress("1", ""), {{"mem", "1"}}};
    for (const QVariantMap &map : bad) {
        EXPECT_FALSE(meters.registerMeter(map));
        EXPECT_FALSE(meters.unregisterMeter(map));
    }
    // Unregistering an address that was never registered is refused as well, and starting with
    // nothing registered sends no request.
    EXPECT_FALSE(meters.unregisterMeter(meterAddress("1", "5")));
    EXPECT_TRUE(meters.start());
    EXPECT_TRUE(setMeter.isEmpty());
}

TEST_F(MeterManagerTest, registeringWhileStoppedSubscribesAtStartAndUnsubscribesAtStop)
{
    EXPECT_TRUE(meters.registerMeter(meterAddress("1", "5")));
    EXPECT_TRUE(meters.registerMeter(meterAddress(2, 7)));
    EXPECT_TRUE(setMeter.isEmpty());
    EXPECT_FALSE(meters.isRunning());

    meters.start();
    EXPECT_TRUE(meters.isRunning());
    // At start, one subscription goes out per registration, in registration order.
    EXPECT_EQ(setMeterRequests(setMeter),
        QList<QVariantMap>({subscription(1, 5, 259200000), subscription(2, 7, 259200000)}));

    setMeter.clear();
    meters.stop();
    EXPECT_FALSE(meters.isRunning());
    EXPECT_EQ(setMeterRequests(setMeter),
        QList<QVariantMap>({subscription(1, 5, 0), subscription(2, 7, 0)}));
}

TEST_F(MeterManagerTest, lastUnregistrationUnsubscribesOnceWhileRunning)
{
    meters.start();
    meters.registerMeter(meterAddress("1", "5"));
    meters.registerMeter(meterAddress("1", "5"));
    EXPECT_EQ(setMeter.size(), 2); // every registration subscribes while running

    setMeter.clear();
    // Registrations are counted: the first unregister only lowers the count, the second sends one
    // unsubscribe, and the third is refused.
    EXPECT_TRUE(meters.unregisterMeter(meterAddress("1", "5")));
    EXPECT_TRUE(setMeter.isEmpty());
    EXPECT_TRUE(meters.unregisterMeter(meterAddress("1", "5")));
    EXPECT_EQ(setMeterRequests(setMeter), QList<QVariantMap>({subscription(1, 5, 0)}));
    EXPECT_FALSE(meters.unregisterMeter(meterAddress("1", "5")));

    setMeter.clear();
    meters.slotResetMeter(); // the 24-hour renewal has nothing left to renew
    EXPECT_TRUE(setMeter.isEmpty());
}

TEST_F(MeterManagerTest, cycleTextSetsThePeriodNeverBelowTheMinimum)
{
    struct Row
    {
        QVariant cycle;
        bool accepted;
        int period;
    };
    // "10" is below the minimum, so the period becomes 30; "abc" and "0" are accepted but also
    // give 30; an integer 250 is taken as it is; an empty text is refused and the previous 250
    // stays.
    const Row rows[] = {{"10", true, 30}, {"100", true, 100}, {"abc", true, 30}, {"0", true, 30},
        {250, true, 250}, {"", false, 250}};
    QVariantMap absent;
    // A missing key is refused, and the period keeps its default of 30.
    EXPECT_FALSE(meters.setCycle(absent));
    EXPECT_EQ(meters.period(), 30);
    for (const Row &row : rows) {
        EXPECT_EQ(meters.setCycle({{"meterCycle", row.cycle}}), row.accepted)
            << row.cycle.toString().toStdString();
        EXPECT_EQ(meters.period(), row.period) << row.cycle.toString().toStdString();
    }
}

TEST_F(MeterManagerTest, aChangedCycleStartsTheBatchingEvenWhenStopped)
{
    meters.setCycle({{"meterCycle", "30"}});
    EXPECT_FALSE(meters.isRunning()); // same as the current period: nothing restarts
    // A changed period starts the manager although start was never called, so the next
    // registration subscribes at once.
    meters.setCycle({{"meterCycle", "40"}});
    EXPECT_TRUE(meters.isRunning());
    meters.registerMeter(meterAddress("3", "4"));
    EXPECT_EQ(setMeterRequests(setMeter), QList<QVariantMap>({subscription(3, 4, 259200000)}));
}

TEST_F(MeterManagerTest, batchesKeepTheLatestValueInKeyTextOrder)
{
    meters.start();
    // The second store replaces the value for index 2. The batch is sorted by key text, so index
    // 10 comes before index 2, giving 200 and then 101.
    meters.storeMeters({meterValue(1, 5, 2, 100), meterValue(1, 5, 10, 200)});
    meters.storeMeters({meterValue(1, 5, 2, 101)});
    ASSERT_TRUE(rxMeters.wait(2000));
    ASSERT_EQ(rxMeters.size(), 1);
    EXPECT_EQ(rxMeters.at(0).at(0).value<QList<QVariantMap>>(),
        QList<QVariantMap>({meterValue(1, 5, 10, 200), meterValue(1, 5, 2, 101)}));

    // Without values nothing is armed, so no batch can leave; the next batch
    // is the one of the value stored behind, with that value alone.
    EXPECT_FALSE(meters.isBatching());
    meters.storeMeters({meterValue(1, 5, 3, 102)});
    ASSERT_TRUE(rxMeters.wait(2000));
    ASSERT_EQ(rxMeters.size(), 2);
    EXPECT_EQ(rxMeters.at(1).at(0).value<QList<QVariantMap>>(),
        QList<QVariantMap>({meterValue(1, 5, 3, 102)}));
}

// The readings of one batch arrive in several stores and only the first asks
// for the batch; a batch that never took its values must not keep later
// stores from asking again.
TEST_F(MeterManagerTest, aBatchCancelledByStopIsAskedForAgainAfterStart)
{
    // Two stores, but only the first arms a batch; stop must disarm it, or the store after start
    // would not arm again.
    meters.start();
    meters.storeMeters({meterValue(1, 5, 0, 1)});
    meters.storeMeters({meterValue(1, 5, 1, 1)});
    EXPECT_TRUE(meters.isBatching());
    meters.stop();
    EXPECT_FALSE(meters.isBatching());
    meters.start();
    meters.storeMeters({meterValue(1, 5, 0, 2)});
    EXPECT_TRUE(meters.isBatching());
    ASSERT_TRUE(rxMeters.wait(2000));
    EXPECT_EQ(rxMeters.last().at(0).value<QList<QVariantMap>>(),
        QList<QVariantMap>({meterValue(1, 5, 0, 2)}));
}

TEST_F(MeterManagerTest, valuesStoredWhileStoppedLeaveWithTheFirstBatchOnceRunning)
{
    // A value stored while stopped arms nothing but is kept: once the changed cycle has started
    // the manager, it leaves in the same batch as the next value.
    meters.storeMeters({meterValue(1, 5, 0, 1)});
    EXPECT_FALSE(meters.isBatching());
    meters.setCycle({{"meterCycle", "40"}});
    meters.storeMeters({meterValue(1, 5, 1, 2)});
    EXPECT_TRUE(meters.isBatching());
    ASSERT_TRUE(rxMeters.wait(2000));
    EXPECT_EQ(rxMeters.last().at(0).value<QList<QVariantMap>>(),
        QList<QVariantMap>({meterValue(1, 5, 0, 1), meterValue(1, 5, 1, 2)}));
}

TEST_F(MeterManagerTest, startAndStopDropStoredValues)
{
    // One value stored before start and one while running; start and stop drop both, so takeMeters
    // returns true with an empty list.
    meters.storeMeters({meterValue(1, 5, 0, 1)});
    meters.start();
    meters.storeMeters({meterValue(1, 5, 1, 1)});
    meters.stop();
    QList<QVariantMap> left;
    EXPECT_TRUE(meters.takeMeters(left));
    EXPECT_TRUE(left.isEmpty());
}

TEST_F(MeterManagerTest, NewMetersBeyondTheCapAreDroppedWhileKnownOnesKeepUpdating)
{
    QList<QVariantMap> many;
    // Every 1000 indexes cpt goes up by one, so all kMaxStoredMeters + 10 readings have distinct
    // keys.
    for (int i = 0; i < MeterManager::kMaxStoredMeters + 10; ++i)
        many.append(meterValue(1, 1 + i / 1000, i % 1000, i));
    meters.storeMeters(many);
    // Once the cap is reached, an update to a known key is still taken, while the ten newest new
    // keys are dropped.
    meters.storeMeters({meterValue(1, 1, 0, -1)});
    QList<QVariantMap> stored;
    meters.takeMeters(stored);
    ASSERT_EQ(stored.size(), MeterManager::kMaxStoredMeters);
    EXPECT_TRUE(stored.contains(meterValue(1, 1, 0, -1)));
    EXPECT_FALSE(stored.contains(many.last()));
}

TEST_F(MeterManagerTest, valuesStoredFromAnotherThreadAllArrive)
{
    meters.start();
    // 200 stores over 20 indexes from a plain thread. The latest value for each index comes from
    // the last round, i from 180 to 199, so one batch of 20 values, each at least 180, is
    // expected.
    std::thread worker([this] {
        for (int i = 0; i < 200; ++i)
            meters.storeMeters({meterValue(1, 1, i % 20, i)});
    });
    worker.join();
    ASSERT_TRUE(rxMeters.wait(2000));
    const QList<QVariantMap> batch = rxMeters.at(0).at(0).value<QList<QVariantMap>>();
    ASSERT_EQ(batch.size(), 20);
    for (const QVariantMap &value : batch)
        EXPECT_GE(value.value("value").toInt(), 180);
}

} // namespace
