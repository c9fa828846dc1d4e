#include "comManager.h"
#include "device/deviceSimulator.h"
#include "hostWrapper.h"
#include "marshaller.h"
#include "recordingReceiver.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

class quietHostWrapper : public hostWrapper
{
public:
    using hostWrapper::hostWrapper;
    bool start() override { return true; }
};

// The real device model, communication manager and meter service; the host
// link is left out.
class linkFactory : public moduleFactory
{
public:
    mutable comManager *com = nullptr;

    IComManager *createComManager(QObject *hub, const Timing &timing) const override
    {
        com = new comManager(hub, timing);
        return com;
    }
    hostWrapper *createHostWrapper(const QString &devUID, const QString &devModel, quint32 port,
        const QString &extFileDir, QObject *hub) const override
    {
        return new quietHostWrapper(devUID, devModel, port, extFileDir, hub);
    }
};

QVariantMap meterMap(quint32 mem, quint32 cpt, quint16 index, quint16 value, quint16 peak)
{
    return {{"mem", mem}, {"cpt", cpt}, {"meterIndex", index}, {"meterVal", value},
        {"meterPeak", peak}};
}

// The hub with everything real but the host link, and the simulated device.
class HubDevicePath : public ::testing::Test
{
protected:
    devsim::DeviceSimulator sim;
    QTemporaryDir temp;
    linkFactory factory;
    std::unique_ptr<marshaller> hub;
    recordingReceiver pages;
    recordingReceiver meters;

    void SetUp() override { ASSERT_TRUE(sim.listen()); }
    void TearDown() override { hub.reset(); }

    // Builds the hub and takes the device online the way the pages do:
    // connection information, then the synchronisation towards the device.
    void goOnline()
    {
        Timing timing;
        timing.comManagerTickMs = 2;
        timing.sessionTickMs = 500;
        bool success = true;
        hub = std::make_unique<marshaller>(
            QMap<QString, QString>{{"devUID", "A"}, {"devModel", "QAD2470"},
                {"native", "extFileDir=" + editorDir + ",lang=en"},
                {"wkFolder", temp.filePath("work")}, {"port", "7"}},
            &success, nullptr, timing, factory);
        ASSERT_TRUE(success);
        ASSERT_TRUE(hub->addModule("type_TCP", &pages));
        ASSERT_TRUE(hub->addModule("type_UDP", &meters));
        // The device's current preset: what our engine holds for memory 0.
        QVariantMap preset{{"mem", "0"}};
        ASSERT_TRUE(hub->get("cmd_Preset", preset));
        ASSERT_TRUE(sim.state().files.write(
            R"(CURRENT:\0000\CURRENT.PST)", preset.value("PstData").toByteArray()));
        QVariantMap netInfo{{"pcIpAddr", "127.0.0.1"}, {"pcMacAddr", "00:00:00:00:00:01"},
            {"devIpAddr", "127.0.0.1"}, {"devMacAddr", "00:00:00:00:00:02"},
            {"devTcpTxPort", sim.port()}};
        ASSERT_TRUE(hub->set("cmd_NetInfo", netInfo));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return factory.com->getDevStatus() == deviceStatus::offline; }, 10000));
        QVariantMap sync{{"devUID", "A"},
            {"data", QByteArray(R"(<Configuration venueNo="1"><device deviceID="A" unitID="1" )"
                                R"(type="QAD2470" qlixNo="4" label="Stage left"/></Configuration>)")}};
        ASSERT_TRUE(hub->set("cmd_SyncOnline", sync));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return factory.com->getDevStatus() == deviceStatus::online; }, 10000));
    }
};

// The ratio of compressor channel 2 of memory 0 (type 5, 100 to 2000).
const QVariantMap ratio{{"mem", "0"}, {"cpt", 20013}, {"elm", 0}, {"xPos", 1}, {"yPos", 0},
    {"prmNo", 1}, {"index", 0}};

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
    ASSERT_TRUE(sim.state().parameters.setValueText(ratioOnDevice(), 5, "400"));
    goOnline();

    QVariantMap write = ratio;
    write.insert("val", 900);
    write.insert("flags", prmFlags::acknowledged);
    ASSERT_TRUE(hub->set("cmd_Prm", write));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return sim.state().parameters.valueText(ratioOnDevice()) == "900"; }, 10000));

    // The amplifier's own front panel changes it back.
    pages.clear();
    ASSERT_TRUE(sim.changeParameter(ratioOnDevice(), 5, "1200"));
    QVariantMap read = ratio;
    read.insert("flags", 16);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QVariantMap map = read;
            return hub->get("cmd_Prm", map) && map.value("val").toInt() == 1200;
        },
        10000));
    EXPECT_TRUE(pages.names.contains("cmd_Prm"));
}

TEST_F(HubDevicePath, aRegistrationWhileOnlineSubscribesOnTheDeviceAndBatchesReachTheReceivers)
{
    sim.state().meters.set(1, 5, {{10, 11}, {12, 13}});
    goOnline();

    QVariantMap meter{{"mem", "1"}, {"cpt", "5"}};
    ASSERT_TRUE(hub->add("cmd_MeterInfo", meter));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !meters.lists.isEmpty(); }, 10000));
    EXPECT_EQ(meters.lists.first(),
        (QList<QVariantMap>{meterMap(1, 5, 0, 10, 11), meterMap(1, 5, 1, 12, 13)}));
    EXPECT_TRUE(pages.names.contains("ntf_DevStatus"));

    bool subscribed = false;
    for (const devsim::LogEntry &entry : sim.log().entries())
        subscribed = subscribed || (entry.kind == devsim::LogEntry::MessageIn && entry.is(3, 0));
    EXPECT_TRUE(subscribed);
}

} // namespace
