/*
 * Keeps the SD-player song library as numbered byte blobs with their owners, converting settings
 * to bytes and back through the virtual SD-player component. Storing takes the smallest free
 * number, resets the component to defaults, writes the given settings into it and reads back its
 * preset bytes; recalling writes the bytes as the preset and reads each setting out. m_items maps
 * a number to its bytes and m_owners maps an owner to its numbers; addItem, deleteItems and clear
 * change both together. The library is saved as XML with one item element per number, carrying its
 * bytes in Base64 and its owner, and is read back item by item.
 */
#include "vMemMP3Player.h"

#include "logging.h"
#include "vCptMems.h"
#include "xmlHelpers.h"

#include <QMutexLocker>

namespace {

const QString rootTag = QStringLiteral("vMemMp3Player");
const QString itemTag = QStringLiteral("item");
const QString keyId = QStringLiteral("id");
const QString keyData = QStringLiteral("data");
const QString keyOwner = QStringLiteral("deleteKey");
const QString keyVal = QStringLiteral("val");
const QString cmdPrm = QStringLiteral("cmd_Prm");
const QString cmdCptPreset = QStringLiteral("cmd_CptPreset");

// No editor frame can carry more than this, so a larger library is not one of ours.
constexpr qsizetype maxLibraryBytes = 8 * 1024 * 1024;
// The SD player's component number in vCptMems's table.
constexpr quint32 playerCpt = 1;
constexpr int flagsPrm = 16;
constexpr int flagsPreset = 4;
// Largest number freeNumber hands out; parseNumber still accepts 65535 when it is read from a
// library.
constexpr quint16 largestStoredNumber = 65534;

// One setting: its key in the settings map, its parameter number in the component, and the value
// type sent with a write.
struct playerSetting
{
    const char *key;
    int prmNo;
    int type;
};

// The order in which the settings are written and read back.
const playerSetting playerSettings[] = {
    {"mp3_folder", 0, 11},
    {"mp3_name", 1, 11},
    {"mp3_oneShot", 2, 4},
    {"mp3_startStop", 5, 4},
    {"mp3_play", 3, 4},
    {"mp3_startMode", 4, 4},
};

// Address of one parameter of the player component; the element, positions and index are all 0.
QVariantMap prmAddress(const playerSetting &setting)
{
    return {{QStringLiteral("cpt"), playerCpt}, {QStringLiteral("elm"), 0},
        {QStringLiteral("xPos"), 0}, {QStringLiteral("yPos"), 0},
        {QStringLiteral("prmNo"), setting.prmNo}, {QStringLiteral("index"), 0},
        {QStringLiteral("flags"), flagsPrm}};
}

QVariantMap presetAddress()
{
    return {{QStringLiteral("cpt"), playerCpt}, {QStringLiteral("flags"), flagsPreset}};
}

// A decimal number from 1 to 65535, digits only.
bool parseNumber(const QString &text, quint16 &number)
{
    // Five digits at most keeps toUInt from overflowing, and no value of six or more digits could
    // be 65535 or less anyway.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    // Leading zeros pass, so "007" finds item 7; "0" and "99999" are refused.
    const uint value = text.toUInt();
    if (value == 0 || value > 65535)
        return false;
    number = quint16(value);
    return true;
}

} // namespace

vMemMP3Player::vMemMP3Player(vCptMems &virtualMemory)
    : m_virtualMemory(virtualMemory)
{ }

vMemMP3Player::~vMemMP3Player()
{
    clear();
}

bool vMemMP3Player::storeItem(QString &number, const QString &owner, const QVariantMap &settings)
{
    QMutexLocker locker(&m_virtualMemory.mutex());
    // Taken under the lock, so two concurrent stores cannot receive the same number.
    const quint16 free = freeNumber();
    QByteArray bytes;
    // settingsToBytes uses the shared virtual component, which the lock held here keeps to this
    // call alone.
    if (owner.isEmpty() || free == 0 || !settingsToBytes(settings, bytes))
        return false;
    // number is written only on success; on false it keeps the value passed in.
    addNew(number, free, owner, bytes);
    return true;
}

bool vMemMP3Player::storeBytes(QString &number, const QString &owner, const QByteArray &bytes)
{
    QMutexLocker locker(&m_virtualMemory.mutex());
    const quint16 free = freeNumber();
    // The bytes are stored as given, without passing through the component.
    if (owner.isEmpty() || bytes.isEmpty() || free == 0)
        return false;
    addNew(number, free, owner, bytes);
    return true;
}

bool vMemMP3Player::recallItem(QVariantMap &settings, const QString &number)
{
    QMutexLocker locker(&m_virtualMemory.mutex());
    const QByteArray *bytes = findItem(number);
    return bytes && bytesToSettings(*bytes, settings);
}

bool vMemMP3Player::itemData(QByteArray &bytes, const QString &number)
{
    QMutexLocker locker(&m_virtualMemory.mutex());
    const QByteArray *item = findItem(number);
    if (!item)
        return false;
    bytes = *item;
    return true;
}

bool vMemMP3Player::deleteItems(QStringList &removed, const QString &owner, const QString &number)
{
    QMutexLocker locker(&m_virtualMemory.mutex());
    quint16 parsed = 0;
    // An empty number means all of the owner's items; a number that does not parse fails instead
    // of removing nothing.
    if (owner.isEmpty() || (!number.isEmpty() && !parseNumber(number, parsed)))
        return false;
    auto list = m_owners.find(owner);
    // An unknown owner has nothing to remove; this counts as success, with removed unchanged.
    if (list == m_owners.end())
        return true;
    QList<quint16> numbers;
    if (number.isEmpty()) {
        numbers = *list;
        m_owners.erase(list);
    } else if (list->removeAll(parsed) > 0) {
        numbers.append(parsed);
        // An owner with no numbers left is erased, so m_owners never keeps an empty list.
        if (list->isEmpty())
            m_owners.erase(list);
    }
    for (const quint16 gone : std::as_const(numbers)) {
        m_items.remove(gone);
        // removed is appended to, not cleared first.
        removed.append(QString::number(gone));
    }
    return true;
}

bool vMemMP3Player::deleteItem(const QString &owner, const QString &number)
{
    QStringList removed;
    // deleteItems takes the lock itself, so this wrapper must not take it.
    return deleteItems(removed, owner, number);
}

QStringList vMemMP3Player::itemsOf(const QString &owner)
{
    QMutexLocker locker(&m_virtualMemory.mutex());
    QStringList numbers;
    // An unknown owner gives an empty list; the numbers come in the order they were added.
    for (const quint16 number : m_owners.value(owner))
        numbers.append(QString::number(number));
    return numbers;
}

bool vMemMP3Player::getLibData(QVariantMap &map)
{
    QDomDocument document;
    document.appendChild(libraryElement(document));
    // toByteArray(1) indents each level by one space.
    map.insert(keyData, document.toByteArray(1));
    return true;
}

bool vMemMP3Player::setLibData(QVariantMap &map)
{
    const QVariant data = map.value(keyData);
    if (!data.isValid()) {
        qCDebug(lcMemory).noquote() << "vMemMP3Player::setLibData() no data";
        return false;
    }
    const QByteArray bytes = data.toByteArray();
    // Checked before parsing, so an oversized payload never reaches the XML parser.
    if (bytes.size() > maxLibraryBytes) {
        qCDebug(lcMemory).noquote() << "vMemMP3Player::setLibData() library too large";
        return false;
    }
    // A document of another kind would otherwise empty the library that scenes,
    // GPI, scheduler and panels refer to.
    const QDomElement root = domFromBytes(bytes).documentElement();
    if (root.tagName() != rootTag) {
        qCDebug(lcMemory).noquote() << "vMemMP3Player::setLibData() not a library document";
        return false;
    }
    // The old library is dropped only once the new document is known to be a library; items in it
    // that fail readLibrary's checks are lost.
    clear();
    readLibrary(root);
    return true;
}

bool vMemMP3Player::saveProject(const QString &cmd, QDomElement &parent)
{
    // Any other command leaves the project untouched and succeeds.
    if (cmd != QLatin1String("cmd_SaveProject"))
        return true;
    QDomDocument document = parent.ownerDocument();
    parent.appendChild(libraryElement(document));
    return true;
}

bool vMemMP3Player::loadProject(const QString &cmd, const QDomElement &element)
{
    if (cmd != QLatin1String("cmd_LoadProject"))
        return true;
    // Cleared even when the project has no library element, so loading such a project leaves the
    // library empty.
    clear();
    // Searches all descendants and takes the first match.
    const QDomElement root = element.elementsByTagName(rootTag).item(0).toElement();
    if (!root.isNull())
        readLibrary(root);
    return true;
}

bool vMemMP3Player::checkProject(const QString &, const QDomElement &) const
{
    // Any library element reads: a bad item is skipped, not refused.
    return true;
}

bool vMemMP3Player::settingsToBytes(const QVariantMap &settings, QByteArray &bytes)
{
    // Every setting missing from settings keeps its default, because the component is reset first.
    m_virtualMemory.cfgDefault();
    for (const playerSetting &setting : playerSettings) {
        const auto value = settings.constFind(QLatin1String(setting.key));
        if (value == settings.constEnd())
            continue;
        QVariantMap write = prmAddress(setting);
        write.insert(QStringLiteral("type"), setting.type);
        write.insert(keyVal, *value);
        // A refused write abandons the conversion and leaves bytes untouched.
        if (!m_virtualMemory.set(cmdPrm, write))
            return false;
    }
    QVariantMap preset = presetAddress();
    if (!m_virtualMemory.get(cmdCptPreset, preset))
        return false;
    // The preset bytes come back under PstData.
    bytes = preset.value(QStringLiteral("PstData")).toByteArray();
    return true;
}

bool vMemMP3Player::bytesToSettings(const QByteArray &bytes, QVariantMap &settings)
{
    m_virtualMemory.cfgDefault();
    QVariantMap preset = presetAddress();
    preset.insert(QStringLiteral("PstData"), bytes);
    // If the engine refuses the preset, the recall fails with settings untouched.
    if (!m_virtualMemory.set(cmdCptPreset, preset))
        return false;
    for (const playerSetting &setting : playerSettings) {
        QVariantMap read = prmAddress(setting);
        if (!m_virtualMemory.get(cmdPrm, read))
            return false;
        // Each listed setting overwrites its key in settings; a read failing part-way leaves the
        // earlier settings already inserted.
        settings.insert(QLatin1String(setting.key), read.value(keyVal));
    }
    return true;
}

// The smallest number without an item, 0 when all that a store gives out are taken.
quint16 vMemMP3Player::freeNumber() const
{
    // Walks the sorted keys while they run 1, 2, 3 and so on; the first gap or the end gives the
    // answer. For example, items 1, 2, 4 give 3, items 1 and 2 give 3, and no items gives 1.
    quint32 candidate = 1;
    for (auto it = m_items.constBegin(); it != m_items.constEnd() && it.key() == candidate; ++it)
        ++candidate;
    // With 1 to 65534 all taken, candidate reaches 65535 and 0 is returned; candidate is 32-bit,
    // so it cannot wrap.
    return candidate > largestStoredNumber ? 0 : quint16(candidate);
}

void vMemMP3Player::addNew(
    QString &text, quint16 number, const QString &owner, const QByteArray &bytes)
{
    addItem(number, owner, bytes);
    text = QString::number(number);
}

const QByteArray *vMemMP3Player::findItem(const QString &number) const
{
    quint16 parsed = 0;
    if (!parseNumber(number, parsed))
        return nullptr;
    const auto item = m_items.constFind(parsed);
    // Points into m_items and stays valid only until the map changes, which the callers' lock
    // prevents meanwhile.
    return item == m_items.constEnd() ? nullptr : &item.value();
}

void vMemMP3Player::addItem(quint16 number, const QString &owner, const QByteArray &bytes)
{
    m_items.insert(number, bytes);
    // Does not check whether number is already held; addNew passes a free number and readLibrary
    // skips numbers already taken.
    m_owners[owner].append(number);
}

QDomElement vMemMP3Player::libraryElement(QDomDocument &document) const
{
    // Inverse of m_owners, so each item can be written with its owner.
    QMap<quint16, QString> ownerOf;
    for (auto owner = m_owners.constBegin(); owner != m_owners.constEnd(); ++owner) {
        for (const quint16 number : owner.value())
            ownerOf.insert(number, owner.key());
    }
    QDomElement root = document.createElement(rootTag);
    for (auto item = m_items.constBegin(); item != m_items.constEnd(); ++item) {
        QDomElement element = document.createElement(itemTag);
        // Items are written in ascending number order.
        element.setAttribute(keyId, QString::number(item.key()));
        element.setAttribute(keyData, QString::fromLatin1(item.value().toBase64()));
        element.setAttribute(keyOwner, ownerOf.value(item.key()));
        root.appendChild(element);
    }
    return root;
}

// Items with a bad or repeated number, no owner or no readable bytes are
// skipped; the first of a number wins.
void vMemMP3Player::readLibrary(const QDomElement &root)
{
    // Only direct item children are read; other elements are ignored.
    for (QDomElement element = root.firstChildElement(itemTag); !element.isNull();
         element = element.nextSiblingElement(itemTag)) {
        quint16 number = 0;
        const QString owner = element.attribute(keyOwner);
        const auto decoded = QByteArray::fromBase64Encoding(
            element.attribute(keyData).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!parseNumber(element.attribute(keyId), number) || owner.isEmpty() || !decoded
            || decoded.decoded.isEmpty() || m_items.contains(number))
            continue;
        addItem(number, owner, decoded.decoded);
    }
}

void vMemMP3Player::clear()
{
    m_items.clear();
    m_owners.clear();
}
