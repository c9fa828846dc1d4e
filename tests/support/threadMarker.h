#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTest>

#include <atomic>
#include <memory>

// Silence of an object's thread without a sleep: a call queued to the object
// runs behind everything already posted to its thread, so once it ran, what
// that thread had to do before is done.
inline bool passedMarker(QObject *object, int ms = 10000)
{
    auto ran = std::make_shared<std::atomic_bool>(false);
    QMetaObject::invokeMethod(object, [ran] { *ran = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return ran->load(); }, ms);
}
