/*
 * Turns termination signals into a quit of the Qt event loop in the main thread. The constructor
 * creates a close-on-exec, non-blocking pipe and watches its read end with a notifier before it
 * installs the handler. Teardown restores the default handlers before it clears the shared write
 * end and closes the pipe.
 */
#include "quitSignals.h"

#include "logging.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Shared with the async handler; -1 means there is no pipe, and the handler then writes nothing.
std::atomic<int> writeEnd{-1};
constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

void setHandler(void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : handledSignals) {
        // Started under nohup, the process is meant to outlive its terminal.
        struct sigaction current = {};
        if (signal == SIGHUP && ::sigaction(signal, nullptr, &current) == 0
            && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace

quitSignals::quitSignals(QObject *parent)
    : QObject(parent)
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCDebug(lcApp).noquote() << "quitSignals::quitSignals() create pipe error";
        return;
    }
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &quitSignals::drainAndQuit);
    writeEnd = m_pipe[1];
    setHandler(&quitSignals::handler);
}

quitSignals::~quitSignals()
{
    if (!isInstalled())
        return;
    setHandler(SIG_DFL);
    writeEnd = -1;
    delete m_notifier;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

bool quitSignals::isInstalled() const
{
    return m_notifier != nullptr;
}

void quitSignals::handler(int)
{
    // write may change errno, so it is restored for the code that the signal interrupted.
    const int savedErrno = errno;
    const int fd = writeEnd.load();
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void quitSignals::drainAndQuit()
{
    char buffer[64];
    // The pipe is non-blocking, so this ends once it is empty instead of blocking; several signals
    // collapse into one quit.
    while (::read(m_pipe[0], buffer, sizeof buffer) > 0) { }
    QCoreApplication::quit();
}
