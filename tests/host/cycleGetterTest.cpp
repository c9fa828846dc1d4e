#include "cycleGetter.h"
#include "messageLog.h"
#include "recordingData.h"

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int periodMs = 10;

cycleRequest voltage(int channel)
{
    return {QStringLiteral("cmd_GeneralGpiInVoltage"), {{"chNo", channel}}};
}

// The hub answers into the request as the real one would, writing the next
// tick number, and refuses it, so the getter tries again on the next tick.
class CycleGetter : public testing::Test
{
protected:
    CycleGetter()
    {
        getter.setOnline(true);
        hub.setAnswer([](const QString &, const QString &, QVariantMap &map, QList<QVariantMap> &) {
            map.insert("tick", map.value("tick").toInt() + 1);
            return false;
        });
    }

    recordingData hub;
    cycleGetter getter{&hub, periodMs};

    // Each get as "<command> <chNo> <tick>", the tick as it was sent.
    QStringList gets() const
    {
        QStringList lines;
        for (const recordingData::request &get : hub.requests())
            lines << QStringLiteral("%1 %2 %3")
                         .arg(get.cmd, get.map.value("chNo").toString(),
                             get.map.value("tick").toString());
        return lines;
    }
};

TEST_F(CycleGetter, registrationsAreCountedPerKeyAndTheLastRemovalStopsPolling)
{
    EXPECT_FALSE(getter.addRequest("", voltage(1)));
    EXPECT_FALSE(getter.isPolling());

    ASSERT_TRUE(getter.addRequest("K", voltage(1)));
    ASSERT_TRUE(getter.addRequest("K", voltage(2))); // keeps the first request
    EXPECT_TRUE(getter.isPolling());
    EXPECT_TRUE(gets().isEmpty()); // nothing is sent at registration

    EXPECT_TRUE(getter.removeRequest("K"));
    EXPECT_TRUE(getter.isPolling());
    hub.clear();
    ASSERT_TRUE(hub.waitForRequests(1));
    EXPECT_TRUE(gets().first().startsWith("cmd_GeneralGpiInVoltage 1 "));

    EXPECT_TRUE(getter.removeRequest("K"));
    EXPECT_FALSE(getter.isPolling());
    EXPECT_FALSE(getter.removeRequest("K"));
    EXPECT_FALSE(getter.removeRequest("never"));
    EXPECT_FALSE(getter.removeRequest(""));
}

TEST_F(CycleGetter, eachTickSendsEveryKeyInKeyOrderWithWhatTheHubWroteLastTime)
{
    ASSERT_TRUE(getter.addRequest("cmd/2", voltage(2)));
    ASSERT_TRUE(getter.addRequest("cmd/1", voltage(1)));
    ASSERT_TRUE(hub.waitForRequests(4));
    EXPECT_EQ(gets().mid(0, 4),
        QStringList({"cmd_GeneralGpiInVoltage 1 ", "cmd_GeneralGpiInVoltage 2 ",
            "cmd_GeneralGpiInVoltage 1 1", "cmd_GeneralGpiInVoltage 2 1"}));
}

TEST_F(CycleGetter, addingAfterTheLastRemovalStartsPollingAgain)
{
    ASSERT_TRUE(getter.addRequest("K", voltage(1)));
    ASSERT_TRUE(getter.removeRequest("K"));
    ASSERT_FALSE(getter.isPolling());
    ASSERT_TRUE(getter.addRequest("L", voltage(3)));
    EXPECT_TRUE(getter.isPolling());
    ASSERT_TRUE(hub.waitForRequests(1));
    EXPECT_EQ(gets().first(), "cmd_GeneralGpiInVoltage 3 ");
}

// The editor names the keys; past the cap a new key is refused, while the
// keys held still count registrations and a freed place takes a new key.
TEST_F(CycleGetter, holdsAtMostTheCapOfDistinctKeys)
{
    for (int i = 0; i < cycleGetter::maxKeys; ++i)
        ASSERT_TRUE(getter.addRequest(QString::number(i), voltage(i))) << i;
    messageLog log;
    EXPECT_FALSE(getter.addRequest("new", voltage(99)));
    EXPECT_EQ(log.lines(), QStringList{"cycleGetter::addRequest() too many keys"});
    EXPECT_TRUE(getter.addRequest("0", voltage(0)));
    ASSERT_TRUE(getter.removeRequest("1"));
    EXPECT_TRUE(getter.addRequest("new", voltage(99)));
    ASSERT_TRUE(hub.waitForRequests(cycleGetter::maxKeys));
    EXPECT_EQ(gets().mid(0, cycleGetter::maxKeys).filter(" 99 ").size(), 1);
    EXPECT_EQ(gets().mid(0, cycleGetter::maxKeys).filter(QRegularExpression(" 1 $")).size(), 0);
}

// Offline nothing is read; the keys stay and are read again once online.
TEST_F(CycleGetter, readsOnlyWhileTheDeviceIsOnline)
{
    getter.setOnline(false);
    ASSERT_TRUE(getter.addRequest("K", voltage(1)));
    EXPECT_FALSE(getter.isPolling());
    getter.setOnline(true);
    EXPECT_TRUE(getter.isPolling());
    ASSERT_TRUE(hub.waitForRequests(1));
    getter.setOnline(false);
    EXPECT_FALSE(getter.isPolling());
    const int sent = int(hub.requests().size());
    getter.cycle(); // a tick already due when the device left
    EXPECT_EQ(hub.requests().size(), sent);
    getter.setOnline(true);
    ASSERT_TRUE(hub.waitForRequests(sent + 1));
    EXPECT_EQ(gets().at(sent), QStringLiteral("cmd_GeneralGpiInVoltage 1 %1").arg(sent));
}

// Each read is taken and reported before the get returns, as a refusal
// further down may be reported.
TEST(CycleGetterReports, aReportFromInsideTheGetEndsTheReadInFlight)
{
    recordingData hub;
    cycleGetter getter{&hub, periodMs};
    hub.setAnswer([&getter](const QString &, const QString &, QVariantMap &, QList<QVariantMap> &) {
        getter.answered("K");
        return true;
    });
    getter.setOnline(true);
    ASSERT_TRUE(getter.addRequest("K", voltage(1)));
    ASSERT_TRUE(hub.waitForRequests(3));
}

} // namespace

