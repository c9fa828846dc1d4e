#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM, SIGINT, SIGHUP and SIGQUIT quit the event loop, so the normal
// teardown runs and the device folder is removed; each of them would
// otherwise end the process on the spot and leave the folder behind. A SIGHUP
// that the starter already ignores (nohup) stays ignored. The handler only
// writes a byte to a pipe; a notifier on the pipe's other end quits the loop
// in the main thread. A signal that arrives before the loop runs waits in the
// pipe and ends the loop as soon as it starts. One instance per process.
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
