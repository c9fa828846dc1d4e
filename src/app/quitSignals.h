#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT quit the event loop, so the normal teardown runs and the
// device folder is removed. The handler only writes a byte to a pipe; a
// notifier on the pipe's other end quits the loop in the main thread. A signal
// that arrives before the loop runs waits in the pipe and ends the loop as soon
// as it starts. One instance per process.
class quitSignals : public QObject
{
public:
    explicit quitSignals(QObject *parent = nullptr);
    ~quitSignals() override;

    bool isInstalled() const;

private:
    static void handler(int signal);
    void drainAndQuit();

    int m_pipe[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};
