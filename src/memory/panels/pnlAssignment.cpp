/*
 * Reads one panel slot's assignment from a request or file map into a fresh map, which replaces
 * `attributes` only when the whole read succeeds. The code and slot number are read first, and the
 * code then picks which helpers run. An address is optional and is kept all or nothing. The level,
 * number, song and pause fields are required for their codes, and a missing one refuses the
 * assignment. `songId` reads back the preset id that a song read stored.
 */
#include "pnlAssignment.h"

#include "fileHelpers.h"
#include "mapGetters.h"

namespace {

const char *const keyCode = "pnlAssign";
const char *const keySlot = "pnlPrmNo";
const QString keySongId = QStringLiteral("cptPstId");

// A parameter's address is kept only when every part of it reads.
void readAddress(const QVariantMap &map, QVariantMap &attributes)
{
    QString device;
    quint32 mem = 0;
    quint32 cpt = 0;
    quint16 elm = 0;
    quint16 xPos = 0;
    quint16 yPos = 0;
    quint16 prmNo = 0;
    quint32 index = 0;
    // A missing or unreadable part drops the whole address without refusing the assignment. For
    // example, a map with "devUID" and "mem" but no "cpt" adds nothing.
    if (!getMapString(device, map, "devUID") || !getMapUInt(mem, map, "mem")
        || !getMapUInt(cpt, map, "cpt") || !getMapUShort(elm, map, "elm")
        || !getMapUShort(xPos, map, "xPos") || !getMapUShort(yPos, map, "yPos")
        || !getMapUShort(prmNo, map, "prmNo") || !getMapUInt(index, map, "index"))
        return;
    // The 16-bit parts are wrapped with fromValue so that the variants keep them as quint16 rather
    // than promoting them to int.
    attributes.insert(
        {{"devUID", device}, {"mem", mem}, {"cpt", cpt}, {"elm", QVariant::fromValue(elm)},
            {"xPos", QVariant::fromValue(xPos)}, {"yPos", QVariant::fromValue(yPos)},
            {"prmNo", QVariant::fromValue(prmNo)}, {"index", index}});
}

bool readLevel(const QVariantMap &map, QVariantMap &attributes)
{
    float upper = 0;
    float lower = 0;
    bool mute = false;
    bool nominalOn = false;
    float nominalVal = 0;
    quint32 nominalPos = 0;
    quint32 sensitivity = 0;
    bool acceleration = false;
    // Unlike the address, every level field is required, so one missing or unreadable field
    // refuses the whole assignment.
    if (!getMapFloat(upper, map, "upperLimit") || !getMapFloat(lower, map, "lowerLimit")
        || !getMapBool(mute, map, "mute") || !getMapBool(nominalOn, map, "nominalOn")
        || !getMapFloat(nominalVal, map, "nominalVal") || !getMapUInt(nominalPos, map, "nominalPos")
        || !getMapUInt(sensitivity, map, "sensitivity")
        || !getMapBool(acceleration, map, "accelaration"))
        return false;
    attributes.insert({{"upperLimit", upper}, {"lowerLimit", lower}, {"mute", mute},
        {"nominalOn", nominalOn}, {"nominalVal", nominalVal}, {"nominalPos", nominalPos},
        {"sensitivity", sensitivity}, {"accelaration", acceleration}});
    return true;
}

bool readNumber(const QVariantMap &map, const char *key, QVariantMap &attributes)
{
    quint32 number = 0;
    if (!getMapUInt(number, map, key))
        return false;
    // The number is stored under the key it was read from, for example "scnNo" for a recall.
    attributes.insert(QLatin1String(key), number);
    return true;
}

// The song's place is copied as the caller gave it; its settings live in the
// player library under the preset id.
bool readSong(const QVariantMap &map, QVariantMap &attributes, bool &needsSong)
{
    // Each place key only has to be present; its value is copied as it is, without any type check.
    for (const char *key : songPlaceKeys) {
        if (!map.contains(QLatin1String(key)))
            return false;
        attributes.insert(QLatin1String(key), map.value(QLatin1String(key)));
    }
    // An absent id reads as an empty string, so an absent id and an empty id both set `needsSong`
    // and store no id.
    const QString id = map.value(keySongId).toString();
    needsSong = id.isEmpty();
    if (needsSong)
        return true;
    // A non-empty id that is not a braced UUID refuses the assignment instead of being dropped.
    if (!isBracedUuid(id))
        return false;
    attributes.insert(keySongId, id);
    return true;
}

bool readPause(const QVariantMap &map, QVariantMap &attributes)
{
    float val = 0;
    if (!getMapFloat(val, map, "val"))
        return false;
    // A pause needs its value, while its address stays optional.
    readAddress(map, attributes);
    attributes.insert(QStringLiteral("val"), val);
    return true;
}

} // namespace

bool pnlAssignment::read(const QVariantMap &map)
{
    quint32 code = 0;
    quint32 slot = 0;
    // Every code, "none" included, needs a readable code and slot number.
    if (!getMapUInt(code, map, keyCode) || !getMapUInt(slot, map, keySlot))
        return false;
    // The fields build up in a local map, so a refused read leaves `attributes` and `needsSong` as
    // they were.
    QVariantMap read{{keyCode, code}, {keySlot, slot}};
    bool song = false;
    bool accepted = true;
    switch (code) {
    // An unassigned slot keeps only its code and slot number.
    case none:
        break;
    case toggle:
        readAddress(map, read);
        break;
    case level:
        readAddress(map, read);
        accepted = readLevel(map, read);
        break;
    case recall:
        accepted = readNumber(map, "scnNo", read);
        break;
    case select:
        accepted = readNumber(map, "pnlSelectNo", read);
        break;
    // The code is qualified because the local bool `song` hides the enumerator.
    case pnlAssignment::song:
        accepted = readSong(map, read, song);
        break;
    case pause:
        accepted = readPause(map, read);
        break;
    // Any code above 6 is refused.
    default:
        accepted = false;
    }
    if (!accepted)
        return false;
    attributes = read;
    needsSong = song;
    return true;
}

QString pnlAssignment::songId() const
{
    // Empty when no id was stored, as for other codes or for a song that still needs its preset.
    return attributes.value(keySongId).toString();
}
