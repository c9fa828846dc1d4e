/*
 * Drives one device process and its host link. start opens the listening socket before launching
 * the process, so the socket already exists when the process looks for it. The wait helpers all go
 * through waitFor, which runs a local event loop and rechecks its condition after each link or
 * process event, or when the deadline passes.
 */
#include "editorSimulator.h"

#include "link/runtimePlace.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace editorsim {

EditorSimulator::EditorSimulator(QObject *parent)
    : QObject(parent)
{ }

bool EditorSimulator::start(const Options &options, QString *error)
{
    // With listen off, no socket is made and the process starts with no one listening.
    if (options.listen
        && !m_link.listen(runtimeDirOf(options.environment), options.arguments.port, error))
        return false;
    return m_process.start(options.program, options.arguments, options.environment, error);
}

bool EditorSimulator::waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Every event that could change a condition quits the loop so that the condition is checked
    // again; the timer bounds each round by the time left.
    connect(&m_link, &HostLinkServer::frameArrived, &loop, &QEventLoop::quit);
    connect(&m_link, &HostLinkServer::linkClosed, &loop, &QEventLoop::quit);
    connect(&m_link, &HostLinkServer::connected, &loop, &QEventLoop::quit);
    connect(&m_process, &DeviceProcess::errorLine, &loop, &QEventLoop::quit);
    connect(&m_process, &DeviceProcess::ended, &loop, &QEventLoop::quit);
    // A condition that already holds returns true at once, without running the loop.
    while (!condition()) {
        // A process that has ended may still have frames on their way: its
        // end of the link closing is what says none are left.
        if (deadline.hasExpired() || (m_process.hasEnded() && !m_link.isConnected()))
            return condition();
        // remainingTime can reach 0 just at the deadline. The clamp keeps the single shot
        // positive, so exec always returns.
        timer.start(int(qMax<qint64>(1, deadline.remainingTime())));
        loop.exec();
    }
    return true;
}

bool EditorSimulator::waitForHello(int timeoutMs)
{
    return waitFor([this] { return !m_link.hello().isEmpty(); }, timeoutMs);
}

bool EditorSimulator::waitForMessages(int count, int timeoutMs)
{
    return waitFor([this, count] { return m_link.messages().size() >= count; }, timeoutMs);
}

bool EditorSimulator::waitForEnd(int timeoutMs)
{
    return waitFor([this] { return m_process.hasEnded(); }, timeoutMs);
}

} // namespace editorsim
