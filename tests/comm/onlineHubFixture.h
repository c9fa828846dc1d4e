#pragma once

#include "comManager.h"
#include "device/deviceSimulator.h"
#include "marshaller.h"
#include "moduleFactory.h"
#include "recordingReceiver.h"
#include "singleRequestOperation.h"
#include "testWaits.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The real hub and model with the real communication manager and device link,
// talking to the simulated device on loopback.
class simulatorLinkFactory : public moduleFactory
{
public:
    mutable comManager *com = nullptr;

    IComManager *createComManager(QObject *hub, const Timing &timing) const override
    {
        return com = new comManager(hub, timing);
    }
};

// Reports reach `pages` as the hub passes them on. goOnline() leaves the
// device online the way a synchronisation does, without running one.
class onlineHubTest : public ::testing::Test
{
public:
    QTemporaryDir temp;
    devsim::DeviceSimulator sim;
    recordingReceiver pages;
    simulatorLinkFactory factory;
    std::unique_ptr<marshaller> hub;

    void SetUp() override
    {
        ASSERT_TRUE(sim.listen());
        Timing timing;
        timing.comManagerTickMs = 2;
        timing.connectWaitMs = 3000;
        timing.disconnectWaitMs = 3000;
        timing.sessionTickMs = scaledMs(500);
        bool success = true;
        hub = std::make_unique<marshaller>(
            QMap<QString, QString>{{"devUID", "A"}, {"devModel", "QAD2470"},
                {"native", "extFileDir=" QAD_EDITOR_DIR ",lang=en"},
                {"wkFolder", temp.filePath("work")}},
            &success, nullptr, timing, factory);
        ASSERT_TRUE(success);
        ASSERT_TRUE(hub->addModule("type_TCP", &pages));
    }
    void TearDown() override { hub.reset(); }

    comManager &manager() { return *factory.com; }

    void goOnline()
    {
        ASSERT_TRUE(manager().storeConnectionInfo(
            "127.0.0.1", "00:00:00:00:00:01", "127.0.0.1", "00:00:00:00:00:02", sim.port()));
        manager().sequencerFactory().setOperation(requestKind::set, "cmd_SyncSetup",
            [](comManager *m) { return std::make_unique<modeOperation>(m); });
        QVariantMap online{{"goOnline", true}};
        ASSERT_TRUE(manager().set("cmd_SyncSetup", online));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return manager().getDevStatus() == deviceStatus::online; }, 10000));
    }

    // The first map of every report the pages heard under this name.
    QList<QVariantMap> reports(const QString &name) const
    {
        QList<QVariantMap> found;
        for (int i = 0; i < pages.names.size(); ++i) {
            if (pages.names.at(i) == name)
                found.append(pages.lists.at(i).value(0));
        }
        return found;
    }
    // The count-th report under this name once it arrived; empty after the safety time-out.
    QVariantMap waitReport(const QString &name, int count = 1)
    {
        if (!QTest::qWaitFor([&] { return reports(name).size() >= count; }, 10000))
            return {};
        return reports(name).at(count - 1);
    }
    // The requests the device received from this log index on, as (category, command).
    QList<QPair<int, int>> requestsFrom(int first)
    {
        QList<QPair<int, int>> seen;
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        for (int i = first; i < entries.size(); ++i) {
            if (entries.at(i).kind == devsim::LogEntry::MessageIn)
                seen.append({entries.at(i).category, entries.at(i).command});
        }
        return seen;
    }
};
