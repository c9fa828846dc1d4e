#include "wakeTimer.h"

#include <QThread>

wakeTimer::wakeTimer(int periodMs, QObject *parent)
    : QObject(parent)
    , m_timer(this)
{
    m_timer.setInterval(periodMs);
    connect(&m_timer, &QTimer::timeout, this, &wakeTimer::timeout);
}

void wakeTimer::wake()
{
    if (QThread::currentThread() == thread())
        startHere();
    else // by name: nothing is built here that the owner's thread frees later
        QMetaObject::invokeMethod(this, "startHere", Qt::QueuedConnection);
}

void wakeTimer::sleep()
{
    m_timer.stop();
    m_active.store(false);
}

void wakeTimer::setPeriod(int periodMs)
{
    m_timer.setInterval(periodMs);
}

void wakeTimer::startHere()
{
    // A running tick keeps its phase: waking it again must not push the next
    // tick a whole period away.
    if (m_timer.isActive())
        return;
    m_active.store(true);
    m_timer.start();
}
