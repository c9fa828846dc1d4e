// The host link's input-voltage polling through the real device link to the
// simulated device, which keeps its replies to itself: each input has at
// most one read in flight, however many ticks pass.

#include "cycleGetter.h"
#include "device/deviceSimulator.h"
#include "translator.h"
#include "workerTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int waitMs = 10000;
constexpr int pollingMs = 2;
constexpr quint16 generalCategory = 0xF1;
constexpr quint16 generalCommand = 0;
const QString gpiRead = QStringLiteral("cmd_GeneralGpiInVoltage");
// A read the device link refuses at once: its gets count the ticks.
const QString tickMarker = QStringLiteral("cmd_NoSuchRead");

// The getter's parent and the device link's: every get, with whether the
// link took it, and every report of a read, in one list on the main thread,
// so that their order shows. A report ends its input's read in flight, as
// the host link's does.
class pollingRelay : public QObject, public IData, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IData IModuleNotify)
public:
    translator *link = nullptr;
    cycleGetter *getter = nullptr;
    QStringList events;

    bool get(const QString &cmd, QVariantMap &map) override
    {
        const bool taken = link && link->get(cmd, map);
        const QString what = cmd == tickMarker ? QStringLiteral("marker") : channel(map);
        events << QStringLiteral("get %1 %2").arg(what, taken ? "taken" : "refused");
        return taken;
    }
    bool add(const QString &, QVariantMap &) override { return false; }
    bool remove(const QString &, QVariantMap &) override { return false; }
    bool set(const QString &, QVariantMap &) override { return false; }
    bool getList(const QString &, QVariantMap &, QList<QVariantMap> &) override { return false; }
    bool setList(const QString &, QVariantMap &, QList<QVariantMap> &) override { return false; }

    // From the TCP worker's thread.
    void notify(const QString &name, const QList<QVariantMap> &list) override
    {
        if (name != gpiRead)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, list] {
                for (const QVariantMap &report : list) {
                    events << "report " + channel(report);
                    getter->answered(key(channel(report)));
                }
            },
            Qt::QueuedConnection);
    }
    void notifyMeter(const QString &, const QList<QVariantMap> &) override { }

    static QString key(const QString &channel) { return gpiRead + '/' + channel; }
    int count(const QString &event) const { return int(events.count(event)); }

private:
    static QString channel(const QVariantMap &map) { return map.value("chNo").toString(); }
};

class GpiPolling : public ::testing::Test
{
protected:
    devsim::DeviceSimulator device;
    pollingRelay relay;
    std::unique_ptr<translator> link;
    std::unique_ptr<cycleGetter> getter;

    void SetUp() override
    {
        ASSERT_TRUE(device.listen());
        // No reply watch runs out during a test: a withheld read stays in
        // flight until the link drops.
        link = std::make_unique<translator>(&relay, WorkerTest::fastTiming(60 * 60 * 1000));
        getter = std::make_unique<cycleGetter>(&relay, pollingMs);
        relay.link = link.get();
        relay.getter = getter.get();
        QVariantMap open = WorkerTest::openSocketMap(device.port());
        ASSERT_TRUE(link->set("cmd_OpenSocket", open));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return link->connectionState() == linkState::up; }, waitMs));
        devsim::Fault withheld;
        withheld.kind = devsim::Fault::Withhold;
        device.faults().set(generalCategory, generalCommand, withheld);
    }
    void TearDown() override
    {
        getter.reset();
        link.reset();
    }

    int readsReceived()
    {
        int reads = 0;
        for (const devsim::LogEntry &entry : device.log().entries()) {
            if (entry.kind == devsim::LogEntry::MessageIn
                && entry.is(generalCategory, generalCommand))
                ++reads;
        }
        return reads;
    }
    bool waitForEvent(const QString &event, int count = 1)
    {
        return QTest::qWaitFor([&] { return relay.count(event) >= count; }, waitMs);
    }
};

TEST_F(GpiPolling, aWithheldReadIsNotRepeatedUntilItsReportCame)
{
    for (const QString channel : {"1", "2"})
        ASSERT_TRUE(
            getter->addRequest(pollingRelay::key(channel), {gpiRead, {{"chNo", channel.toInt()}}}));
    ASSERT_TRUE(getter->addRequest(tickMarker, {tickMarker, {}}));
    getter->setOnline(true);

    // The first input's read reaches the device and stays unanswered, the
    // second's waits behind it in the device link; ticks go on meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readsReceived() == 1; }, waitMs));
    ASSERT_TRUE(waitForEvent("get marker refused", relay.count("get marker refused") + 5));
    EXPECT_EQ(relay.count("get 1 taken"), 1);
    EXPECT_EQ(relay.count("get 2 taken"), 1);
    EXPECT_EQ(readsReceived(), 1);

    // The dropped link fails both reads; each input is read again after its
    // report only (refused now, the link being down).
    device.dropLinks();
    for (const QString channel : {"1", "2"}) {
        SCOPED_TRACE(channel.toStdString());
        ASSERT_TRUE(waitForEvent("get " + channel + " refused"));
        const int taken = int(relay.events.indexOf("get " + channel + " taken"));
        const int report = int(relay.events.indexOf("report " + channel));
        const int again = int(relay.events.indexOf("get " + channel + " refused"));
        EXPECT_LT(taken, report);
        EXPECT_LT(report, again);
        EXPECT_EQ(relay.count("get " + channel + " taken"), 1);
        EXPECT_EQ(relay.count("report " + channel), 1);
    }
}

} // namespace

#include "gpiPollingTest.moc"
