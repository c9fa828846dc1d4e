/*
 * End-to-end test of the meter path with a real communication manager and meter service talking to
 * a device simulator on localhost, while the host link only reports success from start().
 * linkFactory builds the marshaller's modules and keeps the communication manager so the test can
 * store the simulator's address, sync online and poll the device status. After status 2 the test
 * registers a meter component and checks three things: the first batch the meter receiver gets,
 * that the page receiver saw ntf_DevStatus, and that the simulator logged an incoming (3, 0)
 * message.
 */
#include "comManager.h"
#include "device/deviceSimulator.h"
#include "hostWrapper.h"
#include "marshaller.h"
#include "singleRequestOperation.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

class quietHostWrapper : public hostWrapper
{
public:
    using hostWrapper::hostWrapper;
    // Returns true and does nothing else, so the hub gets a successful start with no host link
    // behind it.
    bool start() override { return true; }
};

// The real communication manager and meter service; the host link is left out.
class linkFactory : public moduleFactory
{
public:
    // Mutable because createComManager is const; it holds the manager the marshaller asked for,
    // which the factory does not delete.
    mutable comManager *com = nullptr;

    comManager *createComManager(QObject *hub, const Timing &timing) const override
    {
        com = moduleFactory::createComManager(hub, timing);
        // Registers a udpPortOperation for cmd_SyncOnline under key 3, so the sync request is run
        // by that operation.
        com->sequencerFactory().setOperation(3, "cmd_SyncOnline",
            [](comManager *manager) { return std::make_unique<udpPortOperation>(manager); });
        return com;
    }
    hostWrapper *createHostWrapper(const QString &devUID, const QString &devModel, quint32 port,
        const QString &extFileDir, QObject *hub) const override
    {
        return new quietHostWrapper(devUID, devModel, port, extFileDir, hub);
    }
};

class recordingReceiver : public QObject, public IModuleNotify
{
    Q_OBJECT
    Q_INTERFACES(IModuleNotify)
public:
    QStringList names;
    QList<QList<QVariantMap>> batches;
    // Keeps only the names; the maps are dropped.
    void notify(const QString &name, const QList<QVariantMap> &) override { names << name; }
    void notifyMeter(const QString &name, const QList<QVariantMap> &list) override
    {
        // Only ntf_Meter batches are kept, so batches.first() is the first meter batch.
        if (name == QLatin1String("ntf_Meter"))
            batches << list;
    }
};

QVariantMap meterMap(quint32 mem, quint32 cpt, quint16 index, quint16 value, quint16 peak)
{
    return {{"mem", mem}, {"cpt", cpt}, {"meterIndex", index}, {"meterVal", value},
        {"meterPeak", peak}};
}

TEST(HubMeterPath, aRegistrationWhileOnlineSubscribesOnTheDeviceAndBatchesReachTheReceivers)
{
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.listen());
    // Two meters on mem 1, cpt 5: (10, 11) and (12, 13), expected back as meterIndex 0 and 1.
    sim.state().meters.set(1, 5, {{10, 11}, {12, 13}});
    QTemporaryDir temp;
    Timing timing;
    timing.comManagerTickMs = 2;
    timing.sessionTickMs = 500;
    linkFactory factory;
    bool success = true;
    marshaller hub({{"devUID", "A"}, {"devModel", "QAD2470"},
                       {"native", "extFileDir=" + editorDir + ",lang=en"},
                       {"wkFolder", temp.filePath("work")}, {"port", "7"}},
        &success, nullptr, timing, factory);
    ASSERT_TRUE(success);
    recordingReceiver pages;
    recordingReceiver meters;
    ASSERT_TRUE(hub.addModule("type_TCP", &pages));
    ASSERT_TRUE(hub.addModule("type_UDP", &meters));

    ASSERT_TRUE(factory.com->storeConnectionInfo(
        "127.0.0.1", "00:00:00:00:00:01", "127.0.0.1", "00:00:00:00:00:02", sim.port()));
    QVariantMap sync{{"goOnline", true}};
    ASSERT_TRUE(hub.set("cmd_SyncOnline", sync));
    // Waiting for status 2 makes the later registration happen while online.
    ASSERT_TRUE(QTest::qWaitFor([&] { return factory.com->getDevStatus() == 2; }, 10000));

    QVariantMap meter{{"mem", "1"}, {"cpt", "5"}};
    ASSERT_TRUE(hub.add("cmd_MeterInfo", meter));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !meters.batches.isEmpty(); }, 10000));
    EXPECT_EQ(meters.batches.first(),
        (QList<QVariantMap>{meterMap(1, 5, 0, 10, 11), meterMap(1, 5, 1, 12, 13)}));
    EXPECT_TRUE(pages.names.contains("ntf_DevStatus"));

    bool subscribed = false;
    for (const devsim::LogEntry &entry : sim.log().entries())
        subscribed = subscribed || (entry.kind == devsim::LogEntry::MessageIn && entry.is(3, 0));
    EXPECT_TRUE(subscribed);
}

} // namespace

#include "hubMeterPathTest.moc"
