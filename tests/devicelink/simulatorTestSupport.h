#pragma once

#include "device/deviceSimulator.h"
#include "requestCodes.h"
#include "workerTestSupport.h"

#include <QStringList>
#include <QVariantMap>

// A TCP worker connected to the device simulator: requests go in as the front
// end queues them, the simulator's traffic log shows what reached the device.
struct SimulatorTest : WorkerTest
{
    devsim::DeviceSimulator simulator;

    // Starts the worker with the timing and opens its link to the simulator.
    void connectWorker(const Timing &timing);
    // The messages the simulator received of (category, command), in order.
    QList<devsim::LogEntry> received(quint16 category, quint16 command);
    bool waitReceived(quint16 category, quint16 command, int n);
    // The report of a request that the worker refuses at once: whatever was
    // queued before it has started by then.
    void expectNoReportBefore(const QString &marker);

    static devsim::ParamAddress parameter(quint16 mem, quint32 cpt, quint16 prmNo);
    static QVariantMap addressMap(const devsim::ParamAddress &address);
};

// A report's outcome: failed with the device's code, or done.
inline void expectFailure(const QVariantMap &report, quint32 devErrCode)
{
    EXPECT_EQ(report.value("result").toUInt(), code(resultCode::failed));
    // The hub's guard reads the result as a signed 32-bit number.
    EXPECT_LT(report.value("result").toInt(), 0);
    EXPECT_EQ(report.value("devErrCode").toUInt(), devErrCode);
}

inline void expectSuccess(const QVariantMap &report)
{
    EXPECT_EQ(report.value("result").toUInt(), code(resultCode::ok));
    EXPECT_EQ(report.value("devErrCode").toUInt(), 0u);
}

// The report without its outcome: what the request map became.
inline QVariantMap withoutOutcome(QVariantMap report)
{
    report.remove("result");
    report.remove("devErrCode");
    return report;
}
