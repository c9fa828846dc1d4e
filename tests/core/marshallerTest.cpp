/*
 * Tests the marshaller hub through a fixture whose recordingFactory builds a real MeterManager, a
 * fake communication manager and a fake host link, records the arguments it was given, and can
 * fail any single step. Each test builds a hub from a startup map, a Timing and that factory. It
 * then checks the success flag, `state()` (1 after a full build, 0 after a failed step, 2 after
 * `cmd_DisconnectApp`), the captured log, and the device folder inside a temporary directory.
 * Other tests cover interface casts, teardown order, event-loop shutdown and the path a meter
 * value takes to UDP receivers.
 */
#include "marshaller.h"
#include "device.h"
#include "hostWrapper.h"
#include "messageLog.h"
#include "meters/MeterManager.h"
#include "recordingReceiver.h"
#include "workingFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The exact text the hub logs when a construction step fails; tests look for it to tell a failed
// build from a host link that merely failed to start.
const QString createModuleError = QStringLiteral("marshaller::marshaller() create module error");
// The compile-time editor directory is passed as extFileDir inside native and must come back
// unchanged as the fourth host argument.
const QString editorDir = QStringLiteral(QAD_EDITOR_DIR);

// Takes the meter subscriptions the hub passes on; refuses everything else.
class fakeComManager : public QObject, public IComManager
{
public:
    using QObject::QObject;
    // Starts as none; the meter test switches it to online so MeterManager pushes its
    // subscriptions through `set`.
    deviceStatus status = deviceStatus::none;
    QStringList sets;
    deviceStatus getDevStatus() const override { return status; }
    bool canTakeOverScene(const QString &) override { return true; }
    bool set(const QString &cmd, QVariantMap &map) override
    {
        // Records command, address and meterTime in one string, for example "cmd_MeterInfo 1/5
        // 259200000"; a missing key contributes an empty string.
        sets << cmd + ' ' + map.value("mem").toString() + '/' + map.value("cpt").toString() + ' '
                + map.value("meterTime").toString();
        // Accepting every `set` lets the meter manager treat subscriptions as delivered.
        return true;
    }
    // Every other request is refused, so tests only ever see traffic on the `set` path.
    bool add(const QString &, QVariantMap &) override { return false; }
    bool remove(const QString &, QVariantMap &) override { return false; }
    bool get(const QString &, QVariantMap &) override { return false; }
    bool getList(const QString &, QVariantMap &, QList<QVariantMap> &) override { return false; }
    bool setList(const QString &, QVariantMap &, QList<QVariantMap> &) override { return false; }
};

class fakeHostWrapper : public hostWrapper
{
public:
    fakeHostWrapper(bool starts, const QString &devUID, const QString &devModel, quint32 port,
        const QString &extFileDir, QObject *parent)
        : hostWrapper(devUID, devModel, port, extFileDir, parent)
        , m_starts(starts)
    { }
    // Lets a test make the host link fail to start without failing its creation.
    bool start() override { return m_starts; }

private:
    bool m_starts;
};

// Builds stand-ins, records what the hub asked for, and fails a step on demand.
class recordingFactory : public moduleFactory
{
public:
    // Each flag makes the matching create method return nullptr, which the hub must treat as a
    // failed step.
    bool meterFails = false;
    bool comFails = false;
    bool hostFails = false;
    bool hostStarts = true;

    // Mutable because the create methods are const overrides; these fields hold only the latest
    // call and are never reset, so they point at objects owned by the most recent hub.
    mutable QStringList hostArguments;
    mutable int hostPollingMs = 0;
    mutable fakeComManager *com = nullptr;
    mutable MeterManager *meters = nullptr;
    mutable hostWrapper *host = nullptr;

    IMeterService *createMeterManager(QObject *hub, const Timing &timing) const override
    {
        // Assigning inside the return records nullptr as well when the step is made to fail.
        return meters = meterFails ? nullptr : new MeterManager(hub, timing);
    }
    IComManager *createComManager(QObject *hub, const Timing &) const override
    {
        return com = comFails ? nullptr : new fakeComManager(hub);
    }
    hostWrapper *createHostWrapper(const QString &devUID, const QString &devModel, quint32 port,
        const QString &extFileDir, QObject *hub, const Timing &timing) const override
    {
        // The port is turned back into text so a test can compare it with the startup value; "7"
        // comes back as "7" and an unparsable port as "0".
        hostArguments = QStringList{devUID, devModel, QString::number(port), extFileDir};
        hostPollingMs = timing.pollingMs;
        return host = hostFails
            ? nullptr
            : new fakeHostWrapper(hostStarts, devUID, devModel, port, extFileDir, hub);
    }
};

class Marshaller : public testing::Test
{
protected:
    QTemporaryDir temp;
    recordingFactory factory;
    messageLog log;

    // A baseline that builds every module; native is a comma-separated key=value list, and tests
    // overwrite single keys of a copy.
    QMap<QString, QString> startup() const
    {
        return {{"devUID", "A"}, {"devModel", "QAD2470"},
            {"native", "extFileDir=" + editorDir + ",lang=en"},
            {"wkFolder", temp.filePath("work")}, {"port", "7"}};
    }
    // The hub creates a folder named after devUID under wkFolder; with devUID "A" that is work/A
    // inside the temporary directory.
    QString deviceFolder() const { return temp.filePath("work/A"); }
};

TEST_F(Marshaller, buildsEveryModuleAndAnswersItsInterfaces)
{
    bool success = true;
    Timing timing;
    timing.pollingMs = 250;
    marshaller hub(startup(), &success, nullptr, timing, factory);
    EXPECT_TRUE(success);
    EXPECT_EQ(hub.state(), 1);
    EXPECT_FALSE(log.contains(createModuleError));
    EXPECT_TRUE(QFileInfo(deviceFolder()).isDir());
    EXPECT_EQ(factory.hostArguments, QStringList({"A", "QAD2470", "7", editorDir}));
    EXPECT_EQ(factory.hostPollingMs, 250);
    // `qt_metacast` must resolve each interface both by its class name and by its IID string.
    for (const char *name : {"marshaller", "IData", "IObserver", "IModuleContainer",
             "IComManagerRx", IData_iid, IObserver_iid, IModuleContainer_iid, IComManagerRx_iid})
        EXPECT_NE(hub.qt_metacast(name), nullptr) << name;
    // The hub does not answer as IModuleNotify under either name.
    EXPECT_EQ(hub.qt_metacast(IModuleNotify_iid), nullptr);
    EXPECT_EQ(hub.qt_metacast("IModuleNotify"), nullptr);
    for (QObject *module :
        std::initializer_list<QObject *>{factory.meters, factory.com, factory.host})
        EXPECT_EQ(module->parent(), &hub);

    // The host link registered itself for both kinds of notification.
    recordingReceiver pages;
    // After pages is registered on the host link, a hub-wide UDP notification reaches it as "meter
    // ntf_Meter", which shows the host link is among the hub's UDP modules.
    ASSERT_TRUE(factory.host->addModule("type_UDP", &pages));
    hub.notifyUdpModules("ntf_Meter", {});
    EXPECT_EQ(pages.names, QStringList({"meter ntf_Meter"}));
}

TEST_F(Marshaller, aFailingStepLeavesStateZeroAndRefusesRequests)
{
    struct Row
    {
        const char *name;
        QString devUID;
        QString native;
        bool meterFails, comFails, hostFails;
        bool folderMade;
    };
    const QString ext = "extFileDir=" + editorDir;
    // Bad device UIDs fail before the folder is made, so folderMade is false for them; missing
    // modules or an extFileDir absent from native fail after it exists.
    const Row rows[] = {
        {"empty device UID", "", ext, false, false, false, false},
        {"device UID leaving the base", "..", ext, false, false, false, false},
        {"device UID with a folder", "a/b", ext, false, false, false, false},
        {"no meter service", "A", ext, true, false, false, true},
        {"no communication manager", "A", ext, false, true, false, true},
        {"no host link object", "A", ext, false, false, true, true},
        {"native without extFileDir", "A", "lang=en", false, false, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The log and factory flags are reset each row so an earlier row's failure cannot satisfy
        // this row's checks.
        log.clear();
        factory.meterFails = row.meterFails;
        factory.comFails = row.comFails;
        factory.hostFails = row.hostFails;
        QMap<QString, QString> map = startup();
        map["devUID"] = row.devUID;
        map["native"] = row.native;
        bool success = true;
        {
            marshaller hub(map, &success, nullptr, Timing(), factory);
            EXPECT_FALSE(success);
            EXPECT_EQ(hub.state(), 0);
            EXPECT_TRUE(log.contains(createModuleError));
            // Modules built before the failing step stay until teardown.
            EXPECT_EQ(QFileInfo::exists(deviceFolder()), row.folderMade);

            // In state 0 every request kind is refused, including disconnect, and the state stays
            // 0.
            QVariantMap request{{"mem", "1"}, {"cpt", "5"}, {"meterCycle", "100"}};
            QList<QVariantMap> list;
            EXPECT_FALSE(hub.add("cmd_MeterInfo", request));
            EXPECT_FALSE(hub.remove("cmd_MeterInfo", request));
            EXPECT_FALSE(hub.set("cmd_MeterInfo", request));
            EXPECT_FALSE(hub.get("cmd_Status", request));
            EXPECT_FALSE(hub.getList("cmd_UuidDesc", request, list));
            EXPECT_FALSE(hub.setList("cmd_ScnPartial", request, list));
            EXPECT_FALSE(hub.set("cmd_DisconnectApp", request));
            EXPECT_EQ(hub.state(), 0);
            EXPECT_FALSE(hub.rxMeter("ntf_Meter", {request}));
        }
        // Destroying a hub removes its device folder in every case; at most the empty "work" base
        // may remain.
        EXPECT_FALSE(QFileInfo::exists(deviceFolder()));
        const QStringList left
            = QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
        EXPECT_TRUE(left.isEmpty() || left == QStringList({"work"}))
            << left.join(',').toStdString();
    }
}

// Without a port no host link is created and success stays true; a failed start sets success false
// yet keeps state 1 and logs no create error.
TEST_F(Marshaller, hostLinkOnlyWithPortAndNativeAndItsStartDecidesSuccess)
{
    {
        QMap<QString, QString> map = startup();
        map.remove("port");
        bool success = true;
        marshaller hub(map, &success, nullptr, Timing(), factory);
        EXPECT_TRUE(success);
        EXPECT_EQ(hub.state(), 1);
        EXPECT_EQ(factory.host, nullptr);
    }
    {
        QMap<QString, QString> map = startup();
        // "49152x" does not parse as a number, so the host link is built with port 0 and the build
        // still succeeds.
        map["port"] = "49152x";
        bool success = true;
        marshaller hub(map, &success, nullptr, Timing(), factory);
        EXPECT_TRUE(success);
        EXPECT_EQ(factory.hostArguments.value(2), "0");
    }
    {
        // Set on the shared factory, so only this last block sees a host link that refuses to
        // start.
        factory.hostStarts = false;
        bool success = true;
        marshaller hub(startup(), &success, nullptr, Timing(), factory);
        EXPECT_FALSE(success);
        EXPECT_EQ(hub.state(), 1);
        EXPECT_FALSE(log.contains(createModuleError));
    }
}

TEST_F(Marshaller, teardownSilencesReceiversThenDeletesModulesInOrder)
{
    QStringList order;
    recordingReceiver receiver;
    bool folderGoneFirst = false;
    int callsDuringTeardown = -1;
    {
        bool success = true;
        // Heap allocation puts the deletion at a known point, and the destroyed handlers can still
        // call into the hub while it tears down.
        auto *hub = new marshaller(startup(), &success, nullptr, Timing(), factory);
        ASSERT_TRUE(hub->addModule("type_TCP", &receiver));
        ASSERT_TRUE(hub->addModule("type_UDP", &receiver));
        // Children are classified by `dynamic_cast`; any child that matches none of the five types
        // is skipped.
        const QList<QObject *> modules = hub->children();
        for (QObject *module : modules) {
            QString name;
            if (dynamic_cast<workingFolder *>(module))
                name = "workingFolder";
            else if (dynamic_cast<device *>(module))
                name = "device";
            else if (dynamic_cast<MeterManager *>(module))
                name = "MeterManager";
            else if (dynamic_cast<IComManager *>(module))
                name = "comManager";
            else if (dynamic_cast<hostWrapper *>(module))
                name = "hostWrapper";
            else
                continue;
            // The first module to go records whether the device folder is already gone and how
            // many UDP notifications still reach the receiver, which is expected to be zero.
            QObject::connect(module, &QObject::destroyed, [&, name, hub] {
                if (order.isEmpty()) {
                    folderGoneFirst = !QFileInfo::exists(deviceFolder());
                    receiver.clear();
                    hub->notifyUdpModules("ntf_Meter", {});
                    callsDuringTeardown = int(receiver.names.size());
                }
                order << name;
            });
        }
        delete hub;
    }
    // The folder is deleted first and the device last, with the host link, communication manager
    // and meter manager in between.
    EXPECT_EQ(order,
        QStringList({"workingFolder", "hostWrapper", "comManager", "MeterManager", "device"}));
    EXPECT_TRUE(folderGoneFirst);
    EXPECT_EQ(callsDuringTeardown, 0);
}

TEST_F(Marshaller, closeAppEndsARunningEventLoopInEveryState)
{
    struct Row
    {
        const char *name;
        QString devUID;
        bool disconnect;
        int state;
    };
    // An empty devUID gives state 0, so cmd_CloseApp is exercised in all three states.
    const Row rows[] = {
        {"created", "A", false, 1}, {"disconnected", "A", true, 2}, {"not created", "", false, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QMap<QString, QString> map = startup();
        map["devUID"] = row.devUID;
        bool success = true;
        marshaller hub(map, &success, nullptr, Timing(), factory);
        QVariantMap request;
        if (row.disconnect) {
            EXPECT_TRUE(hub.set("cmd_DisconnectApp", request));
        }
        EXPECT_EQ(hub.state(), row.state);

        bool answered = false;
        // Queued with zero delay so cmd_CloseApp runs inside the event loop started below.
        QTimer::singleShot(0, &hub, [&] {
            QVariantMap close;
            answered = hub.set("cmd_CloseApp", close);
        });
        QTimer guard;
        guard.setSingleShot(true);
        // If cmd_CloseApp fails to end the loop, this guard ends it with code 1 after ten seconds,
        // so the test fails instead of hanging.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(10000);
        // exec returns 0 only when the cmd_CloseApp call, not the guard, ended the loop.
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(answered);
    }
}

TEST_F(Marshaller, disconnectRefusesRequestsAndDropsMeters)
{
    bool success = true;
    marshaller hub(startup(), &success, nullptr, Timing(), factory);
    recordingReceiver receiver;
    ASSERT_TRUE(hub.addModule("type_UDP", &receiver));
    QVariantMap request{{"mem", "1"}, {"cpt", "5"}};
    // The meter is added while still in state 1, so disconnect has a registration to drop.
    EXPECT_TRUE(hub.add("cmd_MeterInfo", request));
    EXPECT_TRUE(hub.set("cmd_DisconnectApp", request));
    EXPECT_EQ(hub.state(), 2);
    EXPECT_FALSE(hub.remove("cmd_MeterInfo", request));
    EXPECT_FALSE(hub.rxMeter("ntf_Other", {request}));
    // Calling the slot directly shows that values arriving after disconnect reach no receiver.
    hub.slotRxMeters({request});
    EXPECT_TRUE(receiver.names.isEmpty());
    // No way back to state 1.
    EXPECT_FALSE(hub.set("cmd_DisconnectApp", request));
    EXPECT_EQ(hub.state(), 2);
}

TEST_F(Marshaller, metersTravelFromRegistrationToTheUdpReceivers)
{
    Timing timing;
    // Timing is copied into the modules at construction, so the short minimum cycle must be set
    // before the hub is built.
    timing.meterMinCycleMs = 5;
    bool success = true;
    marshaller hub(startup(), &success, nullptr, timing, factory);
    recordingReceiver receiver;
    ASSERT_TRUE(hub.addModule("type_UDP", &receiver));

    QVariantMap address{{"mem", "1"}, {"cpt", "5"}};
    EXPECT_TRUE(hub.add("cmd_MeterInfo", address));
    QVariantMap cycle{{"meterCycle", "10"}};
    // While the device is offline, nothing reaches the communication manager.
    EXPECT_TRUE(hub.set("cmd_MeterInfo", cycle)); // starts the batching, device offline
    EXPECT_TRUE(factory.com->sets.isEmpty());

    // Subscriptions reach the communication manager only while online.
    factory.com->status = deviceStatus::online;
    // Starting again once online sends the stored subscription for address 1/5.
    factory.meters->start();
    EXPECT_EQ(factory.com->sets, QStringList({"cmd_MeterInfo 1/5 259200000"}));

    // Other meter-path names go straight to the receivers.
    EXPECT_TRUE(hub.rxMeter("ntf_Other", {address}));
    EXPECT_EQ(receiver.names, QStringList({"meter ntf_Other"}));

    const QVariantMap value{{"mem", 1}, {"cpt", 5}, {"meterIndex", 0}, {"value", 42}};
    // ntf_Meter values go through the meter batching and arrive later, so the test waits up to
    // 2000 ms for the second recorded name.
    EXPECT_TRUE(hub.rxMeter("ntf_Meter", {value}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.names.size() == 2; }, 2000));
    EXPECT_EQ(receiver.names.at(1), "meter ntf_Meter");
    EXPECT_EQ(receiver.lists.last(), QList<QVariantMap>({value}));

    EXPECT_TRUE(hub.remove("cmd_MeterInfo", address));
    // Removing the meter resends the same address with meterTime 0.
    EXPECT_EQ(factory.com->sets.last(), "cmd_MeterInfo 1/5 0");
}

} // namespace
