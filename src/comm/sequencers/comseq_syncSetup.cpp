/*
 * Finishes at once without any device request. begin sets the finished phase, accepts the request
 * and reports either completion at 100 or failure at 0, so dispatchReply has nothing to handle.
 */
#include "comseq_syncSetup.h"

comseq_syncSetup::comseq_syncSetup(comManager *manager)
    : comseq_online(manager)
{ }

comseq_syncSetup::~comseq_syncSetup() = default;

bool comseq_syncSetup::begin(const comContainer &request)
{
    setPhase(phaseFinished, stepNone);
    if (acceptRequest(request)) {
        report(resultCode::ok, m_params, 100, QStringLiteral("Complete"));
        return true;
    }
    report(resultCode::failed, m_params, 0, QStringLiteral("Failed"));
    return false;
}

bool comseq_syncSetup::cancel()
{
    // An abort is reported only in the finished phase, the one begin sets; in any other phase
    // cancel returns false.
    if (m_state != phaseFinished)
        return false;
    report(resultCode::aborted, m_params, 0, QStringLiteral("Aborted"));
    return true;
}

bool comseq_syncSetup::readRequest(const comContainer &request)
{
    m_params = request.map;
    m_commandName = request.name;
    return true;
}

void comseq_syncSetup::dispatchReply(const QString &, const QVariantMap &) { }
