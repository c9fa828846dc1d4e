/*
 * Tests moduleRegistry, which holds receivers per module type. It delivers notifyTcp calls to
 * type_TCP receivers and notifyUdp calls to type_UDP receivers, the latter being recorded in meter
 * form. A parameterised table scripts receivers that, in the middle of a delivery, notify again,
 * add, remove or clear, and records the exact call order each type must produce. A last test
 * checks that a removal from another thread waits for a delivery that is already running.
 */
#include "moduleRegistry.h"
#include "recordingReceiver.h"

#include <QObject>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <ostream>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Only the exact types "type_TCP" and "type_UDP" are accepted. A null module or a QObject that is
// not a receiver is refused, and removal under an unknown type or of a non-receiver fails too.
TEST(ModuleRegistry, refusesWrongTypeNullAndModulesWithoutTheInterface)
{
    moduleRegistry registry;
    recordingReceiver receiver;
    QObject plain;
    EXPECT_FALSE(registry.addModule(QStringLiteral("type_tcp"), &receiver));
    EXPECT_FALSE(registry.addModule(QStringLiteral("TCP"), &receiver));
    EXPECT_FALSE(registry.addModule(QStringLiteral("type_TCP"), nullptr));
    EXPECT_FALSE(registry.addModule(QStringLiteral("type_UDP"), &plain));
    EXPECT_FALSE(registry.removeModule(QStringLiteral("type_TCP"), &plain));
    EXPECT_FALSE(registry.removeModule(QStringLiteral("other"), &receiver));

    registry.notifyTcp(QStringLiteral("ntf_A"), {});
    registry.notifyUdp(QStringLiteral("ntf_Meter"), {});
    EXPECT_TRUE(receiver.names.isEmpty());
}

TEST(ModuleRegistry, eachTypeReachesItsOwnReceiversOncePerRegistration)
{
    moduleRegistry registry;
    recordingReceiver first, second;
    ASSERT_TRUE(registry.addModule(QStringLiteral("type_TCP"), &first));
    // Adding the same receiver twice keeps two entries, so it gets each TCP notification twice.
    ASSERT_TRUE(registry.addModule(QStringLiteral("type_TCP"), &first));
    ASSERT_TRUE(registry.addModule(QStringLiteral("type_UDP"), &second));

    registry.notifyTcp(QStringLiteral("ntf_A"), {});
    registry.notifyUdp(QStringLiteral("ntf_Meter"), {});
    EXPECT_EQ(first.names, QStringList({"ntf_A", "ntf_A"}));
    EXPECT_EQ(second.names, QStringList({"meter ntf_Meter"}));

    // One removal takes one entry; removing an absent module still succeeds.
    EXPECT_TRUE(registry.removeModule(QStringLiteral("type_TCP"), &first));
    // second was registered only under type_UDP, yet removing it from type_TCP still returns true.
    EXPECT_TRUE(registry.removeModule(QStringLiteral("type_TCP"), &second));
    first.clear();
    registry.notifyTcp(QStringLiteral("ntf_B"), {});
    EXPECT_EQ(first.names, QStringList({"ntf_B"}));

    // clear drops every registration of both types.
    registry.clear();
    first.clear();
    second.clear();
    registry.notifyTcp(QStringLiteral("ntf_C"), {});
    registry.notifyUdp(QStringLiteral("ntf_Meter"), {});
    EXPECT_TRUE(first.names.isEmpty());
    EXPECT_TRUE(second.names.isEmpty());
}

// Receivers call back into the hub on the delivering thread. Each row names
// receivers by letter; an action runs the first time its receiver gets the
// named notification, in the middle of that delivery.
struct Action
{
    // Letter of the receiver whose delivery triggers the action.
    char who;
    // Notification name that fires the action; only its first arrival at that receiver counts.
    const char *on;
    const char *what; // "notify <name>", "add <letter>", "remove <letter>", "clear"
};

struct ReentryRow
{
    const char *name;
    const char *registered; // in order; a letter twice is registered twice
    std::vector<Action> actions;
    // Notifications sent from the top level, one after another.
    QStringList sent;
    QString delivered; // "<letter>:<notification>" in call order
};

void PrintTo(const ReentryRow &row, std::ostream *out)
{
    *out << row.name;
}

// Logs each delivery as "letter:name" into a shared list, then runs at most one pending action
// bound to that name.
class scriptedReceiver : public recordingReceiver
{
public:
    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        recordingReceiver::notify(name, list);
        called(name);
    }
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override
    {
        recordingReceiver::notifyMeter(name, list);
        called(name);
    }

    QChar letter;
    // Must point at the shared log before any delivery reaches this receiver.
    QStringList *calls = nullptr;
    std::vector<std::pair<QString, std::function<void()>>> pending;

private:
    // The action is copied and erased before it runs, so a nested delivery of the same name finds
    // it gone and the action fires only once. The loop returns right away because erase
    // invalidated the iterator.
    void called(const QString &name)
    {
        calls->append(QStringLiteral("%1:%2").arg(letter, name));
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->first == name) {
                const std::function<void()> action = it->second;
                pending.erase(it);
                action();
                return;
            }
        }
    }
};

class ReentrantDelivery : public testing::TestWithParam<std::tuple<ReentryRow, const char *>>
{
};

TEST_P(ReentrantDelivery, followsChangesMadeByReceiversInsideTheDelivery)
{
    const ReentryRow &row = std::get<0>(GetParam());
    const QString type = QLatin1String(std::get<1>(GetParam()));
    const bool meters = type == QLatin1String("type_UDP");

    moduleRegistry registry;
    QStringList calls;
    // std::map keeps each receiver at a fixed address, which the registry holds, and later lookups
    // with operator[] find the same object.
    std::map<QChar, scriptedReceiver> receivers;
    for (const char letter : {'A', 'B', 'C'}) {
        receivers[QChar(letter)].letter = QChar(letter);
        receivers[QChar(letter)].calls = &calls;
    }
    const auto notify = [&](const QString &name) {
        if (meters)
            registry.notifyUdp(name, {});
        else
            registry.notifyTcp(name, {});
    };
    for (const Action &action : row.actions) {
        const QStringList words = QString::fromLatin1(action.what).split(QLatin1Char(' '));
        std::function<void()> run;
        if (words[0] == QLatin1String("notify")) {
            // The word is captured by value because the words list ends with this iteration.
            run = [&, name = words[1]] { notify(name); };
        } else if (words[0] == QLatin1String("add")) {
            run = [&, other = words[1][0]] {
                EXPECT_TRUE(registry.addModule(type, &receivers[other]));
            };
        } else if (words[0] == QLatin1String("remove")) {
            run = [&, other = words[1][0]] {
                EXPECT_TRUE(registry.removeModule(type, &receivers[other]));
            };
        } else {
            run = [&] { registry.clear(); };
        }
        receivers[QChar(action.who)].pending.emplace_back(QLatin1String(action.on), run);
    }
    // registered is a letter string walked to its NUL, one addModule per letter, so "AAB"
    // registers A twice.
    for (const char *letter = row.registered; *letter; ++letter)
        ASSERT_TRUE(registry.addModule(type, &receivers[QChar(*letter)]));

    for (const QString &name : row.sent)
        notify(name);
    EXPECT_EQ(calls.join(QLatin1Char(' ')), row.delivered);
}

// Each row runs once per type. In receiverRemovesOneAlreadyCalled, C removes A after A got ntf_1,
// so ntf_2 reaches only B and C. In clearInsideADeliveryStopsIt, B and C never get ntf_1.
INSTANTIATE_TEST_SUITE_P(Rows, ReentrantDelivery,
    testing::Combine(
        testing::Values(ReentryRow{"nestedNotifyReachesEveryReceiverBeforeTheOuterGoesOn", "AB",
                            {{'A', "ntf_Outer", "notify ntf_Inner"}}, {"ntf_Outer"},
                            "A:ntf_Outer A:ntf_Inner B:ntf_Inner B:ntf_Outer"},
            ReentryRow{"receiverRemovesItself", "AB", {{'A', "ntf_1", "remove A"}},
                {"ntf_1", "ntf_2"}, "A:ntf_1 B:ntf_1 B:ntf_2"},
            ReentryRow{"receiverRemovesOneNotYetCalled", "ABC", {{'A', "ntf_1", "remove C"}},
                {"ntf_1", "ntf_2"}, "A:ntf_1 B:ntf_1 A:ntf_2 B:ntf_2"},
            ReentryRow{"receiverRemovesOneAlreadyCalled", "ABC", {{'C', "ntf_1", "remove A"}},
                {"ntf_1", "ntf_2"}, "A:ntf_1 B:ntf_1 C:ntf_1 B:ntf_2 C:ntf_2"},
            ReentryRow{"removalInsideANestedDeliveryHoldsForTheOuterOne", "ABC",
                {{'A', "ntf_Outer", "notify ntf_Inner"}, {'B', "ntf_Inner", "remove C"}},
                {"ntf_Outer"}, "A:ntf_Outer A:ntf_Inner B:ntf_Inner B:ntf_Outer"},
            ReentryRow{"receiverAddedDuringADeliveryGetsTheNextOne", "AB",
                {{'A', "ntf_1", "add C"}}, {"ntf_1", "ntf_2"},
                "A:ntf_1 B:ntf_1 A:ntf_2 B:ntf_2 C:ntf_2"},
            ReentryRow{"removingOneOfTwoRegistrationsKeepsTheOther", "AAB",
                {{'A', "ntf_1", "remove A"}}, {"ntf_1", "ntf_2"},
                "A:ntf_1 A:ntf_1 B:ntf_1 A:ntf_2 B:ntf_2"},
            ReentryRow{"clearInsideADeliveryStopsIt", "ABC", {{'A', "ntf_1", "clear"}},
                {"ntf_1", "ntf_2"}, "A:ntf_1"}),
        testing::Values("type_TCP", "type_UDP")),
    [](const testing::TestParamInfo<std::tuple<ReentryRow, const char *>> &info) {
        // Skips the 5-character "type_" prefix, so test names end in _TCP or _UDP.
        return std::string(std::get<0>(info.param).name) + "_"
            + std::string(std::get<1>(info.param) + 5);
    });

// A removal from another thread while a delivery runs must not return before
// the delivery has ended, or the caller could destroy a receiver that is
// still about to be called.
TEST(ModuleRegistry, removalFromAnotherThreadWaitsForTheRunningDelivery)
{
    moduleRegistry registry;
    QSemaphore firstEntered;
    QSemaphore removalReturned;
    std::atomic<bool> removed{false};
    std::atomic<bool> calledAfterRemoval{false};

    scriptedReceiver first, second;
    QStringList firstCalls, secondCalls;
    first.letter = QLatin1Char('A');
    second.letter = QLatin1Char('B');
    first.calls = &firstCalls;
    second.calls = &secondCalls;
    // first signals that the delivery is under way, then holds it open for up to 200 ms while
    // waiting for the removal to return.
    first.pending.emplace_back(QStringLiteral("ntf_1"), [&] {
        firstEntered.release();
        // No event marks a removal that waits; a removal that does not wait
        // returns well within this time and is caught below.
        removalReturned.tryAcquire(1, 200);
    });
    // Flags a call to second that arrives after removeModule has returned.
    second.pending.emplace_back(QStringLiteral("ntf_1"), [&] {
        if (removed)
            calledAfterRemoval = true;
    });
    ASSERT_TRUE(registry.addModule(QStringLiteral("type_TCP"), &first));
    ASSERT_TRUE(registry.addModule(QStringLiteral("type_TCP"), &second));

    std::thread delivering([&] { registry.notifyTcp(QStringLiteral("ntf_1"), {}); });
    firstEntered.acquire();
    // Runs while first is still inside the delivery. The running delivery still reaches second, as
    // secondCalls shows, before the removal may return.
    EXPECT_TRUE(registry.removeModule(QStringLiteral("type_TCP"), &second));
    removed = true;
    removalReturned.release();
    delivering.join();

    EXPECT_FALSE(calledAfterRemoval);
    EXPECT_EQ(secondCalls, QStringList({"B:ntf_1"}));
    // Later deliveries no longer reach second.
    registry.notifyTcp(QStringLiteral("ntf_2"), {});
    EXPECT_EQ(secondCalls, QStringList({"B:ntf_1"}));
}

} // namespace
