#pragma once

#include <QtGlobal>

// The bytes that the page server's connections hold of what is still
// arriving: request bodies and page frames not yet complete. Each connection
// holds up to its allowance on its own; only what it holds beyond that is
// drawn from one total shared by every connection, so that many unfinished
// requests together stay within a bound while no page is kept from sending a
// command.
class receiveBudget
{
public:
    receiveBudget(qint64 allowance, qint64 total);

    // A connection that held `from` bytes now holds `to`. False, nothing
    // changed, when what it would hold beyond its allowance exceeds what the
    // total has left, unless it may draw past the total; giving back never
    // fails.
    bool move(qint64 from, qint64 to, bool pastTotal = false);
    // Drawn from the total now.
    qint64 drawn() const { return m_drawn; }

private:
    qint64 beyondAllowance(qint64 held) const;

    const qint64 m_allowance;
    const qint64 m_total;
    qint64 m_drawn = 0;
};
