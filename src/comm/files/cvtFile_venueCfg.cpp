/*
 * Turns the venue configuration document into lists of entries and into the binary venue file, and
 * reads that file's identity block back. toDevice orders the devices by unit number through
 * devicesByUnit. For each device it writes a tagged 100-byte record from appendRecord, followed by
 * the device's 19-slot unit block from appendUnitSlots. The MD5 of that body goes into a 20-byte
 * identity record written ahead of it, which readDevCfg reads back. deviceList and findDevice work
 * on the same document but only copy attributes into maps.
 */
#include "files/cvtFile_venueCfg.h"

#include "files/fileTag.h"
#include "md5.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QDomNodeList>
#include <QMap>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <array>

namespace {

const QString configurationTag = QStringLiteral("Configuration");
const QString deviceTag = QStringLiteral("device");
const QString ioTag = QStringLiteral("io");

// Record layout: unit number at bytes 0-1 and QLIX position at 2-3, both little-endian, model text
// at 4-19, name text at 20-87, and zeros in the rest.
constexpr int recordSize = 100;
constexpr int devCfgRecordSize = 20;
// The slots cover addresses 0x400 to 0x412, that is 1024 to 1042 as written in decimal in the
// document.
constexpr int slotCount = 19;
constexpr quint16 firstSlotAddress = 0x400;
constexpr qsizetype modelField = 16;
constexpr qsizetype nameField = 68;
constexpr qsizetype modelOffset = 4;
constexpr qsizetype nameOffset = 20;

bool readUShort(const QDomElement &element, const QString &attribute, quint16 &value)
{
    bool ok = false;
    value = element.attribute(attribute).toUShort(&ok, 10);
    return ok;
}

// Non-numeric text reads as 0, and a value above 65535 keeps only its low 16 bits, e.g. "70000"
// gives 4464.
quint16 textToUShort(const QVariant &text)
{
    return quint16(text.toString().toUInt());
}

// The mode is stored as a number; the other values are stored as the attribute text, empty when
// absent.
QVariantMap entryMap(const QDomElement &element, quint16 qlixMode)
{
    return {
        {QStringLiteral("devQLIXMode"), QVariant::fromValue(qlixMode)},
        {QStringLiteral("devUID"), element.attribute(QStringLiteral("deviceID"))},
        {QStringLiteral("devUnitID"), element.attribute(QStringLiteral("unitID"))},
        {QStringLiteral("devModel"), element.attribute(QStringLiteral("type"))},
        {QStringLiteral("devQLIXPos"), element.attribute(QStringLiteral("qlixNo"))},
        {QStringLiteral("devLabel"), element.attribute(QStringLiteral("label"))},
    };
}

// Appends the 100-byte record of a device or unit; false when a number does
// not read or a name does not fit its zero-terminated field.
bool appendRecord(const QDomElement &element, QByteArray &out)
{
    quint16 unit = 0;
    quint16 qlixPos = 0;
    if (!readUShort(element, QStringLiteral("unitID"), unit)
        || !readUShort(element, QStringLiteral("qlixNo"), qlixPos))
        return false;
    const QString model = element.attribute(QStringLiteral("type"));
    const QByteArray modelBytes = model.toUtf8();
    // The unit number goes in at least three upper-case hex digits, e.g. unit 26 starts the name
    // with O01A; the fixed text and the model follow.
    const QByteArray nameBytes
        = (QString::asprintf("O%03X-Ostrel-", unsigned(unit)) + model).toUtf8();
    // The >= test keeps at least one zero byte at the end of each field, so a model may be at most
    // 15 UTF-8 bytes.
    if (modelBytes.size() >= modelField || nameBytes.size() >= nameField)
        return false;
    QByteArray record(recordSize, '\0');
    qToLittleEndian<quint16>(unit, record.data());
    qToLittleEndian<quint16>(qlixPos, record.data() + 2);
    record.replace(modelOffset, modelBytes.size(), modelBytes);
    record.replace(nameOffset, nameBytes.size(), nameBytes);
    out.append(record);
    return true;
}

// The "_DEVICE_" block: slot i holds the unit at address 0x400 + i. Units at
// other addresses are left out; an unreadable or shared address refuses.
bool appendUnitSlots(const QDomElement &device, QByteArray &out)
{
    std::array<QDomElement, slotCount> slotUnits;
    QSet<quint16> addresses;
    const QDomNodeList units = device.elementsByTagName(ioTag);
    for (int i = 0; i < units.count(); ++i) {
        const QDomElement unit = units.at(i).toElement();
        quint16 address = 0;
        // Addresses are read in decimal. A shared address refuses even when it falls outside the
        // slots.
        if (!readUShort(unit, QStringLiteral("addr"), address) || addresses.contains(address))
            return false;
        addresses.insert(address);
        // E.g. address 1030 lands in slot 6, while 1050 is checked but not written.
        if (address >= firstSlotAddress && address < firstSlotAddress + slotCount)
            slotUnits[address - firstSlotAddress] = unit;
    }
    if (!appendFileTag(QStringLiteral("_DEVICE_"), 1, 100, slotCount, recordSize, out))
        return false;
    for (const QDomElement &unit : slotUnits) {
        // An empty slot is 100 zero bytes, so the block always holds 19 records.
        if (unit.isNull())
            out.append(QByteArray(recordSize, '\0'));
        else if (!appendRecord(unit, out))
            return false;
    }
    return true;
}

// The root's devices in ascending order of unit number, and the unit number
// of the first device with the given UID. A unit number that does not read,
// one that two devices share, or no device with the UID refuses.
bool devicesByUnit(
    const QDomElement &root, const QString &devUID, QList<QDomElement> &devices, quint16 &ownUnit)
{
    QMap<quint16, QDomElement> byUnit;
    bool ownFound = false;
    // Only direct children of the root count as devices here.
    for (QDomElement device = root.firstChildElement(deviceTag); !device.isNull();
         device = device.nextSiblingElement(deviceTag)) {
        quint16 unit = 0;
        if (!readUShort(device, QStringLiteral("unitID"), unit) || byUnit.contains(unit))
            return false;
        byUnit.insert(unit, device);
        // Only devices are matched here, not units, and only the first match sets the unit number.
        if (!ownFound && device.attribute(QStringLiteral("deviceID")) == devUID) {
            ownFound = true;
            ownUnit = unit;
        }
    }
    // QMap iterates by key, so the list comes out in ascending unit order.
    devices = byUnit.values();
    return ownFound;
}

QString hexDigest(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex().toUpper());
}

} // namespace

cvtFile_venueCfg::cvtFile_venueCfg(const QString &devUID)
    : cvtFile(QVariantMap())
    , m_devUID(devUID)
{ }

cvtFile_venueCfg::~cvtFile_venueCfg() = default;

bool cvtFile_venueCfg::deviceList(const QByteArray &configuration, QList<QVariantMap> &entries)
{
    const QDomElement root = domFromBytes(configuration).documentElement();
    if (root.tagName() != configurationTag)
        return false;
    // A missing or unreadable mode reads as 0.
    const quint16 qlixMode = root.attribute(QStringLiteral("qlixMode")).toUShort(nullptr, 10);
    for (QDomElement device = root.firstChildElement(deviceTag); !device.isNull();
         device = device.nextSiblingElement(deviceTag)) {
        entries.append(entryMap(device, qlixMode));
        // Units are searched at any depth below the device.
        const QDomNodeList units = device.elementsByTagName(ioTag);
        for (int i = 0; i < units.count(); ++i)
            entries.append(entryMap(units.at(i).toElement(), qlixMode));
    }
    return true;
}

bool cvtFile_venueCfg::findDevice(
    const QByteArray &configuration, QString &label, quint16 &qlixPos, quint16 &qlixMode)
{
    QList<QVariantMap> entries;
    // A missing UID, empty input or a wrong root leaves all three outputs unchanged.
    if (m_devUID.isEmpty() || configuration.isEmpty() || !deviceList(configuration, entries))
        return false;
    // Devices and units are searched together in document order, so a unit with the UID can match
    // before a later device.
    const auto found
        = std::find_if(entries.cbegin(), entries.cend(), [this](const QVariantMap &entry) {
              return entry.value(QStringLiteral("devUID")).toString() == m_devUID;
          });
    if (found == entries.cend())
        return false;
    label = found->value(QStringLiteral("devLabel")).toString();
    qlixPos = textToUShort(found->value(QStringLiteral("devQLIXPos")));
    qlixMode = textToUShort(found->value(QStringLiteral("devQLIXMode")));
    return true;
}

bool cvtFile_venueCfg::toDevice(
    const QByteArray &configuration, QByteArray &venueFile, quint16 &unitNo, QString &digestText)
{
    if (m_devUID.isEmpty() || configuration.isEmpty())
        return false;
    const QDomElement root = domFromBytes(configuration).documentElement();
    if (root.tagName() != configurationTag)
        return false;

    QList<QDomElement> devices;
    quint16 ownUnit = 0;
    if (!devicesByUnit(root, m_devUID, devices, ownUnit))
        return false;

    QByteArray body;
    if (!appendFileTag(QStringLiteral("_VENUE_"), 1, 100, 1, 0, body))
        return false;
    for (const QDomElement &device : std::as_const(devices)) {
        if (!appendFileTag(QStringLiteral("_ZOR_"), 1, 100, 1, recordSize, body)
            || !appendRecord(device, body) || !appendUnitSlots(device, body))
            return false;
    }
    // The digest covers the body only: neither the identity record written before it nor the end
    // tag after it.
    const QByteArray digest = md5Buffer(body.constData(), body.size());
    // Identity record: unit number little-endian at bytes 0-1, two zero bytes, then the 16-byte
    // MD5 at bytes 4-19.
    QByteArray identity(devCfgRecordSize, '\0');
    qToLittleEndian<quint16>(ownUnit, identity.data());
    identity.replace(4, digest.size(), digest);
    QByteArray file;
    if (!appendFileTag(QStringLiteral("_DEV_CFG_"), 1, 100, 1, devCfgRecordSize, file))
        return false;
    file.append(identity);
    file.append(body);
    if (!appendFileTag(QStringLiteral("END TAG"), 1, 100, 1, 0, file))
        return false;

    venueFile = file;
    unitNo = ownUnit;
    digestText.append(hexDigest(digest));
    return true;
}

bool cvtFile_venueCfg::readDevCfg(const QByteArray &venueFile, quint16 &unitNo, QString &digestText)
{
    fileTag tag;
    // The header must match what toDevice writes, and recordsFit checks that the 20-byte record is
    // really present before it is read.
    if (!fileTag::read(venueFile, 0, tag) || tag.name != QLatin1String("_DEV_CFG_")
        || tag.word24 != 1 || tag.word28 != 100 || tag.count != 1 || tag.size != devCfgRecordSize
        || !tag.recordsFit(venueFile, 0))
        return false;
    const char *record = venueFile.constData() + fileTag::headerSize;
    unitNo = qFromLittleEndian<quint16>(record);
    // The digest is read as stored; it is not checked against the body.
    digestText.append(hexDigest(QByteArray(record + 4, CMD5::digestSize)));
    return true;
}
