/*
 * Counts only the bytes that connections hold beyond their allowance.
 */
#include "receiveBudget.h"

receiveBudget::receiveBudget(qint64 allowance, qint64 total)
    : m_allowance(allowance)
    , m_total(total)
{ }

bool receiveBudget::move(qint64 from, qint64 to, bool pastTotal)
{
    // With a 64 KiB allowance, growing from 60 to 100 KiB draws 36 KiB more.
    const qint64 drawn = m_drawn - beyondAllowance(from) + beyondAllowance(to);
    if (!pastTotal && to > from && drawn > m_total)
        return false;
    m_drawn = drawn;
    return true;
}

qint64 receiveBudget::beyondAllowance(qint64 held) const
{
    return qMax<qint64>(0, held - m_allowance);
}
