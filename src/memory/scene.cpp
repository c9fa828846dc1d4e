/*
 * Holds one scene record as a map of texts, plus an optional song kept as an item of the player
 * library. The constructor checks that the id is file-safe and copies the fields; a scene is valid
 * only with a library and such an id. Each command reads or writes its own group of keys. The wave
 * command reads, stores or drops the song.
 */
#include "scene.h"

#include "deviceChildren.h"
#include "fileHelpers.h"
#include "logging.h"
#include "sceneKeys.h"

namespace {

using namespace sceneKeys;

const QString songOwner = QStringLiteral("scnMp3Key");
const QString keyMem = QStringLiteral("mem");
const QString keyCpt = QStringLiteral("cpt");
const QString keyData = QStringLiteral("PstData");
const QString cmdGpiOut = QStringLiteral("cmd_ScnGpiOut");

// The record's texts besides the id, in the order they are read.
const QStringList fieldKeys{"scnLabel", "scnOption", "scnEnableScd", "scnGPI", "scnPNL", "scnSCP",
    "partial", "scnPNLPartial", "scnSCPPartial", "scnMP3Partial"};
// These are the keys a cmd_Info set may change; the GPI outputs, the partial flag and the masks
// come in through their own commands.
const QStringList infoKeys{"scnLabel", "scnOption", "scnEnableScd", "scnPNL", "scnSCP"};
const QStringList maskKeys{"scnPNLPartial", "scnSCPPartial", "scnMP3Partial"};
const QStringList gpiKeys{"scnGPI"};
const QStringList partialKeys{"partial"};

// A song number taken over as it is: the library is not asked for it, so it
// must at least look like one.
bool isSongNumber(const QVariant &value)
{
    bool ok = false;
    const uint number = value.toString().toUInt(&ok);
    // The number is refused when it is zero or does not parse as unsigned, for example "" or "-1".
    return ok && number != 0;
}

} // namespace

scene::scene(const QVariantMap &info, devicePlayerLibrary *library, basedItem *owner)
    : basedItem(owner)
    , m_library(library)
{
    // The song methods call m_library directly, so the scene is left invalid without one.
    if (!m_library) {
        qCDebug(lcMemory).noquote() << "scene::scene() mp3player mem cpt error";
        return;
    }
    if (!readInfo(info)) {
        qCDebug(lcMemory).noquote() << "scene::scene() create scene info error";
        return;
    }
    m_valid = true;
}

QString scene::songNumber() const
{
    return m_info.value(keySong).toString();
}

bool scene::readInfo(const QVariantMap &map)
{
    const QString id = map.value(keyId).toString();
    if (!isSafeFileName(id))
        return false;
    m_info.insert(keyId, id);
    for (const QString &key : fieldKeys)
        m_info.insert(key, map.value(key).toString());
    // Song data in the map is stored as a new library item. Otherwise an existing item number is
    // taken over, but only together with mem and cpt. A failed store is ignored, and the scene
    // stays valid without a song.
    if (map.contains(keyData)) {
        storeSong(map);
    } else if (map.contains(keyMem) && map.contains(keyCpt) && isSongNumber(map.value(keySong))) {
        m_info.insert(keyMem, map.value(keyMem));
        m_info.insert(keyCpt, map.value(keyCpt));
        m_info.insert(keySong, map.value(keySong).toString());
    }
    return true;
}

void scene::takeTexts(const QVariantMap &map, const QStringList &keys)
{
    for (const QString &key : keys) {
        const auto value = map.constFind(key);
        if (value != map.constEnd())
            m_info.insert(key, value->toString());
    }
}

void scene::copyTexts(QVariantMap &map, const QStringList &keys) const
{
    for (const QString &key : keys)
        map.insert(key, m_info.value(key));
}

bool scene::remove(const QString &cmd, QVariantMap &map)
{
    if (cmd != cmdWave)
        return basedItem::remove(cmd, map);
    dropSong();
    return true;
}

bool scene::get(const QString &cmd, QVariantMap &map)
{
    if (cmd == cmdInfo) {
        // The whole record is merged into the caller's map, then the song's settings and data; a
        // failed song read does not fail cmd_Info.
        map.insert(m_info);
        readSong(map);
        return true;
    }
    if (cmd == cmdGpiOut) {
        copyTexts(map, gpiKeys);
        return true;
    }
    if (cmd == cmdPanelPartial) {
        copyTexts(map, maskKeys);
        return true;
    }
    if (cmd == cmdWave)
        return readSong(map);
    return basedItem::get(cmd, map);
}

bool scene::set(const QString &cmd, QVariantMap &map)
{
    // Each command writes only its own keys and only those present in the map, so a map that
    // leaves some out keeps their old values.
    if (cmd == cmdInfo)
        takeTexts(map, infoKeys);
    else if (cmd == cmdIsPartial)
        takeTexts(map, partialKeys);
    else if (cmd == cmdGpiOut)
        takeTexts(map, gpiKeys);
    else if (cmd == cmdPanelPartial)
        takeTexts(map, maskKeys);
    else if (cmd == cmdWave)
        return storeSong(map);
    else
        return basedItem::set(cmd, map);
    return true;
}

bool scene::readSong(QVariantMap &map)
{
    // Having no song counts as success and leaves the map as it was.
    if (!m_info.contains(keySong))
        return true;
    const QString number = songNumber();
    if (!m_library->recallItem(map, number))
        return false;
    QByteArray bytes;
    const bool read = m_library->itemData(bytes, number);
    // The data key is inserted whether or not itemData succeeded; its result becomes the return
    // value.
    map.insert(keyData, bytes);
    return read;
}

// The new item is stored before the old one goes, so a song the library
// refuses leaves the scene with the song it had.
bool scene::storeSong(const QVariantMap &map)
{
    QString number;
    if (!m_library->storeItem(number, songOwner, map))
        return false;
    // mem and cpt are taken from the request, not from the library item.
    dropSong();
    m_info.insert(keyMem, map.value(keyMem));
    m_info.insert(keyCpt, map.value(keyCpt));
    m_info.insert(keySong, number);
    return true;
}

void scene::dropSong()
{
    // mem and cpt are cleared even when no song number is held.
    m_info.remove(keyMem);
    m_info.remove(keyCpt);
    const auto song = m_info.constFind(keySong);
    if (song == m_info.constEnd())
        return;
    const QString number = song->toString();
    m_info.remove(keySong);
    m_library->deleteItem(songOwner, number);
}
