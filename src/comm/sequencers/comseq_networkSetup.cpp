/*
 * Keeps or drops the device's connection information held by the communication manager. A set
 * request is checked and stored within start, which reports the result at once. A remove request
 * while the device is online first sends cmd_CloseSocket and stays in the closing state until the
 * close notification or a refusal of its own request arrives. If the device is not online, or that
 * send is refused, the information is cleared and reported at once. Either way the state returns
 * to 0 once the request is done.
 */
#include "comseq_networkSetup.h"

#include "comManager.h"
#include "mapGetters.h"

#include <QHostAddress>

namespace {

// The only nonzero state: a remove is waiting for the device to close its socket.
constexpr int stateClosing = 1;

} // namespace

comseq_networkSetup::comseq_networkSetup(comManager *manager)
    : comSequencer(manager)
{ }

int comseq_networkSetup::start(const comContainer &request)
{
    m_commandName = request.name;
    m_params = request.map;
    m_state = 0;
    if (request.kind == requestKind::set) {
        report(store() ? resultCode::ok : resultCode::failed, m_params, 0, QString());
    } else if (request.kind == requestKind::remove) {
        if (m_manager->getDevStatus() == deviceStatus::online
            && sendToDevice(requestKind::set, QStringLiteral("cmd_CloseSocket")))
            m_state = stateClosing;
        else
            clearAndReport();
    }
    return m_state;
}

int comseq_networkSetup::abort()
{
    return m_state;
}

int comseq_networkSetup::receive(const QString &name, const QList<QVariantMap> &list)
{
    if (m_state != stateClosing)
        return m_state;
    if (name == QLatin1String("ntf_CloseSocket")) {
        clearAndReport();
    } else if (name == QLatin1String("cmd_CloseSocket") && !list.isEmpty() && isMine(list.first())
        && !isOk(list.first())) {
        clearAndReport();
    }
    return m_state;
}

bool comseq_networkSetup::store()
{
    QString pcIpAddr;
    QString pcMacAddr;
    QString devIpAddr;
    QString devMacAddr;
    quint32 devTcpTxPort = 0;
    if (!getMapString(pcIpAddr, m_params, "pcIpAddr")
        || !getMapString(pcMacAddr, m_params, "pcMacAddr")
        || !getMapString(devIpAddr, m_params, "devIpAddr")
        || !getMapString(devMacAddr, m_params, "devMacAddr")
        || !getMapUInt(devTcpTxPort, m_params, "devTcpTxPort"))
        return false;
    // Each address must parse as an IP address and the port must lie in 1 to 65535, so a port of 0
    // or 70000 fails the set.
    if (QHostAddress(pcIpAddr).isNull() || QHostAddress(devIpAddr).isNull() || pcMacAddr.isEmpty()
        || devMacAddr.isEmpty() || devTcpTxPort == 0 || devTcpTxPort > 65535)
        return false;
    return m_manager->storeConnectionInfo(
        pcIpAddr, pcMacAddr, devIpAddr, devMacAddr, int(devTcpTxPort));
}

// Whatever the device answered, the information is gone afterwards.
void comseq_networkSetup::clearAndReport()
{
    m_manager->clearConnectionInfo();
    report(resultCode::ok, m_params, 0, QString());
    m_state = 0;
}
