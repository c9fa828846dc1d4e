/*
 * Builds timings and requests for worker tests and reads the worker's reports one by one.
 * nextReport uses m_taken as the index of the next report, so each call consumes one report in
 * arrival order. A report with the wrong name still counts as taken.
 */
#include "workerTestSupport.h"

Timing WorkerTest::fastTiming(int sessionTickMs, int replyWatchTicks)
{
    Timing timing;
    timing.sessionTickMs = sessionTickMs;
    timing.replyWatchTicks = replyWatchTicks;
    // File replies are watched twice as long: the default of 2 ticks gives 4.
    timing.fileReplyWatchTicks = 2 * replyWatchTicks;
    timing.connectWaitMs = 5000;
    timing.disconnectWaitMs = 5000;
    return timing;
}

bool WorkerTest::queue(const QString &name, requestType type, const QVariantMap &map, int cancelled)
{
    auto *request = new cmndContainer;
    request->name = name;
    request->parameters = map;
    request->type = type;
    request->cancelled = cancelled;
    return worker->queueRequest(request);
}

QVariantMap WorkerTest::openSocketMap(quint16 port)
{
    return {{"pcIpAddr", "127.0.0.1"}, {"pcMacAddr", "00:00:00:00:00:01"},
        {"devIpAddr", "127.0.0.1"}, {"devMacAddr", "00:00:00:00:00:02"}, {"devTcpTxPort", port}};
}

QVariantMap WorkerTest::nextReport(const QString &name)
{
    const int index = m_taken++;
    if (!notify.waitFor(index + 1)) {
        ADD_FAILURE() << "no report " << index << " (" << name.toStdString() << ")";
        // On a timeout the index is still consumed.
        return {};
    }
    const RecordingNotify::Report report = notify.at(index);
    EXPECT_EQ(report.name, name);
    EXPECT_EQ(report.list.size(), 1);
    return report.list.value(0);
}
