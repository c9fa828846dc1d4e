#include "wakeTimer.h"

#include "logging.h"

#include <QThread>

wakeTimer::wakeTimer(int periodMs, QObject *parent)
    : wakeTimer(form::periodic, periodMs, parent)
{ }

wakeTimer::wakeTimer(form kind, int periodMs, QObject *parent)
    : QObject(parent)
    , m_form(kind)
    , m_period(periodMs)
    , m_timer(this)
{
    if (m_form == form::periodic) {
        m_timer.setInterval(periodMs);
        connect(&m_timer, &QTimer::timeout, this, &wakeTimer::timeout);
    } else {
        // A pass held back for its spacing leaves on time, not within the
        // coarse timer's five percent.
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &wakeTimer::fire);
    }
}

void wakeTimer::wake()
{
    // An armed pass takes this wake's work too. A periodic tick may be put
    // to sleep meanwhile, so its wake always reaches the owner's thread.
    if (m_form == form::immediate) {
        if (m_active.exchange(true))
            return;
        // Posted even from the owner's own thread: a pass never starts
        // inside the call that woke it, and it queues behind what was posted
        // to that thread before.
        post();
        return;
    }
    if (QThread::currentThread() == thread())
        startHere();
    else
        post();
}

// Checked rather than left as the last call, so that the post keeps the
// wake's frame: the thread checker's suppression of Qt's posted-event list
// names it.
void wakeTimer::post()
{
    if (!QMetaObject::invokeMethod(this, "startHere", Qt::QueuedConnection))
        qCDebug(lcFoundation).noquote() << "wakeTimer::post() no pass posted";
}

void wakeTimer::sleep()
{
    m_timer.stop();
    m_passAgain = false;
    m_active.store(false);
}

void wakeTimer::setPeriod(int periodMs)
{
    m_period = periodMs;
    if (m_form == form::periodic)
        m_timer.setInterval(periodMs);
}

void wakeTimer::startHere()
{
    if (m_form == form::periodic) {
        // A running tick keeps its phase: waking it again must not push the
        // next tick a whole period away.
        m_active.store(true);
        if (!m_timer.isActive())
            m_timer.start();
        return;
    }
    // A sleep since the wake was posted cancelled it.
    if (!m_active.load())
        return;
    if (m_inPass) {
        m_passAgain = true;
        return;
    }
    const qint64 wait
        = m_lastPass.isValid() ? qMax<qint64>(0, m_period - m_lastPass.elapsed()) : 0;
    if (wait > 0)
        m_timer.start(int(wait));
    else
        fire();
}

void wakeTimer::fire()
{
    // Cleared before the pass: work that arrives once the owner has looked
    // wakes it again.
    m_active.store(false);
    m_lastPass.start();
    m_inPass = true;
    emit timeout();
    m_inPass = false;
    if (m_passAgain) {
        m_passAgain = false;
        startHere();
    }
}
