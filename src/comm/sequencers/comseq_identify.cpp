/*
 * Holds the one-step sequencers. comseq_singleExchange sends a single set request under the
 * operation's name and ends on its reply, and its subclasses only shape the request map.
 * comseq_cptRecall writes a preset into the model without a device request.
 */
#include "comseq_identify.h"

#include "comManager.h"
#include "mapGetters.h"

namespace {

constexpr int kDefaultIdentifySeconds = 5;

} // namespace

comseq_singleExchange::comseq_singleExchange(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::set, 1, reporting::plain)
{ }

void comseq_singleExchange::begin()
{
    QVariantMap map;
    // When buildRequest answers false, begin fails at once and no request is sent.
    if (!buildRequest(map)) {
        fail();
        return;
    }
    sendStep(requestKind::set, m_commandName, map);
}

void comseq_singleExchange::onReply(const QVariantMap &reply)
{
    if (isOk(reply))
        complete();
    else
        fail();
}

comseq_clock::comseq_clock(comManager *manager)
    : comseq_singleExchange(manager)
{ }

bool comseq_clock::buildRequest(QVariantMap &map) const
{
    map = m_params;
    return true;
}

comseq_identify::comseq_identify(comManager *manager)
    : comseq_singleExchange(manager)
{ }

bool comseq_identify::buildRequest(QVariantMap &map) const
{
    if (!m_params.contains(QStringLiteral("identify")))
        return false;
    map = m_params;
    // A sec given in the request is kept as it is.
    if (!map.contains(QStringLiteral("sec")))
        map.insert(QStringLiteral("sec"), kDefaultIdentifySeconds);
    return true;
}

comseq_pnlIdentify::comseq_pnlIdentify(comManager *manager)
    : comseq_identify(manager)
{ }

comseq_cptRecall::comseq_cptRecall(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::set, 0, reporting::plain)
{ }

void comseq_cptRecall::begin()
{
    quint32 mem = 0, cpt = 0;
    QByteArray data;
    const bool whole = getMapUInt(mem, m_params, "mem") && getMapUInt(cpt, m_params, "cpt")
        && getMapByteArray(data, m_params, "PstData");
    QVariantMap preset = m_params;
    // The preset is written only when mem, cpt and PstData all read successfully; the whole
    // request map goes to the model.
    if (whole && m_manager->writeModel(requestKind::set, QStringLiteral("cmd_CptPreset"), preset))
        complete();
    else
        fail();
}
