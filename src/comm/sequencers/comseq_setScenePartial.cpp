/*
 * Sorts the model's recall-filter files for one scene into three queues and works through them one
 * device request at a time. Entries with empty data have their device file deleted. The other
 * files are hashed on the device, and only those whose MD5 differs or which the device lacks are
 * queued for writing. After each reply continueWithNext takes the next queue in that order, so
 * every deletion precedes every digest and every digest precedes every write. finish then commits
 * the model's list. m_current holds the file whose reply is awaited.
 */
#include "comseq_setScenePartial.h"

#include "comManager.h"
#include "files/devicePaths.h"
#include "mapGetters.h"
#include "md5.h"

namespace {

const QString cmdWkPartial = QStringLiteral("cmd_WkPartial");
const QString keyPath = QStringLiteral("fileDevPath");
const QString keyData = QStringLiteral("PstData");

} // namespace

comseq_setScenePartial::comseq_setScenePartial(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::set, stateWrite, reporting::phased)
{ }

const char *comseq_setScenePartial::phaseText(int state)
{
    switch (state) {
    case stateDelete:
        return "Delete scene partial file";
    case stateDigest:
        return "Get scene partial MD5";
    default:
        return "Update scene partial file";
    }
}

QString comseq_setScenePartial::failureText() const
{
    return translate("Scene:PartialError");
}

void comseq_setScenePartial::begin()
{
    // With nothing on the device concerning the scene it still commits the
    // model's filters and reports its end: someone waits for it.
    if (takeSceneNumber() && readFiles())
        continueWithNext();
}

// Every path is made before anything goes out: a name that cannot be a
// device file name, or a memory without a folder on the device, ends the
// operation with the device untouched rather than half way through.
bool comseq_setScenePartial::readFiles()
{
    // The model lists the scene's working recall filters, one map per memory with its name and
    // data.
    QVariantMap keys{{QStringLiteral("scnNo"), m_scnNo}};
    QList<QVariantMap> files;
    if (!m_manager->readModelList(requestKind::getList, cmdWkPartial, keys, files)) {
        fail("comseq_setScenePartial::readFiles() recall filters unreadable");
        return false;
    }
    for (QVariantMap file : std::as_const(files)) {
        QString mem;
        QString name;
        QByteArray data;
        QString path;
        if (!getMapString(mem, file, "mem") || !getMapString(name, file, "name")
            || !getMapByteArray(data, file, "PstData")) {
            fail("comseq_setScenePartial::readFiles() recall filter incomplete");
            return false;
        }
        if (!sceneMemoryRftPath(mem, name, path, 0)) {
            fail("comseq_setScenePartial::readFiles() no device path for the recall filter");
            return false;
        }
        // The path is stored in the entry itself, so the entry's later request uses the same path.
        // Empty PstData sorts the entry into the deletions.
        file.insert(keyPath, path);
        (data.isEmpty() ? m_deletes : m_digests).append(file);
    }
    return true;
}

void comseq_setScenePartial::continueWithNext()
{
    if (!m_deletes.isEmpty())
        handleNext(stateDelete, m_deletes);
    else if (!m_digests.isEmpty())
        handleNext(stateDigest, m_digests);
    else if (!m_writes.isEmpty())
        handleNext(stateWrite, m_writes);
    else
        finish();
}

void comseq_setScenePartial::handleNext(int state, QList<QVariantMap> &files)
{
    // The phase report goes out once per phase; later files of the same queue only send their
    // request.
    if (m_state != state)
        enterStep(state, phaseText(state));
    // takeFirst shrinks the queue, so continueWithNext reaches the next queue once this one is
    // empty.
    m_current = files.takeFirst();
    QVariantMap request{{keyPath, m_current.value(keyPath)}};
    switch (state) {
    case stateDelete:
        send(requestKind::set, QStringLiteral("cmd_DevFileDel"), request);
        break;
    case stateDigest:
        send(requestKind::get, QStringLiteral("cmd_DevFileHash"), request);
        break;
    default:
        request.insert(QStringLiteral("filedata"), m_current.value(keyData));
        send(requestKind::set, QStringLiteral("cmd_DevFileWrite"), request);
        break;
    }
}

void comseq_setScenePartial::onReply(const QVariantMap &reply)
{
    // Digest replies are judged separately because a missing file there leads to a write instead
    // of a failure.
    if (m_state == stateDigest) {
        onDigestReply(reply);
        return;
    }
    // The device reports the deletion of a file it does not have as done.
    if (!isOk(reply)) {
        fail("comseq_setScenePartial::onReply() device refused the file");
        return;
    }
    if (!reply.contains(keyPath)) {
        fail("comseq_setScenePartial::onReply() reply without fileDevPath");
        return;
    }
    continueWithNext();
}

void comseq_setScenePartial::onDigestReply(const QVariantMap &reply)
{
    if (isOk(reply)) {
        QString deviceHash;
        QString ownHash;
        const QByteArray data = m_current.value(keyData).toByteArray();
        if (!reply.contains(keyPath) || !getMapString(deviceHash, reply, "fileHash")) {
            fail("comseq_setScenePartial::onDigestReply() reply without fileDevPath or fileHash");
            return;
        }
        // Empty data cannot occur for a digest entry, since readFiles put those into the
        // deletions. The MD5 is computed locally from the model's data.
        if (data.isEmpty() || !md5Hex(data.constData(), data.size(), ownHash)) {
            fail("comseq_setScenePartial::onDigestReply() no digest of the recall filter");
            return;
        }
        // Equal digests mean the device already holds this data, so the file is dropped. A
        // differing or missing file waits in the write queue until all digests are done.
        if (ownHash != deviceHash)
            m_writes.append(m_current);
    } else if (resultIs(reply, code(devErrCode::noSuchFile))) {
        m_writes.append(m_current);
    } else {
        fail("comseq_setScenePartial::onDigestReply() device refused the digest");
        return;
    }
    // Cleared before moving on, so m_current never holds a file whose reply was already handled.
    m_current.clear();
    continueWithNext();
}

// The model's filters become the scene's only once the device has them all.
void comseq_setScenePartial::finish()
{
    m_current.clear();
    QVariantMap keys{{QStringLiteral("scnNo"), m_scnNo}};
    QList<QVariantMap> none;
    // The list passed is empty, and the scene number in keys selects what is committed. A refusal
    // here fails the operation after the device files were already updated.
    if (!m_manager->writeModelList(requestKind::setList, cmdWkPartial, keys, none)) {
        fail("comseq_setScenePartial::finish() recall filters not committed");
        return;
    }
    complete();
}
