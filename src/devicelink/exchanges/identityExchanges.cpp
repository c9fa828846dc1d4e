/*
 * Builds and reads the identity and settings exchanges: the identify switch of the device and of a
 * wall panel, the device's KEY=VALUE info texts, its daylight-saving rule and clock, and the
 * identify notification. Every exchange here except the notification derives from
 * settingsSequencer. Its judge runs the base check, asks the class's readReply for result keys and
 * merges them into the stored request. Each get class has a protected constructor that takes the
 * reply size and address index. That lets its set class reuse the same reply reader under a write
 * address, with a longer reply where the device echoes more.
 */
#include "exchanges/identityExchanges.h"

#include "exchanges/deviceClock.h"
#include "exchanges/requestBlock.h"
#include "logging.h"
#include "mapGetters.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

namespace {

// Expected reply sizes with the result at index 0. A get identify holds the result and the switch
// (2), and its set adds the seconds (3). A panel reply puts the panel number before the switch (3,
// and 4 for a set).
constexpr int kIdentifyReplyParams = 2;
constexpr int kSetIdentifyReplyParams = 3;
constexpr int kPnlIdentifyReplyParams = 3;
constexpr int kSetPnlIdentifyReplyParams = 4;
constexpr int kDeviceInfoReplyParams = 2;
// The result, then the enable flag, start, end and offset of the rule.
constexpr int kDstReplyParams = 5;
constexpr int kClockReplyParams = 2;

constexpr int kMacParts = 6;
constexpr int kAddressParts = 4;

const QString kIdentify = QStringLiteral("identify");
const QString kSeconds = QStringLiteral("sec");
const QString kPanel = QStringLiteral("pnlNo");

// The switch of an identify request: "identify" as 1 or 0, then "sec" when
// the request has it.
bool appendSwitch(const QVariantMap &request, requestBlock &block)
{
    // A missing or unreadable "identify" fails the build; true goes out as 1 and false as 0.
    bool on = false;
    if (!getMapBool(on, request, "identify"))
        return false;
    block.u16(on ? 1 : 0);
    // Without "sec" the block holds the switch alone; a "sec" that is present but not an unsigned
    // 16-bit value fails the whole build instead of being dropped.
    if (!request.contains(kSeconds))
        return true;
    quint16 seconds = 0;
    if (!getMapUShort(seconds, request, "sec"))
        return false;
    block.u16(seconds);
    return true;
}

// An identify state as the device sends it: 0 off, 1 on, nothing else.
bool readSwitch(const ParameterData *parameter, QVariantMap &keys)
{
    const quint16 value = parameter->toU16();
    // A value of 2 or more fails readReply, so judge ends the exchange with error 0; for a
    // notification nothing is reported.
    if (value > 1)
        return false;
    keys.insert(kIdentify, value == 1);
    return true;
}

// Four parts that each read as hexadecimal ("C0.A8.00.0A") become the dotted
// decimal address; anything else stays as sent.
QString addressText(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char('.'));
    if (parts.size() != kAddressParts)
        return value;
    QStringList decimal;
    for (const QString &part : parts) {
        bool ok = false;
        const uint number = part.toUInt(&ok, 16);
        if (!ok)
            return value;
        decimal << QString::number(number);
    }
    return decimal.join(QLatin1Char('.'));
}

// Six ":"-separated parts are joined without separators.
QString macText(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(':'));
    // "00:11:22:33:44:55" becomes "001122334455"; five or seven parts come back as sent.
    return parts.size() == kMacParts ? parts.join(QString()) : value;
}

enum class infoValue { text, address, mac, ipMode };

struct infoKey
{
    deviceInfoSequencer::table table;
    const char *key;
    bool prefix; // any key starting with it
    const char *resultKey;
    infoValue value;
};

using T = deviceInfoSequencer::table;

// Rows are searched in order, and the first match within the asked table wins. IPMODE appears in
// both tables, so the table decides between devIpMode and devDhcpMode. Only CNAME matches by
// prefix, so "CNAME1" and "CNAME2" both land in devCardName, while the exact "IP" does not catch
// "IPMODE".
const infoKey kInfoKeys[] = {
    {T::identity, "IP", false, "devIpAddr", infoValue::address},
    {T::identity, "MAC", false, "devMacAddr", infoValue::mac},
    {T::identity, "DNAME", false, "devModel", infoValue::text},
    {T::identity, "DLABEL", false, "devLabel", infoValue::text},
    {T::identity, "DEVID", false, "devUnitID", infoValue::text},
    {T::identity, "CNAME", true, "devCardName", infoValue::text},
    {T::identity, "SERNO", false, "devSerialNo", infoValue::text},
    {T::identity, "PVER", false, "devFirmVersion", infoValue::text},
    {T::identity, "QVER", false, "devSyncVersion", infoValue::text},
    {T::identity, "DIPSW", false, "devDipSwitch", infoValue::text},
    {T::identity, "ROTSW", false, "devRotSwitch", infoValue::text},
    {T::identity, "IPMODE", false, "devIpMode", infoValue::ipMode},
    {T::network, "IPMODE", false, "devDhcpMode", infoValue::ipMode},
    {T::network, "UIP", false, "devUserIpAddr", infoValue::address},
    {T::network, "SUB", false, "devSubnetMask", infoValue::address},
    {T::network, "GATE", false, "devGateway", infoValue::address},
};

const infoKey *findInfoKey(T table, const QString &key)
{
    for (const infoKey &row : kInfoKeys) {
        if (row.table != table)
            continue;
        const QLatin1String name(row.key);
        if (row.prefix ? key.startsWith(name) : key == name)
            return &row;
    }
    return nullptr;
}

// Puts one "KEY=VALUE" text by the table; a key of another table, or an IP
// mode other than "DHCP" or "FIXED", puts nothing.
void readInfoText(T table, const QString &text, QVariantMap &keys)
{
    // The key is the text before the first "=". A text without "=" gets an empty value, which
    // comes out empty for text, address and MAC results and puts nothing for an IP mode.
    const QStringList parts = text.split(QLatin1Char('='));
    const infoKey *row = findInfoKey(table, parts.first());
    if (!row)
        return;
    const QString value = parts.size() >= 2 ? parts[1] : QString();
    const QString resultKey = QLatin1String(row->resultKey);
    switch (row->value) {
    case infoValue::text:
        keys.insert(resultKey, value);
        break;
    case infoValue::address:
        keys.insert(resultKey, addressText(value));
        break;
    case infoValue::mac:
        keys.insert(resultKey, macText(value));
        break;
    case infoValue::ipMode:
        // Any other text, an empty one included, leaves the key absent.
        if (value == QLatin1String("DHCP"))
            keys.insert(resultKey, 0);
        else if (value == QLatin1String("FIXED"))
            keys.insert(resultKey, 1);
        break;
    }
}

// Copies a parameter's bytes through ProByteArray into a QByteArray for the deviceClock readers.
QByteArray bytesOf(const ParameterData *parameter)
{
    ProByteArray bytes;
    parameter->toBytes(bytes);
    return bytes.toByteArray();
}

} // namespace

// readReply sees only a reply that passed the base check. When it refuses a value, its keys are
// dropped and error is set to 0, so the request map stays as it came. On success each result key
// adds to or overwrites the request key of the same name.
bool settingsSequencer::judge(const rcvMessageContainer &reply, quint32 &error)
{
    if (!singleStepSequencer::judge(reply, error))
        return false;
    QVariantMap keys;
    if (!readReply(reply.parameters, keys)) {
        qCDebug(lcDeviceLink).noquote()
            << QStringLiteral("settingsSequencer::judge() reply to %1 not taken").arg(name());
        error = 0;
        return false;
    }
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        m_request.insert(it.key(), it.value());
    return true;
}

seq_getIdentify::seq_getIdentify(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : seq_getIdentify(notify, device, name, kIdentifyReplyParams, deviceInterface::AddressRead)
{ }

seq_getIdentify::seq_getIdentify(IModuleNotify *notify, deviceInterface *device,
    const QString &name, int replyParams, int addressIndex)
    : settingsSequencer(notify, device, name, receivedId::identify, replyParams,
        StartFailure::Reported, addressIndex)
{ }

bool seq_getIdentify::readReply(const ParameterDatas &params, QVariantMap &keys) const
{
    return readSwitch(params.at(1), keys);
}

seq_setIdentify::seq_setIdentify(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : seq_getIdentify(notify, device, name, kSetIdentifyReplyParams, deviceInterface::AddressWrite)
{ }

bool seq_setIdentify::buildBlock(requestBlock &block) const
{
    return appendSwitch(m_request, block);
}

bool seq_setIdentify::readReply(const ParameterDatas &params, QVariantMap &keys) const
{
    if (!seq_getIdentify::readReply(params, keys))
        return false;
    // The echoed seconds are stored even when the request had no "sec".
    keys.insert(kSeconds, int(params.at(2)->toU16()));
    return true;
}

seq_getPnlIdentify::seq_getPnlIdentify(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : seq_getPnlIdentify(
        notify, device, name, kPnlIdentifyReplyParams, deviceInterface::AddressRead)
{ }

seq_getPnlIdentify::seq_getPnlIdentify(IModuleNotify *notify, deviceInterface *device,
    const QString &name, int replyParams, int addressIndex)
    : settingsSequencer(notify, device, name, receivedId::pnlIdentify, replyParams,
        StartFailure::Reported, addressIndex)
{ }

// Both get and set require "pnlNo"; the set appends the switch after it.
bool seq_getPnlIdentify::buildBlock(requestBlock &block) const
{
    quint16 panel = 0;
    if (!getMapUShort(panel, m_request, "pnlNo"))
        return false;
    block.u16(panel);
    return true;
}

bool seq_getPnlIdentify::readReply(const ParameterDatas &params, QVariantMap &keys) const
{
    // The panel number is put before the switch is checked, but a bad switch makes judge discard
    // every key.
    keys.insert(kPanel, int(params.at(1)->toU16()));
    return readSwitch(params.at(2), keys);
}

seq_setPnlIdentify::seq_setPnlIdentify(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : seq_getPnlIdentify(
        notify, device, name, kSetPnlIdentifyReplyParams, deviceInterface::AddressWrite)
{ }

bool seq_setPnlIdentify::buildBlock(requestBlock &block) const
{
    // The && stops at a missing panel number, so the switch is never appended to a half-built
    // block; the order is panel, switch, then seconds.
    return seq_getPnlIdentify::buildBlock(block) && appendSwitch(m_request, block);
}

bool seq_setPnlIdentify::readReply(const ParameterDatas &params, QVariantMap &keys) const
{
    if (!seq_getPnlIdentify::readReply(params, keys))
        return false;
    keys.insert(kSeconds, int(params.at(3)->toU16()));
    return true;
}

deviceInfoSequencer::deviceInfoSequencer(IModuleNotify *notify, deviceInterface *device,
    const QString &name, receivedId replyId, table texts)
    : settingsSequencer(notify, device, name, replyId, kDeviceInfoReplyParams,
        StartFailure::Reported, deviceInterface::AddressRead)
    , m_table(texts)
{ }

bool deviceInfoSequencer::readReply(const ParameterDatas &params, QVariantMap &keys) const
{
    // A later text of the same key replaces the earlier; the absent tail of
    // a block that announced more than it held carries no text.
    for (qsizetype i = 1; i < params.storedCount(); ++i)
        readInfoText(m_table, params.at(i)->toString(), keys);
    // Unknown keys or IP modes put nothing but never fail the exchange.
    return true;
}

seq_existCheck::seq_existCheck(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : deviceInfoSequencer(notify, device, name, receivedId::existCheck, table::identity)
{ }

seq_getNetSettingInfo::seq_getNetSettingInfo(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : deviceInfoSequencer(notify, device, name, receivedId::netSettingInfo, table::network)
{ }

seq_getDstInfo::seq_getDstInfo(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : seq_getDstInfo(notify, device, name, deviceInterface::AddressRead)
{ }

seq_getDstInfo::seq_getDstInfo(
    IModuleNotify *notify, deviceInterface *device, const QString &name, int addressIndex)
    : settingsSequencer(notify, device, name, receivedId::dstInfo, kDstReplyParams,
        StartFailure::Reported, addressIndex)
{ }

bool seq_getDstInfo::readReply(const ParameterDatas &params, QVariantMap &keys) const
{
    // Parameters 1 to 4 are the enable byte, start bytes, end bytes and offset, passed to
    // deviceClock in that order.
    return deviceClock::readDstRule(params.at(1)->toU8(), bytesOf(params.at(2)),
        bytesOf(params.at(3)), params.at(4)->toU16(), keys);
}

seq_setDstInfo::seq_setDstInfo(IModuleNotify *notify, deviceInterface *device, const QString &name)
    : seq_getDstInfo(notify, device, name, deviceInterface::AddressWrite)
{ }

bool seq_setDstInfo::buildBlock(requestBlock &block) const
{
    deviceClock::dstRule rule;
    if (!deviceClock::buildDstRule(m_request, rule))
        return false;
    // Written in the order the reply is read back. A request that deviceClock cannot turn into a
    // rule fails the build.
    block.u8(rule.enable ? 1 : 0).bytes(rule.start).bytes(rule.end).s16(rule.offsetMinutes);
    return true;
}

seq_getClockCycle::seq_getClockCycle(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : seq_getClockCycle(notify, device, name, deviceInterface::AddressRead)
{ }

seq_getClockCycle::seq_getClockCycle(
    IModuleNotify *notify, deviceInterface *device, const QString &name, int addressIndex)
    : settingsSequencer(notify, device, name, receivedId::clockCycle, kClockReplyParams,
        StartFailure::Reported, addressIndex)
{ }

bool seq_getClockCycle::readReply(const ParameterDatas &params, QVariantMap &keys) const
{
    return deviceClock::readClockBlock(bytesOf(params.at(1)), keys);
}

seq_setClockCycle::seq_setClockCycle(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : seq_getClockCycle(notify, device, name, deviceInterface::AddressWrite)
{ }

bool seq_setClockCycle::buildBlock(requestBlock &block) const
{
    // The time is taken when the block is built; no request key is read.
    block.bytes(deviceClock::clockBlock(deviceClock::now()));
    return true;
}

bool notify_identify::onReceive(int, receivedId, rcvMessageContainer *message)
{
    // A notification has no result, so the switch is parameter 0.
    if (!checkParams(message, 1, nullptr, false))
        return false;
    QVariantMap keys;
    // A switch above 1 reports nothing; false is returned either way.
    if (readSwitch(message->parameters.at(0), keys))
        reportList(QStringLiteral("ntf_Identify"), keys);
    return false;
}
