#include "comseq_offlineSync.h"

#include "comManager.h"
#include "files/deviceSettings.h"

comseq_offlineSync::comseq_offlineSync(comManager *manager)
    : comSequencer(manager)
{ }

int comseq_offlineSync::start(const comContainer &request)
{
    // Its page is answered once the request is taken: only a failure is told.
    if (!begin(request))
        report(resultCode::failed, m_params, 0, QString());
    else
        endUnreported();
    m_state = 0;
    return m_state;
}

int comseq_offlineSync::abort()
{
    return m_state;
}

int comseq_offlineSync::receive(const QString &, const QList<QVariantMap> &)
{
    return m_state;
}

bool comseq_offlineSync::begin(const comContainer &request)
{
    m_params = request.map;
    m_commandName = request.name;
    QList<QVariantMap> parameters;
    if (request.kind != requestKind::set || !offlineParameterList(parameters))
        return false;
    if (!parameters.isEmpty() && !sendOfflineParameters(parameters))
        return false;
    cancelMeters();
    m_manager->setOnline(false);
    return true;
}

bool comseq_offlineSync::sendOfflineParameters(const QList<QVariantMap> &list)
{
    if (!sendToDevice(requestKind::setList, QStringLiteral("cmd_Prm"), {}, list))
        return false;
    // The model and the editor take the values as if the device had reported them.
    return m_manager->sendReport(QStringLiteral("cmd_Prm"), list);
}

// Once offline the hub no longer passes subscriptions to the device, and
// after the log-off they would be dropped: ended here, they go out on the
// open link before it, or the device would stream on.
void comseq_offlineSync::cancelMeters()
{
    for (const QVariantMap &cancellation : m_manager->meterCancellations())
        sendToDevice(requestKind::set, QStringLiteral("cmd_MeterInfo"), cancellation);
}
