/*
 * Scene sequencers built on one base. start accepts only set requests and reads scnState: 1
 * reports ok at once, 0 runs the subclass's begin, and any other value fails. Recall, clear and
 * edit finish within begin by writing to the model. Store reads each preset file named in the
 * scene record from the device, one reply at a time, and then in finish writes the presets, adds
 * the scene and recalls it. m_state holds storeState values, and m_reportMap is what reports
 * carry.
 */
#include "comseq_scene.h"

#include "comManager.h"
#include "descContainer.h"
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "heldScenePresets.h"
#include "logging.h"
#include "mapGetters.h"
#include "sceneItemRecord.h"

#include <QtEndian>

namespace {

const QString fileRead = QStringLiteral("cmd_DevFileRead");

// Every sequencer but store ends in finished within begin. readingMore and readingLast tell
// store's reply handler whether another file follows.
enum storeState { finished = 0, readingMore = 1, readingLast = 2 };

// The zero-terminated file name of a record field; false when the field has
// no terminator or names something that is no plain file of a preset. The
// name becomes a local preset file and a device path, so it is checked before
// anything is read.
bool presetFileName(const QByteArray &record, int offset, QString &name)
{
    // The field is nameSize bytes long. For example, "ab.pst\0…" gives "ab.pst". A zero first byte
    // gives an empty name, which is accepted as an unused slot. ".pst" is refused for its empty
    // base. A name without a dot passes, because left(-1) keeps the whole string.
    const QByteArray field = record.mid(offset, sceneItemRecord::nameSize);
    const int end = field.indexOf('\0');
    if (end < 0)
        return false;
    name = QString::fromUtf8(field.left(end));
    return name.isEmpty()
        || (isSafeFileName(name) && !name.left(name.indexOf(QLatin1Char('.'))).isEmpty());
}

// A count attribute of the descriptor, or the fallback where it is missing.
uint descriptorCount(
    const deviceDescriptor &descriptor, int kind, const char *attribute, uint fallback)
{
    QString text;
    // A missing attribute, or text that is no unsigned number such as "abc", gives the fallback.
    if (!descriptor.getAttribute(kind, QLatin1String(attribute), text))
        return fallback;
    bool ok = false;
    const uint count = text.toUInt(&ok);
    return ok ? count : fallback;
}

} // namespace

comseq_scene::comseq_scene(comManager *manager, const sceneMemories &memories)
    : comSequencer(manager)
    , m_memories(memories)
{ }

int comseq_scene::start(const comContainer &request)
{
    if (!takeRequest(request)) {
        fail();
        return m_state;
    }
    quint32 sceneState = 0;
    // A missing scnState leaves 0, so the request proceeds.
    getMapUInt(sceneState, m_request, "scnState");
    if (sceneState == 1) {
        // The device has not finished: nothing to follow yet.
        m_state = finished;
        report(resultCode::ok, m_request, 0, QString());
        return m_state;
    }
    if (sceneState != 0 || !begin())
        fail();
    return m_state;
}

int comseq_scene::abort()
{
    cancel();
    return m_state;
}

int comseq_scene::receive(const QString &name, const QList<QVariantMap> &list)
{
    // Only the first map is used, and an empty list passes an empty map.
    onReply(name, list.value(0));
    return m_state;
}

bool comseq_scene::onReply(const QString &, const QVariantMap &)
{
    // Sequencers that finish in begin report ok again for a late reply. Any reply while not
    // finished counts as failure. Store overrides this.
    if (m_state != finished) {
        fail();
        return false;
    }
    report(resultCode::ok, m_reportMap, 0, QString());
    return true;
}

bool comseq_scene::cancel()
{
    m_state = finished;
    report(resultCode::aborted, m_reportMap, 0, QString());
    return true;
}

void comseq_scene::fail()
{
    const char *key = failureKey();
    // A null key, as clear returns, gives an empty message.
    const QString message = key ? translate(key) : QString();
    qCDebug(lcComm).noquote() << "comseq_scene::fail()" << m_commandName << "msg :" << message;
    m_state = finished;
    report(resultCode::failed, m_request, 0, message);
}

bool comseq_scene::takeRequest(const comContainer &request)
{
    m_commandName = request.name;
    // The command name is kept even when rejected, so fail can log it.
    if (request.kind != requestKind::set)
        return false;
    keepRequest(request);
    return true;
}

void comseq_scene::keepRequest(const comContainer &request)
{
    m_request = request.map;
    m_reportMap = request.map;
}

bool comseq_scene::takeSceneItem()
{
    QByteArray item;
    // The item has to be exactly one record long.
    if (!getMapByteArray(item, m_request, "scnItem") || item.size() != sceneItemRecord::size)
        return false;
    m_record = item;
    quint32 sceneNo = 0;
    // The request's scnNo replaces the record's scene number, stored little-endian and cut to 16
    // bits. For example, scnNo 65541 writes 5 as bytes 05 00.
    if (getMapUInt(sceneNo, m_request, "scnNo") && quint16(sceneNo) != recordSceneNo())
        qToLittleEndian<quint16>(quint16(sceneNo), m_record.data() + sceneItemRecord::sceneNo);
    return true;
}

quint16 comseq_scene::recordSceneNo() const
{
    return qFromLittleEndian<quint16>(m_record.constData() + sceneItemRecord::sceneNo);
}

bool comseq_scene::readCounts()
{
    QVariantMap answer;
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_UuidDesc"), answer))
        return false;
    const deviceDescriptor *descriptor = descriptorFromMap(answer);
    if (!descriptor)
        return false;
    // Fallbacks 16, 8 and 8 apply where the descriptor lacks the attribute.
    m_counts.insert(
        QStringLiteral("pnlNum"), descriptorCount(*descriptor, descKind::Pnl, "num", 16));
    m_counts.insert(
        QStringLiteral("scpNum"), descriptorCount(*descriptor, descKind::Scp, "num", 8));
    m_counts.insert(
        QStringLiteral("gpiOut"), descriptorCount(*descriptor, descKind::Gpi, "outputs", 8));
    return true;
}

bool comseq_scene::readScene(QVariantMap &scene) const
{
    // readCounts must run first. Otherwise each count is read from a missing key and comes out as
    // 0.
    return readSceneItem(m_record, m_memories,
        int(m_counts.value(QStringLiteral("pnlNum")).toUInt()),
        int(m_counts.value(QStringLiteral("scpNum")).toUInt()),
        int(m_counts.value(QStringLiteral("gpiOut")).toUInt()), scene);
}

comseq_sceneRecall::comseq_sceneRecall(comManager *manager, const sceneMemories &memories)
    : comseq_scene(manager, memories)
{ }

bool comseq_sceneRecall::begin()
{
    quint32 sceneNo = 0;
    if (!getMapUInt(sceneNo, m_request, "scnNo"))
        return false;
    // Here scnStoreRecall is false, while store's finish recalls with true.
    QVariantMap recall{
        {QStringLiteral("scnNo"), quint16(sceneNo)}, {QStringLiteral("scnStoreRecall"), false}};
    if (!m_manager->writeModel(requestKind::set, QStringLiteral("cmd_ScnRecall"), recall))
        return false;
    m_state = finished;
    report(resultCode::ok, m_request, 0, QString());
    return true;
}

const char *comseq_sceneRecall::failureKey() const
{
    return "Scene:RecallError";
}

comseq_sceneClear::comseq_sceneClear(comManager *manager, const sceneMemories &memories)
    : comseq_scene(manager, memories)
{ }

bool comseq_sceneClear::begin()
{
    quint32 sceneNo = 0;
    if (!getMapUInt(sceneNo, m_request, "scnNo"))
        return false;
    QVariantMap clear{{QStringLiteral("scnNo"), quint16(sceneNo)}};
    if (!m_manager->writeModel(requestKind::set, QStringLiteral("cmd_ScnClear"), clear))
        return false;
    m_state = finished;
    report(resultCode::ok, m_request, 0, QString());
    return true;
}

const char *comseq_sceneClear::failureKey() const
{
    return nullptr;
}

comseq_sceneEdit::comseq_sceneEdit(comManager *manager, const sceneMemories &memories)
    : comseq_scene(manager, memories)
{ }

bool comseq_sceneEdit::canTakeOver() const
{
    return !m_memories.internal.isEmpty();
}

bool comseq_sceneEdit::begin()
{
    QVariantMap scene;
    if (!takeSceneItem() || !readCounts() || !readScene(scene)
        || !m_manager->writeModel(requestKind::set, QStringLiteral("cmd_ScnEdit"), scene))
        return false;
    m_state = finished;
    report(resultCode::ok, scene, 0, QString());
    return true;
}

const char *comseq_sceneEdit::failureKey() const
{
    return "Scene:EditError";
}

comseq_sceneStore::comseq_sceneStore(comManager *manager, const sceneMemories &memories)
    : comseq_scene(manager, memories)
{ }

bool comseq_sceneStore::canTakeOver() const
{
    QString folder;
    // Store needs the internal memory and its folder, plus at least one external memory.
    return !m_memories.internal.isEmpty() && m_memories.folder(m_memories.internal, folder)
        && !m_memories.external.isEmpty();
}

bool comseq_sceneStore::begin()
{
    // The record is needed by collectFiles, and readScene needs the counts. requestNextFile sends
    // the first read.
    return takeSceneItem() && collectFiles() && readCounts() && readScene(m_scene)
        && requestNextFile();
}

const char *comseq_sceneStore::failureKey() const
{
    return "Scene:StoreError";
}

bool comseq_sceneStore::collectFiles()
{
    QString internalName;
    // The internal preset name is required; external slots may be empty.
    if (!canTakeOver() || !presetFileName(m_record, sceneItemRecord::internalName, internalName)
        || internalName.isEmpty() || !addFile(m_memories.internal, sceneItemRecord::internalName))
        return false;
    for (int slot = 0; slot < sceneItemRecord::slotCount; ++slot) {
        const int offset = sceneItemRecord::externalSlots + sceneItemRecord::slotSize * slot;
        QString name;
        if (!presetFileName(m_record, offset, name))
            return false;
        if (name.isEmpty())
            continue;
        // A named slot beyond the list of external memories fails the store.
        if (slot >= m_memories.external.size() || !addFile(m_memories.external.at(slot), offset))
            return false;
    }
    return true;
}

bool comseq_sceneStore::addFile(const QString &memory, int nameOffset)
{
    QString folder;
    QString name;
    if (!m_memories.folder(memory, folder) || !presetFileName(m_record, nameOffset, name))
        return false;
    // The name is stored without its extension, so "ab.pst" becomes "ab". A name without a dot
    // stays whole.
    m_pending.append({{QStringLiteral("mem"), memory},
        {QStringLiteral("fileDevPath"), folder + name}, {QStringLiteral("scnNo"), recordSceneNo()},
        {QStringLiteral("name"), name.left(name.indexOf(QLatin1Char('.')))}});
    return true;
}

bool comseq_sceneStore::requestNextFile()
{
    if (m_pending.isEmpty())
        return false;
    m_currentFile = m_pending.takeFirst();
    QString path;
    if (!getMapString(path, m_currentFile, "fileDevPath"))
        return false;
    if (!sendToDevice(requestKind::get, fileRead, {{QStringLiteral("fileDevPath"), path}}))
        return false;
    // readingLast marks the request after which nothing is queued.
    m_state = m_pending.isEmpty() ? readingLast : readingMore;
    return true;
}

bool comseq_sceneStore::onReply(const QString &name, const QVariantMap &reply)
{
    // Unrelated replies, and replies after finishing, are ignored without failing.
    if (m_state == finished || !isReplyTo(name, reply, "cmd_DevFileRead"))
        return false;
    QByteArray bytes;
    if (!isOk(reply) || !getMapByteArray(bytes, reply, "filedata")) {
        fail();
        return false;
    }
    QVariantMap preset = m_currentFile;
    preset.insert(QStringLiteral("PstData"), bytes);
    m_readFiles.append(preset);
    // The reply to the last file triggers finish instead of another read.
    const bool done = m_state == readingLast ? finish() : requestNextFile();
    if (!done)
        fail();
    return done;
}

// The model is written only once every file was read; a memory that refuses
// its preset midway has every preset written so far put back, so that no
// memory keeps a preset of a scene that was never added.
bool comseq_sceneStore::finish()
{
    // The presets held for each (memory, scene) pair are captured before any write.
    heldScenePresets held(
        [this](const QString &cmd, QVariantMap &map) {
            return m_manager->readModel(requestKind::get, cmd, map);
        },
        [this](const QString &cmd, QVariantMap &map) {
            return m_manager->writeModel(requestKind::set, cmd, map);
        });
    for (const QVariantMap &preset : std::as_const(m_readFiles))
        held.take(preset.value(QStringLiteral("mem")), preset.value(QStringLiteral("scnNo")));
    for (qsizetype written = 0; written < m_readFiles.size(); ++written) {
        QVariantMap preset = m_readFiles.at(written);
        preset.remove(QStringLiteral("fileDevPath"));
        if (!m_manager->writeModel(requestKind::set, QStringLiteral("cmd_ScnPreset"), preset)) {
            // The refused write may have dropped what its memory held.
            putBack(held, written + 1);
            return false;
        }
    }
    QVariantMap added = m_scene;
    if (!m_manager->writeModel(requestKind::add, QStringLiteral("cmd_ScnInfo"), added)) {
        // A refused scene addition puts back every held preset.
        putBack(held, held.size());
        return false;
    }
    QVariantMap stored = m_scene;
    // From here on a failure puts nothing back, so the presets and the scene stay.
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_ScnInfo"), stored))
        return false;
    // The scene is read back so that the notification carries the model's stored values.
    m_manager->sendReport(QStringLiteral("ntf_ScnStore"), {stored});
    QVariantMap recall{{QStringLiteral("scnNo"), stored.value(QStringLiteral("scnNo"))},
        {QStringLiteral("scnStoreRecall"), true}};
    if (!m_manager->writeModel(requestKind::set, QStringLiteral("cmd_ScnRecall"), recall))
        return false;
    m_reportMap = m_scene;
    m_state = finished;
    report(resultCode::ok, m_reportMap, 0, QString());
    return true;
}

void comseq_sceneStore::putBack(const heldScenePresets &held, qsizetype count)
{
    // A refused put-back is only logged, and the caller's failure stands.
    if (!held.putBack(count))
        qCDebug(lcComm).noquote() << "comseq_sceneStore::putBack() preset name refused";
}
