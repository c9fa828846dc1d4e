// The device-file steps, library-list comparisons and setting transfers that
// a fuller synchronisation selects from its reply dispatcher.
#include "comseq_online.h"

#include "comManager.h"
#include "files/cvtFile_appInfo.h"
#include "files/cvtFile_panelLibLists.h"
#include "files/cvtFile_security.h"
#include "files/cvtFile_venueCfg.h"
#include "files/devicePaths.h"
#include "files/deviceSettings.h"
#include "files/sceneTableManager.h"
#include "mapGetters.h"
#include "parameterCodes.h"
#include "xmlHelpers.h"

#include <QList>

#include <algorithm>
#include <iterator>
#include <limits>

// Each enumerator picks one row of fileSteps through runFileStep. A step with no row there makes
// runFileStep return false before anything is sent.
enum class comseq_online::fileStep {
    securityWrite,
    syncAppRead,
    syncAppWrite,
    syncAppDelete,
    devNetRead,
    venueWrite,
    sceneListHash,
    sceneListRead,
    sceneListWrite,
    pnlConfigHash,
    pnlConfigRead,
    pnlConfigWrite,
    pnlLibListHash,
    pnlLibListRead,
    pnlLibListWrite,
    scpLibListHash,
    scpLibListRead,
    scpLibListWrite,
    mp3LibraryHash,
    mp3LibraryRead,
    mp3LibraryWrite,
    mp3AppFileRead,
    mp3AppFileWrite,
    schedulerHash,
    schedulerRead,
    schedulerWrite,
};

namespace {

// Marker in the phase and sub-step columns of fileSteps: runFileStep then keeps the current
// m_state or m_subStep instead of setting a new one.
constexpr int keep = -1;

// Which of the four device-file calls runFileStep issues for a row.
enum class fileRequest { hash, read, write, remove };

using devicePath = bool (*)(QString &path, quint16 venueNo);

// One device-file step: the phase and sub-step set before the request, the request kind, and the
// function that supplies the device path when the caller passes none. Hash rows set
// phaseSceneTable together with their own sub-step. The read and write rows after them keep the
// phase, so they rely on a hash step having set it. For example, sceneListHash sets
// phaseSceneTable/stepSceneListHash, and sceneListRead then keeps phaseSceneTable and changes only
// the sub-step to stepSceneListRead.
struct fileStepRow
{
    comseq_online::fileStep step;
    int phase; // keep: the phase stays
    int subStep; // keep: the sub-step stays
    fileRequest request;
    devicePath path;
};

// These wrappers give the path functions that take no venue number the devicePath signature. The
// venue argument is ignored.
bool securityPath(QString &path, quint16)
{
    return devPathSecurity(path);
}
bool syncAppPath(QString &path, quint16)
{
    return devPathSyncAppInfo(path);
}
// The panel configuration lies in the first venue whatever the venue.
bool pnlConfigPath(QString &path, quint16)
{
    return devPathPnlCfg(path, 0);
}
bool pnlLibListPath(QString &path, quint16)
{
    return devPathPnlLibList(path);
}
bool scpLibListPath(QString &path, quint16)
{
    return devPathScpLibList(path);
}
bool mp3AppPath(QString &path, quint16)
{
    return devPathMp3AppInfo(path);
}

using online = comseq_online;

using step = comseq_online::fileStep;

// runFileStep searches this table linearly by step, so row order is free. The security row also
// resets the sub-step to stepNone. The editor-file and venue rows change the phase but keep the
// sub-step. devNetRead and venueWrite hand m_venueNo to devPathDevNet.
const fileStepRow fileSteps[] = {
    {step::securityWrite, online::phaseSecurityFile, online::stepNone, fileRequest::write,
        securityPath},
    {step::syncAppRead, online::phaseEditorFileCheck, keep, fileRequest::read, syncAppPath},
    {step::syncAppWrite, online::phaseEditorFile, keep, fileRequest::write, syncAppPath},
    {step::syncAppDelete, online::phaseEditorFileDeleted, keep, fileRequest::remove, syncAppPath},
    {step::devNetRead, online::phaseVenueCheck, keep, fileRequest::read, devPathDevNet},
    {step::venueWrite, online::phaseVenueUpdate, keep, fileRequest::write, devPathDevNet},
    {step::sceneListHash, online::phaseSceneTable, online::stepSceneListHash, fileRequest::hash,
        devPathScnList},
    {step::sceneListRead, keep, online::stepSceneListRead, fileRequest::read, devPathScnList},
    {step::sceneListWrite, keep, online::stepSceneListWrite, fileRequest::write, devPathScnList},
    {step::pnlConfigHash, online::phaseSceneTable, online::stepPnlConfigHash, fileRequest::hash,
        pnlConfigPath},
    {step::pnlConfigRead, keep, online::stepPnlConfigRead, fileRequest::read, pnlConfigPath},
    {step::pnlConfigWrite, keep, online::stepPnlConfigWrite, fileRequest::write, pnlConfigPath},
    {step::pnlLibListHash, online::phaseSceneTable, online::stepPnlLibListHash, fileRequest::hash,
        pnlLibListPath},
    {step::pnlLibListRead, keep, online::stepPnlLibListRead, fileRequest::read, pnlLibListPath},
    {step::pnlLibListWrite, keep, online::stepPnlLibListWrite, fileRequest::write, pnlLibListPath},
    {step::scpLibListHash, online::phaseSceneTable, online::stepScpLibListHash, fileRequest::hash,
        scpLibListPath},
    {step::scpLibListRead, keep, online::stepScpLibListRead, fileRequest::read, scpLibListPath},
    {step::scpLibListWrite, keep, online::stepScpLibListWrite, fileRequest::write, scpLibListPath},
    {step::mp3LibraryHash, online::phaseSceneTable, online::stepMp3LibraryHash, fileRequest::hash,
        devPathMp3Lib},
    {step::mp3LibraryRead, keep, online::stepMp3LibraryRead, fileRequest::read, devPathMp3Lib},
    {step::mp3LibraryWrite, keep, online::stepMp3LibraryWrite, fileRequest::write, devPathMp3Lib},
    {step::mp3AppFileRead, keep, online::stepMp3AppFileRead, fileRequest::read, mp3AppPath},
    {step::mp3AppFileWrite, keep, online::stepMp3AppFileWrite, fileRequest::write, mp3AppPath},
    {step::schedulerHash, online::phaseSceneTable, online::stepSchedulerHash, fileRequest::hash,
        devPathScheduler},
    {step::schedulerRead, keep, online::stepSchedulerRead, fileRequest::read, devPathScheduler},
    {step::schedulerWrite, keep, online::stepSchedulerWrite, fileRequest::write, devPathScheduler},
};

// A list that is not a document at all is no empty list: taken as one, every
// library of the other side would look obsolete.
template <class Converter>
bool readLibraries(const QByteArray &document, QList<QVariantMap> &libraries)
{
    // An empty reply succeeds and leaves the caller's list untouched, so a fresh list stays empty.
    // Only non-empty bytes with no root element fail.
    if (document.isEmpty())
        return true;
    if (domFromReceived(document).documentElement().isNull())
        return false;
    // The converter's own parse result decides success from here on.
    return Converter().parse(document, libraries);
}

// A value of one of the types named, whole and within its width (a number
// cut to 16 bits would reach the model as another value); any other type
// passes untested.
bool valueReadsAs(const QVariantMap &map, const QList<prmType> &checkedTypes, QVariant &value)
{
    // The type number is read from the "type" key and cast straight to prmType.
    const prmType type = prmType(map.value(QStringLiteral("type")).toInt());
    // A type outside checkedTypes leaves value unset (invalid). loadParameter relies on this and
    // rejects an invalid value.
    if (!checkedTypes.contains(type))
        return true;
    switch (type) {
    case prmType::int16: {
        qint32 number = 0;
        // The range is checked on the 32-bit read before narrowing. For example, 40000 is refused,
        // while -32768 is kept as qint16(-32768).
        if (!getMapInt(number, map, "val") || number < std::numeric_limits<qint16>::min()
            || number > std::numeric_limits<qint16>::max())
            return false;
        value = QVariant::fromValue(qint16(number));
        return true;
    }
    case prmType::uint16: {
        quint32 number = 0;
        // A missing or non-numeric "val" fails through getMapUInt. 70000 fails the range test, and
        // 65535 passes.
        if (!getMapUInt(number, map, "val") || number > std::numeric_limits<quint16>::max())
            return false;
        value = QVariant::fromValue(quint16(number));
        return true;
    }
    // Both of these types are carried as a bool, not as a number.
    case prmType::uint8:
    case prmType::class2Int8: {
        bool flag = false;
        if (!getMapBool(flag, map, "val"))
            return false;
        value = flag;
        return true;
    }
    case prmType::text: {
        QString text;
        if (!getMapString(text, map, "val"))
            return false;
        value = text;
        return true;
    }
    // A type listed in checkedTypes but not handled by this switch always fails.
    default:
        return false;
    }
}

const QString valKey = QStringLiteral("val");

} // namespace

// The caller's path wins. An empty path is filled by the row's path function with m_venueNo, and
// if that fails the call returns false before the phase changes or anything is reported. The phase
// and sub-step are then set (keep leaves either one as it is), the running state is reported, and
// the call returns the result of the request it issued. bytes are only used by write rows.
bool comseq_online::runFileStep(fileStep step, const QString &path, const QByteArray &bytes)
{
    const auto found = std::find_if(std::cbegin(fileSteps), std::cend(fileSteps),
        [step](const fileStepRow &r) { return r.step == step; });
    if (found == std::cend(fileSteps))
        return false;
    const fileStepRow &row = *found;
    QString devicePath = path;
    if (devicePath.isEmpty() && !row.path(devicePath, m_venueNo))
        return false;
    setPhase(
        row.phase != keep ? row.phase : m_state, row.subStep != keep ? row.subStep : m_subStep);
    reportRunning();
    switch (row.request) {
    case fileRequest::hash:
        return requestFileHash(devicePath);
    case fileRequest::read:
        return requestFileRead(devicePath);
    case fileRequest::write:
        return requestFileWrite(devicePath, bytes);
    case fileRequest::remove:
        return requestFileDelete(devicePath);
    }
    // Reached only if row.request holds a value outside the four enumerators.
    return false;
}

// The file carries the venue password scrambled; the bytes go to the device
// request only.
bool comseq_online::updateSecurityFile()
{
    QByteArray file;
    // If the conversion fails, nothing is sent and the phase stays as it was.
    if (!cvtFile_security::fromConfiguration(m_venueData, file))
        return false;
    // The empty path makes runFileStep take securityPath from the table.
    return runFileStep(fileStep::securityWrite, QString(), file);
}

bool comseq_online::readSyncAppFile()
{
    return runFileStep(fileStep::syncAppRead);
}

bool comseq_online::updateSyncAppFile()
{
    QByteArray file;
    // The file is built from the device's UID together with the venue data.
    if (!cvtFile_appInfo::fromConfiguration(m_devUID, m_venueData, file))
        return false;
    return runFileStep(fileStep::syncAppWrite, QString(), file);
}

bool comseq_online::deleteSyncAppFile()
{
    return runFileStep(fileStep::syncAppDelete);
}

bool comseq_online::readDevNetFile()
{
    return runFileStep(fileStep::devNetRead);
}

bool comseq_online::updateVenueConfig(const QString &path)
{
    QByteArray file;
    quint16 unitNo = 0;
    QString digest;
    cvtFile_venueCfg venue(m_devUID);
    if (!venue.toDevice(m_venueData, file, unitNo, digest))
        return false;
    // With an empty path, the device path comes from devPathDevNet for m_venueNo.
    return runFileStep(fileStep::venueWrite, path, file);
}

bool comseq_online::hashSceneList()
{
    // The table is built here, at the hash step. writeSceneList later takes its bytes from
    // tableData without rebuilding, so hashSceneList has to run first. A null m_sceneTable fails
    // both calls.
    if (!m_sceneTable || !m_sceneTable->buildTable())
        return false;
    return runFileStep(fileStep::sceneListHash);
}

bool comseq_online::readSceneList(const QString &path)
{
    return runFileStep(fileStep::sceneListRead, path);
}

bool comseq_online::writeSceneList(const QString &path)
{
    QByteArray table;
    if (!m_sceneTable || !m_sceneTable->tableData(table))
        return false;
    return runFileStep(fileStep::sceneListWrite, path, table);
}

// The hash, read and write methods below differ only in their step. Hash calls always take the
// table's path, while read and write calls use the caller's path and fall back to the table only
// when it is empty.
bool comseq_online::hashPnlConfig()
{
    return runFileStep(fileStep::pnlConfigHash);
}

bool comseq_online::readPnlConfig(const QString &path)
{
    return runFileStep(fileStep::pnlConfigRead, path);
}

bool comseq_online::writePnlConfig(const QString &path, const QByteArray &bytes)
{
    return runFileStep(fileStep::pnlConfigWrite, path, bytes);
}

bool comseq_online::hashPnlLibList()
{
    return runFileStep(fileStep::pnlLibListHash);
}

bool comseq_online::readPnlLibList(const QString &path)
{
    return runFileStep(fileStep::pnlLibListRead, path);
}

bool comseq_online::writePnlLibList(const QString &path, const QByteArray &bytes)
{
    return runFileStep(fileStep::pnlLibListWrite, path, bytes);
}

bool comseq_online::hashScpLibList()
{
    return runFileStep(fileStep::scpLibListHash);
}

bool comseq_online::readScpLibList(const QString &path)
{
    return runFileStep(fileStep::scpLibListRead, path);
}

bool comseq_online::writeScpLibList(const QString &path, const QByteArray &bytes)
{
    return runFileStep(fileStep::scpLibListWrite, path, bytes);
}

bool comseq_online::hashMp3Library()
{
    return runFileStep(fileStep::mp3LibraryHash);
}

bool comseq_online::readMp3Library(const QString &path)
{
    return runFileStep(fileStep::mp3LibraryRead, path);
}

bool comseq_online::writeMp3Library(const QString &path, const QByteArray &bytes)
{
    return runFileStep(fileStep::mp3LibraryWrite, path, bytes);
}

// The mp3 application file has no hash row. Its read and write rows keep the phase that an earlier
// step set.
bool comseq_online::readMp3AppFile(const QString &path)
{
    return runFileStep(fileStep::mp3AppFileRead, path);
}

bool comseq_online::writeMp3AppFile(const QString &path, const QByteArray &bytes)
{
    return runFileStep(fileStep::mp3AppFileWrite, path, bytes);
}

bool comseq_online::hashScheduler()
{
    return runFileStep(fileStep::schedulerHash);
}

bool comseq_online::readScheduler(const QString &path)
{
    return runFileStep(fileStep::schedulerRead, path);
}

bool comseq_online::writeScheduler(const QString &path, const QByteArray &bytes)
{
    return runFileStep(fileStep::schedulerWrite, path, bytes);
}

// If either side fails to parse, the call returns false before compareLibraries clears the lists,
// so the previous m_obsolete and m_pending survive.
bool comseq_online::comparePnlLibLists(
    const QByteArray &first, const QByteArray &second, bool direction)
{
    QList<QVariantMap> firstList;
    QList<QVariantMap> secondList;
    if (!readLibraries<cvtFile_pnlLibList>(first, firstList)
        || !readLibraries<cvtFile_pnlLibList>(second, secondList))
        return false;
    return compareLibraries(firstList, secondList, direction);
}

bool comseq_online::compareScpLibLists(
    const QByteArray &first, const QByteArray &second, bool direction)
{
    QList<QVariantMap> firstList;
    QList<QVariantMap> secondList;
    if (!readLibraries<cvtFile_scpLibList>(first, firstList)
        || !readLibraries<cvtFile_scpLibList>(second, secondList))
        return false;
    return compareLibraries(firstList, secondList, direction);
}

// direction true makes first the old list and second the new one. Old entries whose libID is
// missing from the new list become obsolete. New entries that are absent from the old list, or
// that carry a different md5, become pending. For example, old {A:1, B:2} and new {B:3, C:4} give
// obsolete A and pending B and C. With duplicate libIDs, only the first match counts.
bool comseq_online::compareLibraries(
    const QList<QVariantMap> &first, const QList<QVariantMap> &second, bool direction)
{
    clearLists();
    const QList<QVariantMap> &oldList = direction ? first : second;
    const QList<QVariantMap> &newList = direction ? second : first;
    const QString idKey = QStringLiteral("libID");
    // The lambda returns a pointer into the list, which stays valid while the const references
    // live, that is, for this call.
    const auto findById = [&idKey](const QList<QVariantMap> &list, const QVariant &id) {
        for (const QVariantMap &entry : list) {
            if (entry.value(idKey) == id)
                return &entry;
        }
        // The cast makes both return statements deduce const QVariantMap *.
        return static_cast<const QVariantMap *>(nullptr);
    };
    for (const QVariantMap &entry : oldList) {
        if (!findById(newList, entry.value(idKey)))
            m_obsolete.append(entry);
    }
    const QString digestKey = QStringLiteral("md5");
    for (const QVariantMap &entry : newList) {
        const QVariantMap *old = findById(oldList, entry.value(idKey));
        if (!old || old->value(digestKey) != entry.value(digestKey))
            m_pending.append(entry);
    }
    return true;
}

bool comseq_online::storeParameter(const QVariantMap &reply)
{
    QVariant value;
    // Only uint16 and text values are checked here. The check only validates; the reply map itself
    // is what gets written to the model.
    if (!valueReadsAs(reply, {prmType::uint16, prmType::text}, value))
        return false;
    QVariantMap parameter = reply;
    if (!m_manager->writeModel(requestKind::set, QStringLiteral("cmd_Prm"), parameter))
        return false;
    // Without a "no" the reply is no setting row: 0 would read as the label's.
    qint32 no = -1;
    // The label row is looked up with deviceSettingRow, while loadParameter matches the mode with
    // deviceSettingNo.
    if (!getMapInt(no, reply, "no") || no != deviceSettingRow(QStringLiteral("devLabel")))
        return true;
    const QString text = reply.value(valKey).toString();
    if (text == m_label)
        return true;
    m_label = text;
    // The notification carries the whole reply plus devLabel, with an empty key map.
    QVariantMap change = reply;
    change.insert(QStringLiteral("devLabel"), m_label);
    QVariantMap keys;
    QList<QVariantMap> list{change};
    return m_manager->writeModelList(
        requestKind::setList, QStringLiteral("ntf_DevLabel"), keys, list);
}

bool comseq_online::writeParameter(const QVariantMap &reply)
{
    QVariant value;
    // uint8 is not listed here, so a uint8 value is written unchecked.
    if (!valueReadsAs(
            reply, {prmType::int16, prmType::uint16, prmType::class2Int8, prmType::text}, value))
        return false;
    QVariantMap parameter = reply;
    return m_manager->writeModel(requestKind::set, QStringLiteral("cmd_Prm"), parameter);
}

// The model is read into a copy with modelReadFlags. The caller's map gets "type" and the
// converted "val" only after every check has passed, so on failure it stays unchanged. All five
// handled types are checked, so any other type leaves value invalid and fails. For the devQLIXMode
// setting, "val" is then replaced with m_qlixMode.
bool comseq_online::loadParameter(QVariantMap &map)
{
    QVariantMap read = map;
    read.insert(QStringLiteral("flags"), modelReadFlags);
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_Prm"), read))
        return false;
    quint32 type = 0;
    QVariant value;
    if (!getMapUInt(type, read, "type") || !read.contains(valKey)
        || !valueReadsAs(read,
            {prmType::int16, prmType::uint8, prmType::uint16, prmType::class2Int8, prmType::text},
            value)
        || !value.isValid())
        return false;
    map.insert(QStringLiteral("type"), type);
    map.insert(valKey, value);
    qint32 no = -1;
    if (getMapInt(no, map, "no") && no == deviceSettingNo(QStringLiteral("devQLIXMode")))
        map.insert(valKey, QVariant::fromValue(m_qlixMode));
    return true;
}
