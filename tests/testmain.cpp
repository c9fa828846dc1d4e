#include "threadsEnd.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Qt makes these on first use and frees them at exit from the main thread,
// whose wait for a QThread the thread sanitizer does not see as a join: made
// here, before any worker runs, none of them is made on a worker.
void makeQtGlobalsInTheMainThread()
{
    // The message pattern: formatting one message makes it, nothing is printed.
    qFormatLogMessage(QtDebugMsg, QMessageLogContext(), QString());
    QCoreApplication::applicationFilePath();
    QCoreApplication::applicationDirPath();
    // The allocator of timer ids.
    QTimer timer;
    timer.start(1000);
    timer.stop();
}

// Every thread's messages read the message pattern, freed after main() ends:
// each message releases, only the end of main() acquires, so that order is
// seen and nothing is ordered while the tests run.
std::atomic<int> messagesWritten{0};
QtMessageHandler qtHandler = nullptr;

void orderedHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    qtHandler(type, context, text);
    messagesWritten.fetch_add(1, std::memory_order_release);
}

} // namespace

// Every test program gets an application object: timers, sockets, plug-in
// loading and the program-folder lookups all need one.
int main(int argc, char **argv)
{
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        makeQtGlobalsInTheMainThread();
        qtHandler = qInstallMessageHandler(orderedHandler);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    waitForOtherThreadsToEnd(std::chrono::seconds(2));
    messagesWritten.load(std::memory_order_acquire);
    return result;
}
