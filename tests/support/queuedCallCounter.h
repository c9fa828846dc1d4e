#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <functional>

// Counts the queued calls delivered to the main thread's objects that a test
// picks: the wakes that crossed into the main thread, or were posted there.
class queuedCallCounter : public QObject
{
public:
    using Picks = std::function<bool(QObject *)>;

    explicit queuedCallCounter(Picks picks)
        : m_picks(std::move(picks))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~queuedCallCounter() override { QCoreApplication::instance()->removeEventFilter(this); }

    int count = 0;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && m_picks(object))
            ++count;
        return false;
    }

private:
    Picks m_picks;
};
