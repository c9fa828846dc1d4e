#pragma once

#include "../e2e/syncFixture.h"

#include <QStringList>

namespace e2e {

// Long operations handed to the real hub, the simulated device offline (each
// run opens and closes its own connection) or online (goOnline in the test).
class OperationFixture : public HubFixture
{
protected:
    void SetUp() override
    {
        HubFixture::SetUp();
        if (HasFatalFailure())
            return;
        buildHub(shortTiming());
        if (HasFatalFailure())
            return;
        seedCurrentPreset(currentPreset());
        setNetInfo();
    }

    void goOnlineNow()
    {
        ASSERT_TRUE(startSync("cmd_SyncOnline", venueDocument(devUID, "Stage left")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return status() == deviceStatus::online; }, waitMs));
    }

    QList<Report> finals(const QString &name) const
    {
        QList<Report> found;
        for (const Report &report : reports(name)) {
            if (report.result != signedCode(resultCode::running))
                found.append(report);
        }
        return found;
    }

    bool send(requestKind kind, const QString &name, QVariantMap request)
    {
        return kind == requestKind::get ? hub->get(name, request) : hub->set(name, request);
    }

    // Hands the request to the hub and waits for its one final report; the
    // map of that report.
    QVariantMap run(requestKind kind, const QString &name, const QVariantMap &request)
    {
        const qsizetype before = finals(name).size();
        const bool accepted = send(kind, name, request);
        EXPECT_TRUE(accepted);
        if (!accepted || !QTest::qWaitFor([&] { return finals(name).size() > before; }, waitMs))
            return {};
        return lastReportMap(name);
    }

    // The offline frame has ended: the link is closed again.
    bool waitClosed()
    {
        return QTest::qWaitFor(
            [&] { return sim.linkCount() == 0 && factory.com->tcpLinkState() == linkState::down; },
            waitMs);
    }

    // The received messages of one (category, command) from a log index on.
    QList<devsim::LogEntry> received(quint16 category, quint16 command, int first = 0)
    {
        QList<devsim::LogEntry> found;
        const QList<devsim::LogEntry> &entries = sim.log().entries();
        for (int i = first; i < entries.size(); ++i) {
            if (entries.at(i).kind == devsim::LogEntry::MessageIn
                && entries.at(i).is(category, command))
                found.append(entries.at(i));
        }
        return found;
    }
    int logSize() { return int(sim.log().entries().size()); }
};

} // namespace e2e
