/*
 * Records one mark for each report of the operation named at construction, stamped with
 * nanoseconds since start(). start() clears the marks of any earlier run, and reports that arrive
 * before the first start() are ignored because the timer is not yet valid.
 */
#include "phaseClock.h"

#include "requestCodes.h"

phaseClock::phaseClock(const QString &operation)
    : m_operation(operation)
{ }

void phaseClock::start()
{
    m_marks.clear();
    m_timer.start();
}

bool phaseClock::finished() const
{
    return !m_marks.isEmpty() && m_marks.last().result != code(resultCode::running);
}

void phaseClock::notify(const QString &name, const QList<QVariantMap> &list)
{
    if (name != m_operation || !m_timer.isValid())
        return;
    const qint64 now = m_timer.nsecsElapsed();
    // All reports in one notification get the same timestamp.
    for (const QVariantMap &report : list) {
        m_marks.append({report.value(QStringLiteral("result")).toUInt(),
            report.value(QStringLiteral("progress")).toInt(),
            report.value(QStringLiteral("message")).toString(), now});
    }
}
