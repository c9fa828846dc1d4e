#pragma once

#include "session/cmndContainer.h"
#include "session/sequenceManager.h"
#include "sessionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// A TCP worker with a recorder of its reports; requests go in by name, type
// and map as the front end queues them.
struct WorkerTest : ::testing::Test
{
    RecordingNotify notify;
    std::unique_ptr<sequenceManager> worker;

    // Fast worker ticks; the session tick as given, the reply watches in
    // session ticks (files twice as long).
    static Timing fastTiming(int sessionTickMs, int replyWatchTicks = 2);
    void startWorker(const Timing &timing)
    {
        worker = std::make_unique<sequenceManager>(&notify, timing);
    }
    // Whether the worker took the request.
    bool queue(
        const QString &name, requestType type, const QVariantMap &map = {}, int cancelled = 0);
    static QVariantMap openSocketMap(quint16 port);
    // Waits for the next report and checks its name; its one map.
    QVariantMap nextReport(const QString &name);
    // Queues the request and returns its report.
    QVariantMap run(const QString &name, requestType type, const QVariantMap &map = {})
    {
        queue(name, type, map);
        return nextReport(name);
    }

    int m_taken = 0;
};
