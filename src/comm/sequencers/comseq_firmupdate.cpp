/*
 * Drives a firmware update through a fixed chain of states. start checks the request and collects
 * the model's file list, firmFileWork digests the local files off the main thread, and each device
 * digest reply either drops an unchanged file or marks it answered; once every remaining file is
 * answered, update mode is asked for. In update mode the first file in device-path order is read
 * off the main thread, written, then removed from m_files, until none are left and the reboot is
 * sent. m_files is the shared work list: it shrinks as files match or are written, and its size
 * measured against m_total gives the progress.
 */
#include "comseq_firmupdate.h"

#include "comContainer.h"
#include "comManager.h"
#include "descContainer.h"
#include "descItem.h"
#include "deviceDescriptor.h"
#include "fileHelpers.h"
#include "logging.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString fileDevPathKey = QStringLiteral("fileDevPath");
const QString devExecModeKey = QStringLiteral("devExecMode");
const QString listFileName = QStringLiteral("FirmUpdate.xml");
constexpr qint64 maxListBytes = 1024 * 1024;

// A folder below the update folder: names passing the name rule, joined by
// "/"; empty for the update folder itself.
bool isSubFolder(const QString &src)
{
    // An empty src places the file directly in the update folder, so it is accepted.
    if (src.isEmpty())
        return true;
    const QStringList parts = src.split(QLatin1Char('/'));
    // Each segment between slashes must pass isSafeFileName on its own; one failing segment
    // refuses the whole entry.
    return std::all_of(parts.cbegin(), parts.cend(), isSafeFileName);
}

// A drive, ":\" and names passing the name rule, joined by "\".
bool isDevicePath(const QString &dst)
{
    // The drive is a letter, then any letters or digits, a colon and one backslash; for example
    // "C:\" matches, and the rest after it is split on backslashes.
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z][A-Za-z0-9]*:\\\\"));
    const QRegularExpressionMatch match = drive.match(dst);
    if (!match.hasMatch())
        return false;
    const QStringList parts = dst.mid(match.capturedLength()).split(QLatin1Char('\\'));
    return std::all_of(parts.cbegin(), parts.cend(), isSafeFileName);
}

// A plain file, not a link, lying inside the folder (whose canonical path is
// given), with content and not too large to be read whole.
bool isUsableFile(const QString &path, const QString &canonicalFolder, qint64 maxBytes)
{
    const QFileInfo info(path);
    // Links are refused before the canonical check. The size limits mean an empty file, or one
    // above maxBytes, is never read.
    if (info.isSymLink() || !info.isFile() || !info.isReadable())
        return false;
    if (info.size() <= 0 || info.size() > maxBytes)
        return false;
    // The trailing slash stops a sibling folder whose name begins with the update folder's name;
    // for example "/up2/a" does not pass against "/up".
    return info.canonicalFilePath().startsWith(canonicalFolder + QLatin1Char('/'));
}

QString updateMessage(const QString &name)
{
    return QStringLiteral("Updating...") + QLatin1Char(' ') + name;
}

} // namespace

comseq_firmupdate::comseq_firmupdate(comManager *manager)
    : comSequencer(manager)
    , m_work(manager, key())
{ }

comseq_firmupdate::~comseq_firmupdate() = default;

int comseq_firmupdate::start(const comContainer &request)
{
    m_commandName = request.name;
    m_params = request.map;
    // Only set requests are served; fail reports the failure and sets the state to stateFinished.
    if (request.kind != requestKind::set) {
        fail();
        return m_state;
    }
    if (!collectFiles()) {
        fail();
        return m_state;
    }
    report(resultCode::running, m_params, 0, QStringLiteral("File checking..."));
    QStringList paths;
    // The paths go out in m_files order, which is the order onLocalDigests uses to pair the
    // digests with their files.
    for (const auto &entry : m_files)
        paths.append(entry.second->localPath);
    // The result arrives later as a digestsMessage through receive, while the state is
    // stateHashing.
    m_work.digest(paths, maxFileBytes);
    m_state = stateHashing;
    return m_state;
}

bool comseq_firmupdate::readModelName(QString &model)
{
    QVariantMap answer;
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_UuidDesc"), answer)) {
        qCDebug(lcComm).noquote() << "comseq_firmupdate::readModelName() model read refused";
        return false;
    }
    model.clear();
    const deviceDescriptor *descriptor = descriptorFromMap(answer);
    // A descriptor without a Dev element carrying _model fails the read.
    if (descriptor && !descriptor->getAttribute(descKind::Dev, QStringLiteral("_model"), model)) {
        qCDebug(lcComm).noquote() << "comseq_firmupdate::readModelName() no Dev element";
        return false;
    }
    return true;
}

// Program files before component files, each group in order of name, keyed
// by device path: a later entry for the same path replaces the earlier one.
bool comseq_firmupdate::collectFiles()
{
    QString model;
    if (!readModelName(model))
        return false;
    const QString folder = m_params.value(QStringLiteral("upDataPath")).toString();
    const QFileInfo folderInfo(folder);
    if (folder.isEmpty() || !folderInfo.isDir()) {
        qCDebug(lcComm).noquote() << "comseq_firmupdate::collectFiles() no update folder";
        return false;
    }
    // Links are resolved once here, so the later inside-folder checks compare real locations.
    m_canonicalFolder = folderInfo.canonicalFilePath();
    const QString listPath = folder + QLatin1Char('/') + listFileName;
    deviceDescriptor list;
    // A list file that fails the checks is never loaded; the empty-m_files check below then ends
    // the update.
    if (isUsableFile(listPath, m_canonicalFolder, maxListBytes))
        list.load(listPath);
    descItem progFiles;
    descItem cptFiles;
    list.getFirmUpdateProgFiles(model, progFiles);
    list.getFirmUpdateCptFiles(model, cptFiles);
    if (!addFiles(progFiles, folder) || !addFiles(cptFiles, folder))
        return false;
    if (m_files.empty()) {
        qCDebug(lcComm).noquote() << "comseq_firmupdate::collectFiles() no files for" << model;
        return false;
    }
    return true;
}

bool comseq_firmupdate::addFiles(const descItem &list, const QString &folder)
{
    // One refused entry stops the whole collection, and start then fails.
    for (auto it = list.children.cbegin(); it != list.children.cend(); ++it) {
        const descItem &entry = *it.value();
        auto file = std::make_unique<firmUpdateFile>();
        file->name = entry.value(QStringLiteral("name"));
        file->devicePath = entry.value(QStringLiteral("dst"));
        const QString src = entry.value(QStringLiteral("src"));
        if (!isSubFolder(src) || !isSafeFileName(file->name) || !isDevicePath(file->devicePath)) {
            qCDebug(lcComm).noquote() << "comseq_firmupdate::addFiles() entry refused:" << src
                                      << file->name << file->devicePath;
            return false;
        }
        // Example: folder "/up", src "prog" and name "a.bin" give "/up/prog/a.bin"; an empty src
        // gives "/up/a.bin".
        file->localPath = src.isEmpty()
            ? folder + QLatin1Char('/') + file->name
            : folder + QLatin1Char('/') + src + QLatin1Char('/') + file->name;
        if (!isUsableFile(file->localPath, m_canonicalFolder, maxFileBytes)) {
            qCDebug(lcComm).noquote()
                << "comseq_firmupdate::addFiles() local file unusable:" << file->localPath;
            return false;
        }
        const QString key = file->devicePath;
        m_files[key] = std::move(file);
    }
    return true;
}

void comseq_firmupdate::onLocalDigests(const QVariantMap &reply)
{
    const QStringList digests = reply.value(QStringLiteral("digests")).toStringList();
    // A count mismatch would pair digests with the wrong files, so it fails the update.
    if (!isOk(reply) || digests.size() != qsizetype(m_files.size())) {
        qCDebug(lcComm).noquote() << "comseq_firmupdate::onLocalDigests() local file unreadable";
        fail();
        return;
    }
    // The digests come back in the order the paths were sent, which is m_files order, so they pair
    // by position.
    auto digest = digests.cbegin();
    for (auto &entry : m_files)
        entry.second->localDigest = *digest++;
    if (!sendDigestRequests()) {
        fail();
        return;
    }
    m_state = stateDigests;
}

// Queued all at once: the device link answers them one after another.
bool comseq_firmupdate::sendDigestRequests()
{
    for (const auto &[devicePath, file] : m_files) {
        if (!sendToDevice(requestKind::get, QStringLiteral("cmd_DevFileHash"),
                {{fileDevPathKey, devicePath}}))
            return false;
    }
    return true;
}

int comseq_firmupdate::receive(const QString &name, const QList<QVariantMap> &list)
{
    // Replies for other sequencers are ignored. Each state accepts only its own message name, so a
    // stray reply leaves the state as it is.
    if (list.isEmpty() || !isMine(list.first()))
        return m_state;
    const QVariantMap &reply = list.first();
    if (m_state == stateHashing && name == firmFileWork::digestsMessage)
        onLocalDigests(reply);
    else if (m_state == stateReading && name == firmFileWork::readMessage)
        onRead(reply);
    else if (m_state == stateDigests && name == QLatin1String("cmd_DevFileHash"))
        onDigest(reply);
    else if (m_state == stateEnteringUpdate && name == QLatin1String("cmd_DevMode"))
        onUpdateMode(reply);
    else if (m_state == stateWriting && name == QLatin1String("cmd_DevFileWrite"))
        onWritten(reply);
    else if (m_state == stateLeavingUpdate && name == QLatin1String("cmd_DevMode"))
        onLeftUpdateMode(reply);
    return m_state;
}

void comseq_firmupdate::onDigest(const QVariantMap &reply)
{
    if (!isOk(reply)) {
        fail();
        return;
    }
    // The reply names its file, so the digest answers may come in any order.
    const auto found = m_files.find(reply.value(fileDevPathKey).toString());
    if (found == m_files.end()) {
        fail();
        return;
    }
    // A matching digest means the device already holds this file, so it is dropped and never
    // written.
    if (reply.value(QStringLiteral("fileHash")).toString() == found->second->localDigest)
        m_files.erase(found);
    else
        found->second->answered = true;
    // If every file matched, the update completes without update mode or a reboot.
    if (m_files.empty()) {
        complete();
        return;
    }
    // Update mode is asked for only once the last outstanding digest reply has come in.
    const bool allAnswered = std::all_of(
        m_files.cbegin(), m_files.cend(), [](const auto &entry) { return entry.second->answered; });
    if (!allAnswered)
        return;
    if (!sendMode(1)) {
        fail();
        return;
    }
    // From here on, a failure first asks the device back to normal mode.
    m_updateModeAsked = true;
    m_state = stateEnteringUpdate;
}

void comseq_firmupdate::onUpdateMode(const QVariantMap &reply)
{
    if (!isOk(reply)) {
        failLeavingUpdateMode();
        return;
    }
    // m_total is fixed here as the count of differing files, for the progress calculation.
    m_total = quint32(m_files.size());
    readFirst();
}

void comseq_firmupdate::onWritten(const QVariantMap &reply)
{
    // The written file is looked up by the device path the reply names.
    const auto written = m_files.find(reply.value(fileDevPathKey).toString());
    if (!isOk(reply) || written == m_files.end()) {
        failLeavingUpdateMode();
        return;
    }
    m_files.erase(written);
    // Files go one at a time: the next read starts only after the previous write is confirmed.
    if (!m_files.empty()) {
        readFirst();
        return;
    }
    if (!sendToDevice(requestKind::set, QStringLiteral("cmd_Reboot"), {})) {
        failLeavingUpdateMode();
        return;
    }
    // From here on, hasSent answers true for cmd_Reboot.
    m_rebootSent = true;
    complete();
}

void comseq_firmupdate::onLeftUpdateMode(const QVariantMap &reply)
{
    // Only a successful reply carrying mode 0 counts as a clean abort; anything else, including a
    // reply without the mode, is reported as a failure.
    const bool normal
        = isOk(reply) && reply.contains(devExecModeKey) && reply.value(devExecModeKey).toInt() == 0;
    if (normal)
        report(resultCode::aborted, m_params, 0, QStringLiteral("Aborted"));
    else
        report(resultCode::failed, m_params, 0, QStringLiteral("Failed"));
    m_state = stateFinished;
}

// Reports the file about to go and has it read; onRead sends it.
void comseq_firmupdate::readFirst()
{
    // m_files is ordered by device path, so its first entry is the lowest path still to be
    // written.
    const firmUpdateFile &file = *m_files.begin()->second;
    // Example: with 4 files to write and 3 left, this reports 25 before the second file goes.
    report(resultCode::running, m_params, progress(), updateMessage(file.name));
    // The file may have changed since its digest was taken.
    if (!isUsableFile(file.localPath, m_canonicalFolder, maxFileBytes)) {
        qCDebug(lcComm).noquote() << "comseq_firmupdate::readFirst() cannot read" << file.localPath;
        failLeavingUpdateMode();
        return;
    }
    // The local digest goes along with the read, and the reply arrives as readMessage while the
    // state is stateReading.
    m_work.read(file.localPath, file.devicePath, file.localDigest, maxFileBytes);
    m_state = stateReading;
}

void comseq_firmupdate::onRead(const QVariantMap &reply)
{
    const firmUpdateFile &file = *m_files.begin()->second;
    const QByteArray data = reply.value(QStringLiteral("filedata")).toByteArray();
    // The reply must name the file at the front of m_files and carry data, so nothing else is
    // written under this path.
    if (!isOk(reply) || reply.value(fileDevPathKey).toString() != file.devicePath
        || data.isEmpty()) {
        qCDebug(lcComm).noquote() << "comseq_firmupdate::onRead() cannot read" << file.localPath;
        failLeavingUpdateMode();
        return;
    }
    if (!sendToDevice(requestKind::set, QStringLiteral("cmd_DevFileWrite"),
            {{fileDevPathKey, file.devicePath}, {QStringLiteral("filedata"), data}})) {
        failLeavingUpdateMode();
        return;
    }
    m_state = stateWriting;
}

int comseq_firmupdate::abort()
{
    // Before update mode, an abort ends at once. Inside it, the device is asked back to normal
    // mode and the abort is reported when that reply comes. A refused mode request leaves the
    // state unchanged, so the update goes on.
    switch (m_state) {
    case stateHashing:
    case stateDigests:
        report(resultCode::aborted, m_params, 0, QStringLiteral("Aborted"));
        m_state = stateFinished;
        break;
    case stateEnteringUpdate:
    case stateReading:
    case stateWriting:
        if (sendMode(0))
            m_state = stateLeavingUpdate;
        break;
    default:
        break;
    }
    return m_state;
}

bool comseq_firmupdate::hasSent(const QString &name) const
{
    return name == QLatin1String("cmd_Reboot") && m_rebootSent;
}

bool comseq_firmupdate::sendMode(int mode)
{
    return sendToDevice(requestKind::set, QStringLiteral("cmd_DevMode"), {{devExecModeKey, mode}});
}

void comseq_firmupdate::complete()
{
    report(resultCode::ok, m_params, 100, QStringLiteral("Complete"));
    m_state = stateFinished;
}

void comseq_firmupdate::fail()
{
    report(resultCode::failed, m_params, 0, QStringLiteral("Failed"));
    m_state = stateFinished;
}

// The answer is not awaited: the failure is reported at once.
void comseq_firmupdate::failLeavingUpdateMode()
{
    // The normal-mode request is sent only if update mode was asked for.
    if (m_updateModeAsked && !sendMode(0))
        qCDebug(lcComm).noquote()
            << "comseq_firmupdate::failLeavingUpdateMode() normal mode request refused";
    fail();
}

int comseq_firmupdate::progress() const
{
    if (m_total == 0)
        return 0;
    const quint32 remaining = quint32(m_files.size());
    // Example: m_total 4 with 1 left gives (4 − 1) / 4 × 100 = 75. The cast truncates, so 1 of 3
    // written gives 33.
    return int(double(m_total - remaining) / double(m_total) * 100.0);
}
