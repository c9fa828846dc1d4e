#include "device/notifications.h"
#include "syncFixture.h"

namespace {

using namespace e2e;

QVariantMap meterMap(quint32 mem, quint32 cpt, quint16 index, quint16 value, quint16 peak)
{
    return {{"mem", mem}, {"cpt", cpt}, {"meterIndex", index}, {"meterVal", value},
        {"meterPeak", peak}};
}

class HubDevicePath : public HubFixture
{
protected:
    void goOnline()
    {
        Timing timing;
        timing.comManagerTickMs = 2;
        timing.sessionTickMs = scaledMs(500);
        HubFixture::goOnline(timing);
    }
};

// The ratio of compressor channel 2 of memory 0 (type 5, 10 to 200).
const QVariantMap ratio{
    {"mem", "0"}, {"cpt", 20013}, {"elm", 0}, {"xPos", 1}, {"yPos", 0}, {"prmNo", 1}, {"index", 0}};

devsim::ParamAddress ratioOnDevice()
{
    devsim::ParamAddress address;
    address.mem = 0;
    address.cpt = 20013;
    address.xPos = 1;
    address.prmNo = 1;
    return address;
}

TEST_F(HubDevicePath, anOnlineWriteReachesTheDeviceAndADeviceChangeReachesTheModel)
{
    ASSERT_TRUE(sim.state().parameters.setValueText(ratioOnDevice(), 5, "40"));
    goOnline();

    QVariantMap write = ratio;
    write.insert("val", 90);
    write.insert("flags", prmFlags::acknowledged);
    ASSERT_TRUE(hub->set("cmd_Prm", write));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.state().parameters.valueText(ratioOnDevice()) == "90"; }, waitMs));

    // The amplifier's own front panel changes it back.
    pages.clear();
    ASSERT_TRUE(sim.changeParameter(ratioOnDevice(), 5, "120"));
    QVariantMap read = ratio;
    read.insert("flags", 16);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QVariantMap map = read;
            return hub->get("cmd_Prm", map) && map.value("val").toInt() == 120;
        },
        waitMs));
    EXPECT_TRUE(pages.names.contains("cmd_Prm"));
}

TEST_F(HubDevicePath, aRegistrationWhileOnlineSubscribesOnTheDeviceAndBatchesReachTheReceivers)
{
    sim.state().meters.set(1, 5, {{10, 11}, {12, 13}});
    goOnline();

    QVariantMap meter{{"mem", "1"}, {"cpt", "5"}};
    ASSERT_TRUE(hub->add("cmd_MeterInfo", meter));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !meters.lists.isEmpty(); }, waitMs));
    EXPECT_EQ(meters.lists.first(),
        (QList<QVariantMap>{meterMap(1, 5, 0, 10, 11), meterMap(1, 5, 1, 12, 13)}));
    EXPECT_TRUE(pages.names.contains("ntf_DevStatus"));

    bool subscribed = false;
    for (const devsim::LogEntry &entry : sim.log().entries())
        subscribed = subscribed || (entry.kind == devsim::LogEntry::MessageIn && entry.is(3, 0));
    EXPECT_TRUE(subscribed);
}

// The device's alerts reach the pages while it is online only. The status may
// drop while the link is still up (as during an operation at status 1); a
// parameter change sent behind the alerts shows that they were handled.
TEST_F(HubDevicePath, theDevicesAlertsReachThePagesWhileOnlineOnly)
{
    goOnline();
    QList<devsim::notifications::AlertRecord> records(3);
    for (int i = 0; i < records.size(); ++i) {
        records[i].logId = quint32(101 + i);
        records[i].code = 0x00EE0000; // no text in the catalogue: the record's own
        records[i].text = "Alert " + QByteArray::number(i + 1);
    }
    devsim::ParamList alerts = devsim::notifications::alerts(records);
    alerts << devsim::Param::u32(7);
    const auto reported = [&] {
        QList<QVariantMap> found;
        for (int i = 0; i < pages.names.size(); ++i) {
            if (pages.names.at(i) == QLatin1String("ntf_Alert"))
                found += pages.lists.at(i);
        }
        return found;
    };

    ASSERT_TRUE(sim.sendNotification(0xE0, 17, alerts));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reported().size() >= 3; }, waitMs));
    const QList<QVariantMap> online = reported();
    ASSERT_EQ(online.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(online[i].value("alertUniqueId").toUInt(), quint32(101 + i));
        EXPECT_EQ(online[i].value("alertMsg").toString(), QString("Alert %1").arg(i + 1));
    }

    factory.com->setOnline(false);
    pages.clear();
    ASSERT_TRUE(sim.sendNotification(0xE0, 17, alerts));
    ASSERT_TRUE(sim.changeParameter(ratioOnDevice(), 5, "150"));
    QVariantMap read = ratio;
    read.insert("flags", prmFlags::readBack);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QVariantMap map = read;
            return hub->get("cmd_Prm", map) && map.value("val").toInt() == 150;
        },
        waitMs));
    EXPECT_TRUE(reported().isEmpty());
}

// Offline the device link is down: a restart and a daylight-saving rule are
// refused there, each reported as failed once, and the amplifier hears
// neither.
TEST_F(HubDevicePath, offlineARestartAndARuleAreEachReportedFailedOnce)
{
    buildHub(shortTiming());
    ASSERT_FALSE(HasFatalFailure());
    setNetInfo();
    ASSERT_FALSE(HasFatalFailure());
    QVariantMap restart;
    QVariantMap rule{{"dst_enable", true}};
    QVariantMap marker{{"marker", 1}};
    ASSERT_TRUE(hub->set("cmd_Reboot", restart));
    ASSERT_TRUE(hub->set("cmd_DstInfo", rule));
    // Queued behind both: once it is reported, nothing more of them can follow.
    ASSERT_TRUE(hub->set("cmd_DstInfo", marker));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return lastReportMap("cmd_DstInfo").contains("marker"); }, waitMs));
    const Report failed{signedCode(resultCode::failed), 0, QString()};
    EXPECT_EQ(reports("cmd_Reboot"), QList<Report>{failed});
    EXPECT_EQ(reports("cmd_DstInfo"), (QList<Report>{failed, failed}));
    for (const devsim::LogEntry &entry : sim.log().entries()) {
        EXPECT_FALSE(
            entry.kind == devsim::LogEntry::MessageIn && (entry.is(0xF1, 0) || entry.is(0xF0, 4)));
    }
}

} // namespace
