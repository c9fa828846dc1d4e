#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <atomic>

// A timer that runs only while its owner has work, so that an idle process
// never wakes up. It fires in the thread it belongs to; any thread may wake it.
//
// Two forms:
// - periodic: a wake starts a tick every period, the first one period after
//   the wake; a running tick keeps its phase. The owner puts it to sleep from
//   its own thread, typically from a tick that found nothing left; a wake that
//   raced with that check arrives after the sleep and starts it again.
// - immediate: a wake asks for one pass, which comes as soon as the owner's
//   thread turns, or once the spacing has passed since the previous pass
//   began. Wakes before the pass begins join it; a wake during a pass asks
//   for one more after it, so work that arrives while the owner swaps its
//   queues is never left waiting, and a pass never runs inside another. Only
//   the first wake of a pass crosses threads: the others find it armed.
class wakeTimer : public QObject
{
    Q_OBJECT
public:
    enum class form { periodic, immediate };

    explicit wakeTimer(int periodMs, QObject *parent = nullptr);
    // periodMs: the period, or for the immediate form the least time between
    // the starts of two passes (0: none).
    wakeTimer(form kind, int periodMs, QObject *parent = nullptr);

    void wake();
    // The timer's own thread: nothing fires until the next wake.
    void sleep();
    // The timer's own thread; a running periodic tick restarts with the new
    // period, an armed pass keeps the time it was given.
    void setPeriod(int periodMs);
    int period() const { return m_period; }
    // Any thread: periodic: ticking; immediate: a pass is armed (a pass that
    // runs with no wake since it began is not).
    bool isActive() const { return m_active.load(); }

signals:
    void timeout();

private:
    // By name: a cross-thread wake builds nothing that the owner's thread
    // frees later.
    Q_INVOKABLE void startHere();
    void post();
    void fire();

    const form m_form;
    int m_period;
    QTimer m_timer;
    std::atomic<bool> m_active{false};
    // Immediate form, owner's thread only.
    bool m_inPass = false;
    bool m_passAgain = false;
    QElapsedTimer m_lastPass;
};
