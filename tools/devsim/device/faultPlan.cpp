/*
 * Translates fault kind names to and from Fault::Kind and keeps the fault planned for each
 * (category, command) pair. Each planned fault carries a count of the requests seen since it was
 * set. take and takeAtFirstChunk both go through count. A CloseLink fault flagged for the first
 * chunk reaches only the chunk call, and every other fault reaches only the whole-request call, so
 * each request is counted once.
 */
#include "device/faultPlan.h"

#include <QStringList>

namespace devsim {

namespace {

// The list index is the enum value, so a kind added to Fault::Kind needs its name at the same
// position here.
const QStringList &kindNames()
{
    // In the order of Fault::Kind.
    static const QStringList names{
        QStringLiteral("negative"),
        QStringLiteral("withhold"),
        QStringLiteral("delay"),
        QStringLiteral("late"),
        QStringLiteral("duplicate"),
        QStringLiteral("wrong-address"),
        QStringLiteral("mode-value"),
        QStringLiteral("few-params"),
        QStringLiteral("empty-params"),
        QStringLiteral("header-sum"),
        QStringLiteral("close"),
        QStringLiteral("garbage"),
        QStringLiteral("split-frame"),
        QStringLiteral("slow-ack"),
        QStringLiteral("drop-after-reply"),
        QStringLiteral("hold"),
    };
    return names;
}

} // namespace

bool Fault::kindFromName(const QString &name, Kind &kind)
{
    const int index = kindNames().indexOf(name);
    if (index < 0)
        return false;
    kind = Kind(index);
    return true;
}

QString Fault::kindName(Kind kind)
{
    // A kind outside the list gives an empty string, since QStringList::value returns a default
    // for a bad index.
    return kindNames().value(int(kind));
}

void FaultPlan::set(quint16 category, quint16 command, const Fault &fault)
{
    // Setting a fault replaces any earlier one for the pair and restarts its count at zero.
    m_faults.insert(key(category, command), Entry{fault, 0});
}

std::optional<Fault> FaultPlan::take(quint16 category, quint16 command)
{
    return count(category, command, false);
}

std::optional<Fault> FaultPlan::takeAtFirstChunk(quint16 category, quint16 command)
{
    return count(category, command, true);
}

std::optional<Fault> FaultPlan::count(quint16 category, quint16 command, bool atFirstChunk)
{
    const auto it = m_faults.find(key(category, command));
    if (it == m_faults.end())
        return std::nullopt;
    const bool actsAtFirstChunk = it->fault.kind == Fault::CloseLink && it->fault.atFirstChunk;
    if (actsAtFirstChunk != atFirstChunk)
        return std::nullopt;
    ++it->seen;
    // With nth 3, only the third counted request gets the fault. The counter keeps rising past 3,
    // so no later request matches again.
    if (it->fault.nth != 0 && it->fault.nth != it->seen)
        return std::nullopt;
    return it->fault;
}

int FaultPlan::ackDelayMs(quint16 category, quint16 command) const
{
    const auto it = m_faults.constFind(key(category, command));
    // Reads without counting, so a slow acknowledgement applies to every chunk whatever nth says.
    return it != m_faults.constEnd() && it->fault.kind == Fault::SlowAck ? it->fault.delayMs : 0;
}

} // namespace devsim
