/*
 * Helpers for tests that drive a TCP worker against the device simulator. connectWorker starts the
 * simulator listening, starts the worker and opens its socket; later checks read the simulator's
 * traffic log by (category, command). Reports are taken in the order the worker sent them, through
 * the worker fixture's shared count.
 */
#include "simulatorTestSupport.h"

#include <QTest>

namespace {

// The bound in milliseconds for every wait in this file.
constexpr int kWaitMs = 10000;

} // namespace

void SimulatorTest::connectWorker(const Timing &timing)
{
    ASSERT_TRUE(simulator.listen());
    startWorker(timing);
    queue("cmd_OpenSocket", requestType::socketInitialize, openSocketMap(simulator.port()));
    const QVariantMap opened = nextReport("cmd_OpenSocket");
    ASSERT_EQ(opened.value("result").toUInt(), 0u);
    // A zero result alone does not show that the simulator holds the link, so this waits until it
    // counts exactly one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return simulator.linkCount() == 1; }, kWaitMs));
}

QList<devsim::LogEntry> SimulatorTest::received(quint16 category, quint16 command)
{
    QList<devsim::LogEntry> found;
    for (const devsim::LogEntry &entry : simulator.log().entries()) {
        // Only messages into the device count. Other kinds of log entry are skipped.
        if (entry.kind == devsim::LogEntry::MessageIn && entry.is(category, command))
            found.append(entry);
    }
    return found;
}

bool SimulatorTest::waitReceived(quint16 category, quint16 command, int n)
{
    // The log is re-read on each poll, so n is a minimum and not an exact count.
    return QTest::qWaitFor([&] { return received(category, command).size() >= n; }, kWaitMs);
}

void SimulatorTest::expectNoReportBefore(const QString &marker)
{
    // A request type without an exchange is answered at once, in order.
    queue(marker, requestType::none);
    nextReport(marker);
}

devsim::ParamAddress SimulatorTest::parameter(quint16 mem, quint32 cpt, quint16 prmNo)
{
    devsim::ParamAddress address;
    address.mem = mem;
    address.cpt = cpt;
    address.prmNo = prmNo;
    return address;
}

QVariantMap SimulatorTest::addressMap(const devsim::ParamAddress &address)
{
    return {{"mem", address.mem}, {"cpt", address.cpt}, {"elm", address.elm},
        {"xPos", address.xPos}, {"yPos", address.yPos}, {"prmNo", address.prmNo},
        {"index", address.index}};
}
