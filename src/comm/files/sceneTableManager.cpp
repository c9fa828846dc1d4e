/*
 * Builds the device's scene table in memory and reads single records back. `setup` takes the scene
 * count from the device descriptor. `buildTable` then allocates one zeroed record per scene number
 * and fills each from the model's scene list, the presets of every memory, and the panel and
 * script libraries, then puts the two block headers in front. `tableData` hands out the result.
 * `setup` must succeed first: with the count still 0, `buildTable` returns true with an empty
 * table and `tableData` returns false. `readSceneItem` works the other way, turning one record
 * into a scene map.
 */
#include "sceneTableManager.h"

#include "comManager.h"
#include "descContainer.h"
#include "devicePaths.h"
#include "fileHelpers.h"
#include "fileTag.h"
#include "md5.h"
#include "requestCodes.h"
#include "sceneItemRecord.h"
#include "stringHelpers.h"

#include <QtEndian>

#include <cstring>

namespace {

namespace item = sceneItemRecord;
namespace partial = scenePartialMask;

// The item header's count word stays 50 whatever the scene count is, while the records that follow
// number `m_sceneCount`.
constexpr int itemCountWord = 50;
// Component number put under "cpt" in every scene that `readSceneItem` returns.
constexpr int mp3Component = 50003;

void put16(char *record, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, record + offset);
}

quint16 get16(const QByteArray &record, int offset)
{
    return qFromLittleEndian<quint16>(record.constData() + offset);
}

// A file name with at least one zero byte after it in its 44-byte field.
bool putName(char *record, int offset, const QString &name)
{
    // At most 43 bytes are copied into a field that is already zero-filled, so at least the last
    // byte stays zero.
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() >= item::nameSize)
        return false;
    std::memcpy(record + offset, bytes.constData(), size_t(bytes.size()));
    return true;
}

void putDigest(char *record, int offset, const QByteArray &digest)
{
    // Copies exactly `digestSize` bytes; every caller passes a digest whose size `readDigest` has
    // already checked.
    std::memcpy(record + offset, digest.constData(), size_t(CMD5::digestSize));
}

// Clears bit `firstBit + i` for every part i that is exactly "0"; parts beyond
// `maxParts` would stand for other fields' bits, so they are ignored.
void clearPartialBits(quint32 &mask, const QString &text, int firstBit, int maxParts)
{
    // An empty text leaves the mask as it is, with every bit of the field still set.
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char('/'));
    // For example, the text "1/0/0" with `firstBit` 8 clears bits 9 and 10 and leaves bit 8 set.
    for (int i = 0; i < parts.size() && i < maxParts; ++i) {
        // Only an exact "0" clears a bit, so "00", " 0" or any other text leaves it set.
        if (parts.at(i) == QLatin1String("0"))
            mask &= ~(quint32(1) << (firstBit + i));
    }
}

QString fieldText(const QByteArray &record, int offset, int size)
{
    return fromUtf8Limited(record.mid(offset, size), size);
}

// The name part of a file name field: up to its first ".".
QString fieldName(const QByteArray &record, int offset)
{
    const QString text = fieldText(record, offset, item::nameSize);
    // With no "." the index is -1 and `left` returns the whole text, so "ABC.PST" gives "ABC" and
    // "ABC" stays "ABC".
    return text.left(text.indexOf(QLatin1Char('.')));
}

QString partialText(quint32 mask, int firstBit, int count)
{
    QStringList parts;
    // For example, with bits firstBit, firstBit+1 and firstBit+2 set, clear and set, and count 3,
    // this gives "1/0/1".
    for (int i = 0; i < count; ++i)
        parts.append((mask >> (firstBit + i)) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
    return parts.join(QLatin1Char('/'));
}

} // namespace

bool sceneMemories::folder(const QString &memory, QString &path) const
{
    const auto found = folders.constFind(memory);
    if (found == folders.constEnd())
        return false;
    path = found.value();
    return true;
}

sceneMemories sceneMemories::product()
{
    sceneMemories memories;
    internalSceneMemory(memories.internal);
    externalSceneMemories(memories.external);
    QStringList all = memories.external;
    // The internal memory is looked up after the external ones, and only when there is one.
    if (!memories.internal.isEmpty())
        all.append(memories.internal);
    for (const QString &memory : all) {
        QString path;
        // A memory whose venue-0 folder cannot be found or is empty gets no entry, so `folder`
        // returns false for it.
        if (sceneMemoryFolder(memory, path, 0) && !path.isEmpty())
            memories.folders.insert(memory, path);
    }
    return memories;
}

sceneTableManager::sceneTableManager(comManager *manager, const sceneMemories &memories)
    : m_manager(manager)
    , m_memories(memories)
{ }

sceneTableManager::~sceneTableManager() = default;

bool sceneTableManager::setup(const QVariantMap &arguments)
{
    if (!m_manager)
        return false;
    m_arguments = arguments;
    // Both keys are required, though only "devUID" is sent in the request below.
    if (!m_arguments.contains(QStringLiteral("devUID"))
        || !m_arguments.contains(QStringLiteral("data")))
        return false;
    QVariantMap request{{QStringLiteral("devUID"), m_arguments.value(QStringLiteral("devUID"))}};
    // `readModel` fills the same map it is given, and the descriptor is then taken from that
    // answer.
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_UuidDesc"), request))
        return false;
    const deviceDescriptor *descriptor = descriptorFromMap(request);
    if (!descriptor)
        return false;
    quint32 count = 0;
    if (!descriptor->getSceneCount(count))
        return false;
    m_sceneCount = count;
    QVariantMap keys;
    QList<QVariantMap> memoryList;
    // `setup` succeeds only if the memory list can also be read; the list itself is not kept.
    return m_manager->readModelList(
        requestKind::getList, QStringLiteral("cmd_Mem"), keys, memoryList);
}

bool sceneTableManager::buildTable()
{
    if (!m_manager)
        return false;
    // Both are emptied first, so any later failure leaves `m_table` empty and `tableData`
    // returning false.
    m_records.clear();
    m_table.clear();
    // With no scenes the build counts as done, but the table stays empty.
    if (m_sceneCount == 0)
        return true;
    // Zero-filled, so scene numbers absent from the list keep an all-zero record, unset fields
    // stay zero, and names keep their terminating zero.
    m_records = QByteArray(qsizetype(m_sceneCount) * recordSize, '\0');
    QVariantMap keys;
    QList<QVariantMap> scenes;
    if (!m_manager->readModelList(
            requestKind::getList, QStringLiteral("cmd_ScnInfo"), keys, scenes))
        return false;
    // One bad scene fails the whole table; two scenes with the same number both write the same
    // record, and the later one overwrites the fields it sets.
    for (const QVariantMap &scene : scenes) {
        if (!buildScene(scene))
            return false;
    }
    QByteArray table;
    // The table header announces one record of size 0, and the item header announces
    // `itemCountWord` records of `recordSize`. The scene records follow directly after these 80
    // bytes.
    if (!appendFileTag(QStringLiteral("_SCN_TBL_"), 1, 100, 1, 0, table)
        || !appendFileTag(QStringLiteral("_SCN_ITEM_"), 1, 100, itemCountWord, recordSize, table))
        return false;
    m_table = table + m_records;
    return true;
}

bool sceneTableManager::tableData(QByteArray &out) const
{
    if (m_table.isEmpty())
        return false;
    out = m_table;
    return true;
}

bool sceneTableManager::buildScene(const QVariantMap &scene)
{
    const QVariant number = scene.value(QStringLiteral("scnNo"));
    if (!number.isValid() || !scene.contains(QStringLiteral("scnLabel")))
        return false;
    // Checked on the full value: a 16-bit reduction would let 65539 land in record 3.
    bool ok = false;
    const qulonglong scnNo = number.toULongLong(&ok);
    if (!ok || scnNo >= m_sceneCount)
        return false;
    // The record is chosen by scene number, not by the scene's position in the list.
    char *record = m_records.data() + qsizetype(scnNo) * recordSize;
    put16(record, item::sceneNo, quint16(scnNo));
    const QByteArray label
        = utf8Truncate(scene.value(QStringLiteral("scnLabel")).toString(), item::labelSize);
    std::memcpy(record + item::label, label.constData(), size_t(label.size()));
    put16(record, item::option, quint16(scene.value(QStringLiteral("scnOption")).toUInt()));
    const QVariant scheduler = scene.value(QStringLiteral("scnEnableScd"));
    // A scene without "scnEnableScd" is stored as enabled (1).
    put16(record, item::scheduler, !scheduler.isValid() || scheduler.toBool() ? 1 : 0);
    // Fields already written stay in place if this fails, but `buildTable` then fails as a whole.
    return fillPresets(scene, record);
}

bool sceneTableManager::fillPresets(const QVariantMap &scene, char *record)
{
    // The internal memory must exist, and there may be no more external memories than the record
    // has slots.
    if (m_memories.internal.isEmpty() || m_memories.external.size() > item::slotCount)
        return false;
    // The internal memory comes first at index 0, followed by the external ones in table order;
    // `slot` counts positions among the external ones only.
    QStringList visited{m_memories.internal};
    visited += m_memories.external;
    int slot = 0;
    // For example, with external memories A and B where A has no preset, slot 0 stays zero and B's
    // preset goes to slot 1, so each slot keeps its memory's position.
    for (int i = 0; i < visited.size(); ++i) {
        const bool internal = i == 0;
        QVariantMap request = scene;
        request.insert(QStringLiteral("mem"), visited.at(i));
        if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_ScnPstName"), request))
            return false;
        const QString name = request.value(QStringLiteral("name")).toString();
        // An internal memory without a preset skips `fillInternalExtras`, leaving the MP3, GPI,
        // library and partial-mask fields zero.
        if (name.isEmpty()) {
            if (!internal)
                ++slot;
            continue;
        }
        const QString fileName = name + QStringLiteral(".PST");
        // Checked here, with the ".PST" suffix, so that `putName` below cannot refuse and its
        // result need not be tested.
        if (fileName.toUtf8().size() >= item::nameSize)
            return false;
        QByteArray digest;
        // The digest is read with the same request map, so it includes the scene and the "mem"
        // being visited.
        if (!readDigest(QStringLiteral("cmd_ScnPreset"), request, digest))
            return false;
        // An external slot's name lies at externalSlots + slotSize × slot, and its digest sits
        // directly after the name. For example, slot 2 starts two slot sizes past `externalSlots`.
        const int nameOffset
            = internal ? item::internalName : item::externalSlots + item::slotSize * slot;
        putName(record, nameOffset, fileName);
        putDigest(record, internal ? item::internalDigest : nameOffset + item::nameSize, digest);
        if (internal) {
            if (!fillInternalExtras(scene, record))
                return false;
        } else {
            ++slot;
        }
    }
    return true;
}

bool sceneTableManager::fillInternalExtras(const QVariantMap &scene, char *record)
{
    // A missing MP3 answer is not an error, but GPI and library failures are; `fillPanels` runs
    // only after `fillGpi` succeeds.
    fillMp3(scene, record);
    return fillGpi(scene, record) && fillPanels(scene, record);
}

bool sceneTableManager::readDigest(
    const QString &request, const QVariantMap &map, QByteArray &digest)
{
    QVariantMap answer = map;
    if (!m_manager->readModel(requestKind::get, request, answer))
        return false;
    // A preset answer carries its bytes under "PstData", while library answers carry them under
    // "data".
    const QString key = request == QLatin1String("cmd_ScnPreset") ? QStringLiteral("PstData")
                                                                  : QStringLiteral("data");
    if (!answer.contains(key))
        return false;
    const QByteArray data = answer.value(key).toByteArray();
    // Empty data fails rather than giving the digest of nothing.
    if (data.isEmpty())
        return false;
    digest = md5Buffer(data.constData(), data.size());
    // This size check is what allows `putDigest` to copy `digestSize` bytes without further
    // checks.
    return digest.size() == CMD5::digestSize;
}

void sceneTableManager::fillMp3(const QVariantMap &scene, char *record)
{
    QVariantMap answer = scene;
    // A failed read, an empty text, or text that is not a number (which `toUShort` turns into 0)
    // leaves the MP3 field at 0.
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_ScnWave"), answer))
        return;
    const QString text = answer.value(QStringLiteral("scnMP3")).toString();
    if (!text.isEmpty())
        put16(record, item::mp3, text.toUShort());
}

bool sceneTableManager::fillGpi(const QVariantMap &scene, char *record)
{
    QVariantMap answer = scene;
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_ScnGpiOut"), answer)
        || !answer.contains(QStringLiteral("scnGPI")))
        return false;
    const QString text = answer.value(QStringLiteral("scnGPI")).toString();
    // An empty GPI text is accepted and leaves the field zero.
    if (text.isEmpty())
        return true;
    const QStringList parts = text.split(QLatin1Char('/'));
    // A text with more parts than the field has bytes fails. Otherwise each part keeps only its
    // low 8 bits, so "300" is stored as 44, and text that is not a number is stored as 0.
    if (parts.size() > item::gpiSize)
        return false;
    for (int i = 0; i < parts.size(); ++i)
        record[item::gpi + i] = char(parts.at(i).toUInt() & 0xFF);
    return true;
}

bool sceneTableManager::fillLibrary(const QVariantMap &scene, const QString &key,
    const QString &request, int nameOffset, int digestOffset, char *record)
{
    // The key must be present; an empty value means the scene has no library of this kind.
    if (!scene.contains(key))
        return false;
    const QString id = scene.value(key).toString();
    if (id.isEmpty())
        return true;
    // The name is written before the digest is tried. On failure the name is wiped back to zeros
    // and the digest field is never written, so both stay zero.
    if (!putName(record, nameOffset, id + QStringLiteral(".DAT")))
        return false;
    QByteArray digest;
    // A library without data is left out of the record.
    if (readDigest(request, {{QStringLiteral("libID"), id}}, digest))
        putDigest(record, digestOffset, digest);
    else
        std::memset(record + nameOffset, 0, size_t(item::nameSize));
    return true;
}

bool sceneTableManager::fillPanels(const QVariantMap &scene, char *record)
{
    if (!fillLibrary(scene, QStringLiteral("scnPNL"), QStringLiteral("cmd_PnlData"), item::pnlName,
            item::pnlDigest, record)
        || !fillLibrary(scene, QStringLiteral("scnSCP"), QStringLiteral("cmd_ScpData"),
            item::scpName, item::scpDigest, record))
        return false;
    // Only the scene number is sent for the partial settings, not the whole scene map.
    QVariantMap answer{{QStringLiteral("scnNo"), scene.value(QStringLiteral("scnNo"))}};
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_ScnPanelPartial"), answer))
        return false;
    const QString pnl = QStringLiteral("scnPNLPartial");
    const QString scp = QStringLiteral("scnSCPPartial");
    const QString mp3 = QStringLiteral("scnMP3Partial");
    if (!answer.contains(pnl) || !answer.contains(scp) || !answer.contains(mp3))
        return false;
    // Every bit starts set and only parts reading "0" are cleared, so bits beyond the listed
    // parts, and bits of absent fields, stay 1.
    quint32 mask = 0xFFFFFFFFu;
    clearPartialBits(mask, answer.value(pnl).toString(), partial::pnlFirstBit, partial::pnlCount);
    clearPartialBits(mask, answer.value(scp).toString(), partial::scpFirstBit, partial::scpCount);
    if (answer.value(mp3).toString() == QLatin1String("0"))
        mask &= ~(quint32(1) << partial::mp3Bit);
    qToLittleEndian<quint32>(mask, record + item::partialMask);
    return true;
}

bool readSceneItem(const QByteArray &record, const sceneMemories &memories, int pnlCount,
    int scpCount, int gpiCount, QVariantMap &scene)
{
    // Checked before any offset is read, so every field access below stays inside the record.
    if (record.size() != sceneTableManager::recordSize || memories.internal.isEmpty())
        return false;
    const QString id = fieldName(record, item::internalName);
    const QString pnl = fieldName(record, item::pnlName);
    const QString scp = fieldName(record, item::scpName);
    // These become file names; an empty one means "none".
    for (const QString &name : {id, pnl, scp}) {
        if (!name.isEmpty() && !isSafeFileName(name))
            return false;
    }
    const quint32 mask = qFromLittleEndian<quint32>(record.constData() + item::partialMask);
    QVariantMap result;
    result.insert(QStringLiteral("scnNo"), get16(record, item::sceneNo));
    result.insert(QStringLiteral("scnLabel"), fieldText(record, item::label, item::labelSize));
    result.insert(QStringLiteral("scnOption"), get16(record, item::option));
    result.insert(QStringLiteral("scnID"), id);
    result.insert(QStringLiteral("scnPNL"), pnl);
    result.insert(QStringLiteral("scnSCP"), scp);
    result.insert(QStringLiteral("scnEnableScd"), get16(record, item::scheduler) != 0);
    // The counts are clamped to each field's bit capacity. A negative count gives 0 parts and an
    // empty text.
    const QString pnlPartial
        = partialText(mask, partial::pnlFirstBit, qBound(0, pnlCount, partial::pnlCount));
    const QString scpPartial
        = partialText(mask, partial::scpFirstBit, qBound(0, scpCount, partial::scpCount));
    const QString mp3Partial = partialText(mask, partial::mp3Bit, 1);
    result.insert(QStringLiteral("scnPNLPartial"), pnlPartial);
    result.insert(QStringLiteral("scnSCPPartial"), scpPartial);
    result.insert(QStringLiteral("scnMP3Partial"), mp3Partial);
    // "partial" is added only when some bit is clear; otherwise the key is absent rather than
    // false.
    if ((pnlPartial + scpPartial + mp3Partial).contains(QLatin1Char('0')))
        result.insert(QStringLiteral("partial"), true);
    QStringList gpi;
    // The GPI count is capped at the field size, and a count of 0 or less gives an empty text.
    for (int i = 0; i < qMin(gpiCount, item::gpiSize); ++i)
        gpi.append(QString::number(quint8(record.at(item::gpi + i))));
    result.insert(QStringLiteral("scnGPI"), gpi.join(QLatin1Char('/')));
    // Every scene read back is given the internal memory as its "mem".
    result.insert(QStringLiteral("mem"), memories.internal);
    result.insert(QStringLiteral("cpt"), mp3Component);
    result.insert(QStringLiteral("scnMP3"), QString::number(get16(record, item::mp3)));
    scene = result;
    return true;
}
