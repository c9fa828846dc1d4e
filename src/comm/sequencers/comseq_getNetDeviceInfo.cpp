/*
 * Gathers a device's identity and network settings in two stepped requests. begin seeds m_result
 * with the request map, the cmd_ExistCheck reply adds identity texts, switch bytes and a
 * sync-compatibility flag, and the cmd_NetSettingInfo reply adds the stored addresses before the
 * whole map is reported.
 */
#include "comseq_getNetDeviceInfo.h"

#include "mapGetters.h"

namespace {

constexpr int identityStep = 1; // then the network settings

const QString ownSyncVersion = QStringLiteral("V1.00");
constexpr quint8 ipModeSwitch = 0x20;

const char *const identityTexts[] = {"devIpAddr", "devMacAddr", "devModel", "devLabel", "devUnitID",
    "devCardName", "devSerialNo", "devFirmVersion", "devSyncVersion"};

void copyText(QVariantMap &to, const char *toKey, const QVariantMap &from, const char *fromKey)
{
    QString text;
    // A missing or unreadable field is left out of the result.
    if (getMapString(text, from, fromKey))
        to.insert(QLatin1String(toKey), text);
}

void copyByte(QVariantMap &to, const char *key, const QVariantMap &from)
{
    quint8 value = 0;
    if (getMapUChar(value, from, key))
        to.insert(QLatin1String(key), QVariant::fromValue(value));
}

// Whether a device of this synchronisation version works with ours: the
// same version, the same major part, or a major part ending alike.
bool isSyncCompatible(const QVariantMap &identity)
{
    QString version;
    if (!getMapString(version, identity, "devSyncVersion"))
        return false;
    if (version == ownSyncVersion)
        return true;
    // Example: "V1.00" gives the major part "V1", so a device reporting "V1.05" has the same major
    // part and counts as compatible.
    const QString theirs = version.split(QLatin1Char('.')).first();
    const QString ours = ownSyncVersion.split(QLatin1Char('.')).first();
    if (theirs == ours)
        return true;
    // The last characters of the major parts are compared without regard to case; for example
    // "X1.20" ends in 1 like ours "V1" and counts as compatible.
    return !theirs.isEmpty() && theirs.back().toUpper() == ours.back().toUpper();
}

} // namespace

comseq_getNetDeviceInfo::comseq_getNetDeviceInfo(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::get, 2, reporting::stepped)
{ }

void comseq_getNetDeviceInfo::begin()
{
    m_result = reportMap();
    sendStep(requestKind::get, QStringLiteral("cmd_ExistCheck"), {}, "Get exist check info");
}

void comseq_getNetDeviceInfo::onReply(const QVariantMap &reply)
{
    if (!isOk(reply)) {
        fail();
        return;
    }
    // The state tells which reply this is: 1 for the identity, 2 for the network settings.
    if (m_state == identityStep) {
        takeIdentity(reply);
        sendStep(
            requestKind::get, QStringLiteral("cmd_NetSettingInfo"), {}, "Get net setting info");
    } else {
        takeNetSettings(reply);
        complete(m_result);
    }
}

bool comseq_getNetDeviceInfo::acceptsAbort() const
{
    // Only the identity step may be cut short.
    return m_state == identityStep;
}

void comseq_getNetDeviceInfo::takeIdentity(const QVariantMap &reply)
{
    for (const char *key : identityTexts)
        copyText(m_result, key, reply, key);
    copyByte(m_result, "devDipSwitch", reply);
    quint8 dipSwitch = 0;
    // Bit 0x20 of the DIP switch byte sets devIpMode to 1, otherwise it is 0; for example 0x24
    // gives 1.
    if (getMapUChar(dipSwitch, reply, "devDipSwitch"))
        m_result.insert(QStringLiteral("devIpMode"),
            QVariant::fromValue(quint8((dipSwitch & ipModeSwitch) ? 1 : 0)));
    copyByte(m_result, "devRotSwitch", reply);
    m_result.insert(QStringLiteral("devSyncFlag"), isSyncCompatible(reply));
}

void comseq_getNetDeviceInfo::takeNetSettings(const QVariantMap &reply)
{
    copyByte(m_result, "devDhcpMode", reply);
    // When present, the device's user IP address replaces the devIpAddr taken from the identity
    // reply, since both use the same key.
    copyText(m_result, "devIpAddr", reply, "devUserIpAddr");
    copyText(m_result, "devSubnetMask", reply, "devSubnetMask");
    copyText(m_result, "devGateway", reply, "devGateway");
}
