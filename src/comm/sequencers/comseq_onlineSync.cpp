/*
 * Takes the device online towards it. begin reports running, writes cmd_SpecifidPrms to the model
 * and switches to sync mode. The sync-mode reply queues four device settings in m_pending and
 * sends them one at a time, each after the previous reply. When the queue is empty, the current
 * preset is read and stored, then normal mode is set, and its reply continues to the UDP port
 * through the base class. Only phaseCurrentParameter replies are handled here; all other phases go
 * to comseq_online.
 */
#include "comseq_onlineSync.h"

#include "comManager.h"
#include "files/deviceSettings.h"

namespace {

// Written in this order, each after the reply to the one before.
const char *const currentParameters[]
    = {"devLabel", "devDimmerDipSwitch", "devDimmerEditor", "devDimmerPreference"};

} // namespace

comseq_onlineSync::comseq_onlineSync(comManager *manager)
    : comseq_online(manager)
{ }

comseq_onlineSync::~comseq_onlineSync() = default;

bool comseq_onlineSync::begin(const comContainer &request)
{
    if (!acceptRequest(request)) {
        failCompound();
        return false;
    }
    report(resultCode::running, m_params, 0, QString());
    QVariantMap none;
    if (!m_manager->writeModel(requestKind::set, QStringLiteral("cmd_SpecifidPrms"), none)
        || !changeMode(syncMode)) {
        failCompound();
        return false;
    }
    return true;
}

void comseq_onlineSync::dispatchReply(const QString &name, const QVariantMap &map)
{
    if (m_state == phaseCurrentParameter)
        onCurrentParameterReply(name, map);
    else
        comseq_online::dispatchReply(name, map);
}

void comseq_onlineSync::onSyncModeReply(const QString &name, const QVariantMap &map)
{
    if (!isReplyTo(name, map, "cmd_AmpMode"))
        return;
    if (!isOk(map) || !startCurrentParameters())
        failCompound();
}

void comseq_onlineSync::onNormalModeReply(const QString &name, const QVariantMap &map)
{
    continueToUdpPort(name, map);
}

bool comseq_onlineSync::changeMode(quint32 mode)
{
    return reportThenChangeMode(mode);
}

bool comseq_onlineSync::startCurrentParameters()
{
    setPhase(phaseCurrentParameter, stepParametersStarted);
    reportRunning();
    clearLists();
    for (const char *key : currentParameters) {
        QVariantMap address;
        if (!deviceSettingAddress(QLatin1String(key), address))
            return false;
        m_pending.append(address);
    }
    return sendNextParameter();
}

bool comseq_onlineSync::sendNextParameter()
{
    // With the four keys queued, this is never empty on the first call.
    if (m_pending.isEmpty())
        return false;
    // The first send moves from stepParametersStarted to stepParameters and reports that once.
    if (m_subStep != stepParameters) {
        setPhase(phaseCurrentParameter, stepParameters);
        reportRunning();
    }
    m_current = m_pending.takeFirst();
    return completeParameter(m_current) && sendParameter(m_current);
}

void comseq_onlineSync::onCurrentParameterReply(const QString &name, const QVariantMap &map)
{
    // A reply that does not match the current sub-step is ignored, because ok stays true.
    bool ok = true;
    if (m_subStep == stepParameters && isReplyTo(name, map, "cmd_Prm"))
        ok = onParameterReply(map);
    else if (m_subStep == stepCurrentPreset && isReplyTo(name, map, "cmd_DevFileRead"))
        ok = onCurrentPresetRead(map);
    if (!ok)
        failCompound();
}

bool comseq_onlineSync::onParameterReply(const QVariantMap &map)
{
    if (!isReplyOk(map))
        return false;
    if (!m_pending.isEmpty())
        return sendNextParameter();
    clearCurrent();
    return readCurrentPreset();
}

bool comseq_onlineSync::onCurrentPresetRead(const QVariantMap &map)
{
    if (!isReplyOk(map) || !storeCurrentPreset(map))
        return false;
    clearCurrent();
    return changeMode(normalMode);
}
