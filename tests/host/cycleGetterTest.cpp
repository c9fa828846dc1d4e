#include "cycleGetter.h"
#include "messageLog.h"

#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int periodMs = 10;
constexpr int waitMs = 5000;

// Records each get as "<command> <chNo> <tick>" and writes the next tick
// number into the map, as a hub that answers into the request would.
class pollHub : public QObject, public IData
{
    Q_OBJECT
    Q_INTERFACES(IData)
public:
    QStringList gets;

    bool get(const QString &cmd, QVariantMap &map) override
    {
        gets << QStringLiteral("%1 %2 %3")
                    .arg(cmd, map.value("chNo").toString(), map.value("tick").toString());
        map.insert("tick", map.value("tick").toInt() + 1);
        return false; // a refused get is tried again on the next tick
    }
    bool add(const QString &, QVariantMap &) override { return false; }
    bool remove(const QString &, QVariantMap &) override { return false; }
    bool set(const QString &, QVariantMap &) override { return false; }
    bool getList(const QString &, QVariantMap &, QList<QVariantMap> &) override { return false; }
    bool setList(const QString &, QVariantMap &, QList<QVariantMap> &) override { return false; }

    bool waitForGets(int count)
    {
        return QTest::qWaitFor([&] { return gets.size() >= count; }, waitMs);
    }
};

cycleRequest voltage(int channel)
{
    return {QStringLiteral("cmd_GeneralGpiInVoltage"), {{"chNo", channel}}};
}

class CycleGetter : public testing::Test
{
protected:
    CycleGetter() { getter.setOnline(true); }

    pollHub hub;
    cycleGetter getter{&hub, periodMs};
};

TEST_F(CycleGetter, registrationsAreCountedPerKeyAndTheLastRemovalStopsPolling)
{
    EXPECT_FALSE(getter.addRequest("", voltage(1)));
    EXPECT_FALSE(getter.isPolling());

    ASSERT_TRUE(getter.addRequest("K", voltage(1)));
    ASSERT_TRUE(getter.addRequest("K", voltage(2))); // keeps the first request
    EXPECT_TRUE(getter.isPolling());
    EXPECT_TRUE(hub.gets.isEmpty()); // nothing is sent at registration

    EXPECT_TRUE(getter.removeRequest("K"));
    EXPECT_TRUE(getter.isPolling());
    hub.gets.clear();
    ASSERT_TRUE(hub.waitForGets(1));
    EXPECT_TRUE(hub.gets.first().startsWith("cmd_GeneralGpiInVoltage 1 "));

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
    ASSERT_TRUE(hub.waitForGets(4));
    EXPECT_EQ(hub.gets.mid(0, 4),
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
    ASSERT_TRUE(hub.waitForGets(1));
    EXPECT_EQ(hub.gets.first(), "cmd_GeneralGpiInVoltage 3 ");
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
    ASSERT_TRUE(hub.waitForGets(cycleGetter::maxKeys));
    EXPECT_EQ(hub.gets.mid(0, cycleGetter::maxKeys).filter(" 99 ").size(), 1);
    EXPECT_EQ(hub.gets.mid(0, cycleGetter::maxKeys).filter(QRegularExpression(" 1 $")).size(), 0);
}

// Offline nothing is read; the keys stay and are read again once online.
TEST_F(CycleGetter, readsOnlyWhileTheDeviceIsOnline)
{
    getter.setOnline(false);
    ASSERT_TRUE(getter.addRequest("K", voltage(1)));
    EXPECT_FALSE(getter.isPolling());
    getter.setOnline(true);
    EXPECT_TRUE(getter.isPolling());
    ASSERT_TRUE(hub.waitForGets(1));
    getter.setOnline(false);
    EXPECT_FALSE(getter.isPolling());
    const int sent = int(hub.gets.size());
    getter.cycle(); // a tick already due when the device left
    EXPECT_EQ(hub.gets.size(), sent);
    getter.setOnline(true);
    ASSERT_TRUE(hub.waitForGets(sent + 1));
    EXPECT_EQ(hub.gets.at(sent), QStringLiteral("cmd_GeneralGpiInVoltage 1 %1").arg(sent));
}

// Takes each read and reports it before the get returns, as a refusal
// further down may be reported.
class answeringHub : public pollHub
{
public:
    cycleGetter *getter = nullptr;

    bool get(const QString &cmd, QVariantMap &map) override
    {
        pollHub::get(cmd, map);
        getter->answered("K");
        return true;
    }
};

TEST(CycleGetterReports, aReportFromInsideTheGetEndsTheReadInFlight)
{
    answeringHub hub;
    cycleGetter getter{&hub, periodMs};
    hub.getter = &getter;
    getter.setOnline(true);
    ASSERT_TRUE(getter.addRequest("K", voltage(1)));
    ASSERT_TRUE(hub.waitForGets(3));
}

} // namespace

#include "cycleGetterTest.moc"
