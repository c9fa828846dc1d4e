/*
 * Reads and writes the device's general string settings. A table maps each request type and
 * direction to a key pattern such as "CURSCNNO[%1]", the request key that holds the index and the
 * one that holds the byte value. start picks the row, buildBlock forms "KEY[n]" or
 * "KEY[n]=<byte>", and takeReply stores either the reply's last byte or, for a text row, the part
 * after "=" under "voltage". seq_reboot sends "REBOOT" once, and notify_generalStr turns
 * "FLASH_WRITING=..." into "ntf_FlashWriting".
 */
#include "exchanges/generalStrExchanges.h"

#include "exchanges/requestBlock.h"
#include "logging.h"
#include "mapGetters.h"
#include "session/deviceInterface.h"
#include "session/rcvMessageContainer.h"

// A row is matched on type and direction together; a type asked in the direction it has no row for
// gets no key.
struct generalKey
{
    requestType type;
    bool writes;
    const char *key; // "%1": the index in decimal
    const char *indexKey;
    const char *valueKey; // the byte written, and the byte of the reply; null: a text
};

namespace {

constexpr int kReplyParams = 2;
constexpr quint32 kByteMax = 0xFF;

const generalKey kKeys[] = {
    {requestType::getGeneralCurScnNo, false, "CURSCNNO[%1]", "ampExecNo", "scnNo"},
    {requestType::getGeneralEditFlg, false, "EDIT_FLAG[%1]", "ampExecNo", "modify"},
    {requestType::getGeneralGpiInVoltage, false, "GPIIN_VOLTAGE[%1]", "chNo", nullptr},
    {requestType::getGeneralSync, false, "SYNCHRONISING[%1]", "ampExecNo", "offon"},
    {requestType::setGeneralCurScnNo, true, "CURSCNNO[%1]", "ampExecNo", "scnNo"},
    {requestType::setGeneralEditFlg, true, "EDIT_FLAG[%1]", "ampExecNo", "modify"},
    {requestType::setGeneralSync, true, "SYNCHRONISING[%1]", "ampExecNo", "offon"},
};

const QString kVoltageKey = QStringLiteral("voltage");
const QByteArray kReboot = QByteArrayLiteral("REBOOT");
const QString kFlashWriting = QStringLiteral("FLASH_WRITING");
const QString kOn = QStringLiteral("ON");

const generalKey *findKey(requestType type, bool writes)
{
    for (const generalKey &key : kKeys) {
        if (key.type == type && key.writes == writes)
            return &key;
    }
    return nullptr;
}

bool getByte(quint8 &out, const QVariantMap &map, const char *key)
{
    quint32 value = 0;
    // Values above 255 are refused rather than cut: 256 fails.
    if (!getMapUInt(value, map, key) || value > kByteMax)
        return false;
    out = quint8(value);
    return true;
}

} // namespace

generalStrSequencer::generalStrSequencer(
    IModuleNotify *notify, deviceInterface *device, const QString &name, bool writes)
    : singleStepSequencer(notify, device, name, receivedId::generalStr, kReplyParams,
        StartFailure::Reported,
        writes ? deviceInterface::AddressWrite : deviceInterface::AddressRead)
    , m_writes(writes)
{ }

bool generalStrSequencer::start(int cancelled, requestType type, cmndContainer *request)
{
    // A request type with no row for this direction is refused here, so m_key is set whenever the
    // base start runs.
    m_key = findKey(type, m_writes);
    if (!request || !m_key)
        return false;
    return singleStepSequencer::start(cancelled, type, request);
}

bool generalStrSequencer::buildBlock(requestBlock &block) const
{
    quint8 index = 0;
    if (!getByte(index, m_request, m_key->indexKey))
        return false;
    // Index 3 gives "CURSCNNO[3]"; a write with scnNo 5 appends '=' and the raw byte 0x05, not the
    // digit '5'.
    QByteArray text = QString::fromLatin1(m_key->key).arg(index).toUtf8();
    if (m_writes) {
        quint8 value = 0;
        if (!getByte(value, m_request, m_key->valueKey))
            return false;
        text.append('=').append(char(value));
    }
    block.bytes(text);
    return true;
}

void generalStrSequencer::takeReply(const rcvMessageContainer &reply)
{
    const ParameterData *value = reply.parameters.at(1);
    if (!m_key->valueKey) {
        // A reply of "X=12.3" stores "12.3" under "voltage"; a reply with no '=' or with more than
        // one stores nothing.
        const QStringList parts = value->toString().split(QLatin1Char('='));
        if (parts.size() == 2)
            m_request.insert(kVoltageKey, parts[1]);
        return;
    }
    ProByteArray bytes;
    value->toBytes(bytes);
    const QByteArray text = bytes.toByteArray();
    // Only the last byte counts: a reply ending in 0x05 stores 5, and an empty one stores 0.
    const quint32 last = text.isEmpty() ? 0 : quint8(text.back());
    m_request.insert(QLatin1String(m_key->valueKey), QVariant::fromValue(last));
}

seq_getGeneralStr::seq_getGeneralStr(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : generalStrSequencer(notify, device, name, false)
{ }

seq_setGeneralStr::seq_setGeneralStr(
    IModuleNotify *notify, deviceInterface *device, const QString &name)
    : generalStrSequencer(notify, device, name, true)
{ }

bool seq_reboot::start(int, requestType type, cmndContainer *request)
{
    if (!request || !device())
        return false;
    requestBlock block;
    block.bytes(kReboot);
    // A failed send is only logged; start returns false in every case.
    if (!block.isValid() || !send(type, deviceInterface::AddressWrite, block.parameters(), false))
        qCDebug(lcDeviceLink).noquote() << "seq_reboot::start() send failed";
    return false;
}

bool notify_generalStr::onReceive(int, receivedId, rcvMessageContainer *message)
{
    if (!checkParams(message, 1, nullptr, false))
        return false;
    const QStringList parts = message->parameters.at(0)->toString().split(QLatin1Char('='));
    // "FLASH_WRITING=ON" reports offon true and any other value false; other keys are ignored, and
    // "A=B=C" uses B.
    if (parts.size() >= 2 && parts[0] == kFlashWriting)
        reportList(
            QStringLiteral("ntf_FlashWriting"), {{QStringLiteral("offon"), parts[1] == kOn}});
    return false;
}
