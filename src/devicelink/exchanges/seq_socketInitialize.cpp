/*
 * Carries out socket open and close requests on the device interface directly. start copies the
 * request's parameters, opens or closes, and reports ok or failed at once, so no reply is ever
 * awaited and onReceive ignores everything.
 */
#include "exchanges/seq_socketInitialize.h"

#include "mapGetters.h"
#include "session/cmndContainer.h"
#include "session/deviceInterface.h"

#include <QHostAddress>

bool seq_socketInitialize::start(int, requestType, cmndContainer *request)
{
    if (!request)
        return false;
    m_request = request->parameters;
    bool done = false;
    // Any name other than cmd_OpenSocket closes; a missing device counts as failed.
    if (name() == QLatin1String("cmd_OpenSocket"))
        done = open();
    else
        done = device() && device()->close();
    reportResult(done ? resultCode::ok : resultCode::failed, m_request, 0);
    return false;
}

bool seq_socketInitialize::onReceive(int, receivedId, rcvMessageContainer *)
{
    return false;
}

bool seq_socketInitialize::open()
{
    QString pcIp;
    QString pcMac;
    QString devIp;
    QString devMac;
    quint32 port = 0;
    // All five keys must be present, else the open fails without touching the device.
    if (!getMapString(pcIp, m_request, "pcIpAddr") || !getMapString(pcMac, m_request, "pcMacAddr")
        || !getMapString(devIp, m_request, "devIpAddr")
        || !getMapString(devMac, m_request, "devMacAddr")
        || !getMapUInt(port, m_request, "devTcpTxPort"))
        return false;
    const QHostAddress pcAddress(pcIp);
    const QHostAddress deviceAddress(devIp);
    return device() && device()->open(pcAddress, pcMac, deviceAddress, devMac, quint16(port));
}
