#pragma once

#include <QObject>
#include <QTimer>

#include <atomic>

// A periodic tick that runs only while its owner has work, so that an idle
// process never wakes up. It ticks in the thread it belongs to. Any thread may
// wake it when work arrives: the first tick then comes within one period. The
// owner puts it to sleep from its own thread, typically from a tick that found
// nothing left; a wake that raced with that check arrives after the sleep and
// starts the tick again, so no work is ever left waiting.
class wakeTimer : public QObject
{
    Q_OBJECT
public:
    explicit wakeTimer(int periodMs, QObject *parent = nullptr);

    void wake();
    void sleep();
    // The timer's own thread; a running tick restarts with the new period.
    void setPeriod(int periodMs);
    int period() const { return m_timer.interval(); }
    // Any thread.
    bool isActive() const { return m_active.load(); }

signals:
    void timeout();

private:
    Q_INVOKABLE void startHere();

    QTimer m_timer;
    std::atomic<bool> m_active{false};
};
