/*
 * Runs up to five phases for one scene. It asks the device for the MD5 of the player library file
 * and builds the same file from the model with cvtFile_libraryList. Only when the digests differ,
 * or the device has no file, does it write the library, then the support list kept in
 * m_libraryList, and then request a file synchronisation. Each accepted reply starts the next
 * phase through onReply. Every successful path ends by reading the scene's information from the
 * model and sending it with cmd_ScnInfo, whose reply completes or fails the operation.
 */
#include "comseq_setSceneWavePlayer.h"

#include "comManager.h"
#include "files/cvtFile_libraryList.h"
#include "files/devicePaths.h"
#include "mapGetters.h"
#include "md5.h"

namespace {

const QString cmdFileWrite = QStringLiteral("cmd_DevFileWrite");
const QString cmdSceneInfo = QStringLiteral("cmd_ScnInfo");
const QString keyPath = QStringLiteral("fileDevPath");
const QString keyFileData = QStringLiteral("filedata");
const QString keySupport = QStringLiteral("supportData");

// The amplifier's files are synchronised in this mode after a library change.
constexpr quint8 fileSyncAmp = 0;
constexpr quint16 fileSyncMode = 6;

} // namespace

comseq_setSceneWavePlayer::comseq_setSceneWavePlayer(comManager *manager)
    : comseq_deviceSteps(manager, requestKind::set, stateSceneInfo, reporting::phased)
{ }

const char *comseq_setSceneWavePlayer::phaseText(int state)
{
    switch (state) {
    case stateLibraryDigest:
        return "Get scene wave player library";
    case stateLibraryWrite:
        return "Update scene wave player library";
    case stateListWrite:
        return "Update scene wave player support";
    case stateFileSync:
        return "File synchronizing";
    default:
        return "Edit scene info";
    }
}

void comseq_setSceneWavePlayer::enterPhase(int state)
{
    enterStep(state, phaseText(state));
}

QString comseq_setSceneWavePlayer::failureText() const
{
    return QStringLiteral("Failed");
}

void comseq_setSceneWavePlayer::begin()
{
    if (!takeSceneNumber())
        return;
    QString path;
    // This path serves the digest request. The write later uses the path from the reply, falling
    // back to this default only when the reply has none.
    devPathMp3Lib(path, 0);
    enterPhase(stateLibraryDigest);
    send(requestKind::get, QStringLiteral("cmd_DevFileHash"), {{keyPath, path}});
}

void comseq_setSceneWavePlayer::onReply(const QVariantMap &reply)
{
    // The digest and scene-information replies are handled in full here; the remaining phases
    // share the acceptance check below.
    switch (m_state) {
    case stateLibraryDigest:
        onLibraryDigest(reply);
        return;
    case stateSceneInfo:
        if (isOk(reply))
            complete();
        else
            fail("comseq_setSceneWavePlayer::onReply() scene information refused");
        return;
    default:
        break;
    }
    if (!isOk(reply)) {
        fail("comseq_setSceneWavePlayer::onReply() device refused the request");
        return;
    }
    // Each accepted reply moves one phase on: written library to the list, written list to
    // synchronisation, and finished synchronisation to the scene information.
    if (m_state == stateLibraryWrite)
        writeLibraryList();
    else if (m_state == stateListWrite)
        synchroniseFiles();
    else
        sendSceneInfo();
}

void comseq_setSceneWavePlayer::onLibraryDigest(const QVariantMap &reply)
{
    QString path;
    QByteArray libraryFile;
    if (isOk(reply)) {
        QString deviceHash;
        QString ownHash;
        // Return values are ignored. A reply without a path leaves it empty, and writeLibrary then
        // falls back to the default library path.
        getMapString(path, reply, "fileDevPath");
        getMapString(deviceHash, reply, "fileHash");
        if (!buildLibrary(libraryFile)
            || !md5Hex(libraryFile.constData(), libraryFile.size(), ownHash)) {
            fail("comseq_setSceneWavePlayer::onLibraryDigest() library not built");
            return;
        }
        if (ownHash == deviceHash) {
            // Equal digests skip the library, list and synchronisation phases and go straight to
            // the scene information.
            m_libraryList.clear(); // the device has this library already
            sendSceneInfo();
            return;
        }
    } else if (resultIs(reply, code(devErrCode::noSuchFile))) {
        getMapString(path, reply, "fileDevPath");
        // A device without the file gets it written with no digest comparison.
        if (!buildLibrary(libraryFile)) {
            fail("comseq_setSceneWavePlayer::onLibraryDigest() library not built");
            return;
        }
    } else {
        fail("comseq_setSceneWavePlayer::onLibraryDigest() device refused the digest");
        return;
    }
    writeLibrary(path, libraryFile);
}

bool comseq_setSceneWavePlayer::buildLibrary(QByteArray &libraryFile)
{
    QVariantMap library;
    QByteArray document;
    QByteArray list;
    // Cleared first, so a failed build leaves no list from an earlier build for writeLibraryList
    // to send.
    m_libraryList.clear();
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_Mp3LibDat"), library)
        || !getMapByteArray(document, library, "data")
        || !cvtFile_libraryList().toDevice(document, libraryFile, list))
        return false;
    // The list produced alongside the file is kept for the next phase, since writeLibrary sends
    // only the file.
    m_libraryList.insert(keySupport, list);
    return true;
}

void comseq_setSceneWavePlayer::writeLibrary(const QString &path, const QByteArray &libraryFile)
{
    QString target = path;
    if (target.isEmpty())
        devPathMp3Lib(target, 0);
    enterPhase(stateLibraryWrite);
    send(requestKind::set, cmdFileWrite, {{keyPath, target}, {keyFileData, libraryFile}});
}

void comseq_setSceneWavePlayer::writeLibraryList()
{
    // The phase is reported before the list is checked, so a missing list fails inside this phase.
    enterPhase(stateListWrite);
    QByteArray list;
    if (!getMapByteArray(list, m_libraryList, "supportData")) {
        fail("comseq_setSceneWavePlayer::writeLibraryList() no library list");
        return;
    }
    QString path;
    devPathMp3AppInfo(path);
    send(requestKind::set, cmdFileWrite, {{keyPath, path}, {keyFileData, list}});
}

void comseq_setSceneWavePlayer::synchroniseFiles()
{
    // The list is dropped once the device has accepted it.
    m_libraryList.clear();
    enterPhase(stateFileSync);
    send(requestKind::set, QStringLiteral("cmd_FileSync"),
        {{QStringLiteral("ampExecNo"), QVariant::fromValue(fileSyncAmp)},
            {QStringLiteral("fileSyncMode"), QVariant::fromValue(fileSyncMode)}});
}

// Entered from the file synchronisation, or straight from a library the
// device has already.
void comseq_setSceneWavePlayer::sendSceneInfo()
{
    if (m_state != stateSceneInfo)
        enterPhase(stateSceneInfo);
    QVariantMap scene{{QStringLiteral("scnNo"), m_scnNo}};
    // The model fills the map that carries the scene number, and that same map, number included,
    // is what goes to the device.
    if (!m_manager->readModel(requestKind::get, cmdSceneInfo, scene)) {
        fail("comseq_setSceneWavePlayer::sendSceneInfo() scene unreadable");
        return;
    }
    send(requestKind::set, cmdSceneInfo, scene);
}
