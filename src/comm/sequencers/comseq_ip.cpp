/*
 * Writes the device's DHCP mode and any given address, netmask and gateway as one parameter list.
 * readSettings checks the request, appendParameter reads each parameter's record from the model
 * and sets its value, and begin sends the list in one cmd_Prm setList request. An invalid setting
 * or a refused model read fails the operation before anything is sent.
 */
#include "comseq_ip.h"

#include "comManager.h"
#include "mapGetters.h"
#include "parameterCodes.h"

#include <QStringList>

namespace {

// Memory 0, component 1, element 1: the device's network settings, the
// addresses one octet per index, the first (most significant) at index 0.
constexpr quint16 dhcpPrm = 3;
constexpr quint16 addressPrm = 1;
constexpr quint16 netmaskPrm = 4;
constexpr quint16 gatewayPrm = 5;

// Four dotted decimal octets 0-255, nothing else.
std::optional<quint32> dottedAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    quint32 address = 0;
    for (const QString &part : parts) {
        // At most three digits are allowed, so "0010" is refused while "010" reads as 10.
        if (part.isEmpty() || part.size() > 3)
            return std::nullopt;
        for (QChar c : part) {
            // Only ASCII digits pass, so signs and spaces are refused.
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        const uint octet = part.toUInt();
        if (octet > 255)
            return std::nullopt;
        address = (address << 8) | octet;
    }
    return address;
}

// An empty setting is left alone; any other must be an address.
bool readAddress(const QVariantMap &request, const char *key, std::optional<quint32> &out)
{
    QString text;
    // A missing key leaves the text empty, which counts the same as an empty setting.
    getMapString(text, request, key);
    if (text.isEmpty())
        return true;
    // A present but malformed address fails the whole request.
    out = dottedAddress(text);
    return out.has_value();
}

} // namespace

comseq_ip::comseq_ip(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::set, 0, reporting::plain)
{ }

bool comseq_ip::readSettings(const QVariantMap &request, settings &out)
{
    QString dhcp;
    // dhcp must be exactly "0" or "1".
    if (!getMapString(dhcp, request, "dhcp")
        || (dhcp != QLatin1String("0") && dhcp != QLatin1String("1")))
        return false;
    out.dhcp = dhcp.toUInt();
    return readAddress(request, "ip", out.ip) && readAddress(request, "netmask", out.netmask)
        && readAddress(request, "gateway", out.gateway);
}

void comseq_ip::begin()
{
    settings written;
    QList<QVariantMap> list;
    // The DHCP parameter is always written as a whole record. The addresses are appended only when
    // given, in the order address, netmask, gateway, with four entries each.
    if (!readSettings(m_params, written)
        || !appendParameter(list, dhcpPrm, 0, QVariant::fromValue(written.dhcp), true)
        || (written.ip && !appendAddress(list, addressPrm, *written.ip))
        || (written.netmask && !appendAddress(list, netmaskPrm, *written.netmask))
        || (written.gateway && !appendAddress(list, gatewayPrm, *written.gateway))) {
        fail();
        return;
    }
    // The write awaits no reply, and a device may take a new address only on
    // its restart, so reading the settings back would not tell: the write
    // sent is the success.
    if (sendToDevice(requestKind::setList, QStringLiteral("cmd_Prm"), m_params, list))
        complete();
    else
        fail();
}

bool comseq_ip::appendParameter(
    QList<QVariantMap> &list, quint16 prmNo, quint32 index, const QVariant &value, bool fullRecord)
{
    QVariantMap parameter{{QStringLiteral("mem"), QStringLiteral("0")},
        {QStringLiteral("cpt"), QStringLiteral("1")}, {QStringLiteral("elm"), QStringLiteral("1")},
        {QStringLiteral("xPos"), QStringLiteral("0")},
        {QStringLiteral("yPos"), QStringLiteral("0")},
        {QStringLiteral("prmNo"), QString::number(prmNo)},
        {QStringLiteral("index"), QString::number(index)}};
    // Only the DHCP parameter asks for the whole record; the address octets use the default read.
    if (fullRecord)
        parameter.insert(QStringLiteral("flags"), prmRead::wholeRecord);
    // The model read fills the same map first, so the val inserted next takes precedence over any
    // val the read left there.
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_Prm"), parameter))
        return false;
    parameter.insert(QStringLiteral("val"), value);
    list.append(parameter);
    return true;
}

bool comseq_ip::appendAddress(QList<QVariantMap> &list, quint16 prmNo, quint32 address)
{
    for (quint32 index = 0; index < 4; ++index) {
        // Index 0 takes the top byte; for example 0xC0A8010A yields 192, 168, 1 and 10 for indexes
        // 0 to 3.
        const quint8 octet = quint8(address >> (24 - 8 * index));
        if (!appendParameter(list, prmNo, index, QVariant::fromValue(octet), false))
            return false;
    }
    return true;
}
