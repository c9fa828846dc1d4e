/*
 * Fills comCmndSequencer's connection frame with one wrapped inner operation: start, replies,
 * aborts and link loss go to it, and its state is passed back to the frame. Without an inner
 * operation, start ends at once with state 0, and each hook answers finished.
 */
#include "comExSequencer.h"

comExSequencer::comExSequencer(comManager *manager, std::unique_ptr<comSequencer> inner)
    : comCmndSequencer(manager)
    , m_inner(std::move(inner))
{ }

int comExSequencer::start(const comContainer &request)
{
    if (!m_inner)
        return stateFinished;
    return comCmndSequencer::start(request);
}

bool comExSequencer::hasSent(const QString &name) const
{
    return m_inner && m_inner->hasSent(name);
}

bool comExSequencer::endReported() const
{
    return comCmndSequencer::endReported() || (m_inner && m_inner->endReported());
}

int comExSequencer::run()
{
    return m_inner ? m_inner->start(request()) : stateFinished;
}

int comExSequencer::onRunReply(const QString &name, const QList<QVariantMap> &list)
{
    return m_inner ? m_inner->receive(name, list) : stateFinished;
}

int comExSequencer::abortRun()
{
    return m_inner ? m_inner->abort() : stateFinished;
}

int comExSequencer::linkLostRun()
{
    return m_inner ? m_inner->linkLost() : stateFinished;
}

// The frame's own requests finish by themselves; what an abort cuts short is
// the inner operation's.
QString comExSequencer::abortKey() const
{
    return m_inner ? m_inner->abortKey() : key();
}

bool comExSequencer::skipsDisconnect() const
{
    // The inner operation sent a reboot, so the device drops the link itself and no log-off
    // follows.
    return hasSent(QStringLiteral("cmd_Reboot"));
}
