/*
 * Implements the shared part of the online synchronisation: taking the request, the mode changes,
 * the meter-port announcement, judging replies and the progress that reports carry. start reads
 * the request, reports running and puts the device into sync mode. receive passes the first map of
 * each reply to the handler of the current phase, and the shortest path runs sync mode, normal
 * mode, online. Progress and text come from three tables looked up by phase and sub-step. Failures
 * go through fail, which returns the device to normal mode unless the phase is already finished.
 */
#include "comseq_online.h"

#include "comManager.h"
#include "files/cvtFile_venueCfg.h"
#include "files/devicePaths.h"
#include "files/deviceSettings.h"
#include "files/sceneTableManager.h"
#include "mapGetters.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr char compoundError[] = "Sync:CompoundError";
// Marks a phase whose value comes from its sub-step table.
constexpr int keepProgress = -1;

using online = comseq_online;

struct phaseRow
{
    int phase;
    const char *text;
    int progress; // keepProgress: by sub-step, or the last value stays
};

// Phase 0's text depends on how the operation ended.
const phaseRow phaseTable[] = {
    {online::phaseSyncMode, "Changing sync mode", 1},
    {online::phaseResyncMode, "Changing resync mode", 1},
    {online::phaseSyncModeSpare, "Changing sync mode", 1},
    {online::phaseEditorFileDeleted, "Checking editor's file", 2},
    {online::phaseEditorFileCheck, "Checking editor's file", 2},
    {online::phaseVenueCheck, "Checking venue config", 3},
    {online::phaseVenueUpdate, "Updating venue config", 3},
    {online::phaseSceneTable, "Updating scene table", keepProgress},
    {online::phaseCurrentParameter, "Updating current parameter", keepProgress},
    {online::phaseCurrentScene, "Updating current scene number", 91},
    {online::phaseFileSync, "File synchronizing", 92},
    {online::phaseSecurityFile, "Updating editor's file", 96},
    {online::phaseEditorFile, "Updating editor's file", 97},
    {online::phaseNormalModeSpare, "Changing normal mode", 98},
    {online::phaseNormalMode, "Changing normal mode", 98},
    {online::phaseUdpPort, "Changing udp port number", 99},
};

// Linear search by phase; phaseFinished (0) and any value outside the table give null.
const phaseRow *phaseRowOf(int phase)
{
    const auto row = std::find_if(std::cbegin(phaseTable), std::cend(phaseTable),
        [phase](const phaseRow &r) { return r.phase == phase; });
    return row == std::cend(phaseTable) ? nullptr : row;
}

// The scene-table and library sub-steps, each row for the sub-steps from
// first to last. A counted row adds its span times the share of items done.
struct sceneTableRow
{
    int first;
    int last;
    int progress;
    int span;
    const char *suffix; // the counted rows have one
};
const sceneTableRow sceneTableSteps[] = {
    {online::stepSceneListHash, online::stepSceneListHash, 4, 0, nullptr},
    {online::stepSceneListRead, online::stepSceneListRead, 5, 0, nullptr},
    {online::stepSceneListWrite, online::stepSceneListWrite, 36, 0, nullptr},
    {online::stepPresetDelete, online::stepPresetDelete, 6, 10, "Delete preset file"},
    {online::stepPresetUpdate, online::stepPresetUpdate, 16, 20, "Update preset file"},
    {online::stepPresetUpdate + 1, online::stepPresetUpdate + 1, 57, 0, nullptr},
    {online::stepFilterCheck, online::stepFilterCheck, 37, 5, "check recall filter"},
    {online::stepFilterDelete, online::stepFilterDelete, 42, 5, "Delete recall filter"},
    {online::stepFilterUpdate, online::stepFilterUpdate, 47, 5, "Update recall filter"},
    {online::stepFilterUpdate + 1, online::stepFilterUpdate + 2, 58, 0, nullptr},
    {online::stepFilterUpdate + 3, online::stepPnlConfigHash - 1, 59, 0, nullptr},
    {online::stepPnlConfigHash, online::stepPnlConfigWrite, 60, 0, nullptr},
    {online::stepPnlLibListHash, online::stepPnlLibListWrite, 61, 0, nullptr},
    {online::stepPnlPresetDelete, online::stepPnlPresetDelete, 62, 5, "Delete PNL preset file"},
    {online::stepPnlPresetUpdate, online::stepPnlPresetUpdate, 67, 5, "Update PNL preset file"},
    {online::stepScpLibListHash, online::stepScpLibListWrite, 72, 0, nullptr},
    {online::stepScpPresetDelete, online::stepScpPresetDelete, 73, 5, "Delete SCP preset file"},
    {online::stepScpPresetUpdate, online::stepScpPresetUpdate, 78, 5, "Update SCP preset file"},
    {online::stepMp3LibraryHash, online::stepMp3AppFileWrite, 83, 0, nullptr},
    {online::stepSchedulerHash, online::stepSchedulerRead, 84, 0, nullptr},
};

// The first row whose inclusive range holds the sub-step wins. For example, 268 falls in the row
// from stepFilterUpdate + 3 (267) to stepPnlConfigHash - 1 (268) and gives 59. Sub-steps outside
// every row, such as the parameter steps, give null.
const sceneTableRow *sceneTableStep(int subStep)
{
    const auto row = std::find_if(std::cbegin(sceneTableSteps), std::cend(sceneTableSteps),
        [subStep](const sceneTableRow &r) { return r.first <= subStep && subStep <= r.last; });
    return row == std::cend(sceneTableSteps) ? nullptr : row;
}

// The current-parameter sub-steps, each row for the sub-steps from first
// to last; those past the current preset have a progress value and no step.
struct parameterRow
{
    int first;
    int last;
    int progress;
};
const parameterRow currentParameterSteps[] = {
    {online::stepParametersStarted, online::stepCurrentPreset, 85},
    {online::stepCurrentPreset + 1, online::stepCurrentPreset + 1, 86},
    {online::stepCurrentPreset + 2, online::stepCurrentPreset + 2, 87},
    {online::stepCurrentPreset + 3, online::stepCurrentPreset + 4, 88},
    {online::stepCurrentPreset + 5, online::stepCurrentPreset + 5, 89},
    {online::stepCurrentPreset + 6, online::stepCurrentPreset + 6, 90},
};

// The same inclusive range search: sub-steps 512 to 514 all give 85, and 517 and 518 share 88.
const parameterRow *currentParameterStep(int subStep)
{
    const auto row
        = std::find_if(std::cbegin(currentParameterSteps), std::cend(currentParameterSteps),
            [subStep](const parameterRow &r) { return r.first <= subStep && subStep <= r.last; });
    return row == std::cend(currentParameterSteps) ? nullptr : row;
}

// The device settings the venue configuration gives rather than the model.
bool venueSetting(const QVariantMap &map, const QString &label, quint16 qlixMode, quint16 qlixPos,
    QVariant &value)
{
    // The row number is compared with the rows of the three named settings; any other row returns
    // false and leaves value untouched.
    const int no = map.value(QStringLiteral("no")).toInt();
    if (no == deviceSettingRow(QStringLiteral("devLabel")))
        value = label;
    else if (no == deviceSettingRow(QStringLiteral("devQLIXMode")))
        value = QVariant::fromValue(qlixMode);
    else if (no == deviceSettingRow(QStringLiteral("devQLIXPos")))
        value = QVariant::fromValue(qlixPos);
    else
        return false;
    return true;
}

} // namespace

comseq_online::comseq_online(comManager *manager)
    : comSequencer(manager)
    , m_sceneTable(std::make_unique<sceneTableManager>(manager))
{ }

comseq_online::~comseq_online() = default;

int comseq_online::start(const comContainer &request)
{
    begin(request);
    return m_state;
}

int comseq_online::abort()
{
    cancel();
    return m_state;
}

int comseq_online::receive(const QString &name, const QList<QVariantMap> &list)
{
    dispatchReply(name, list.value(0));
    return m_state;
}

// No reply can come any more: the synchronisation ends at once, with its
// one failure text.
int comseq_online::linkLost()
{
    if (m_state != phaseFinished)
        failCompound();
    return m_state;
}

bool comseq_online::isReplyOk(const QVariantMap &reply)
{
    quint32 result = 0;
    // A reply without a result field counts as accepted; only one that carries a result is checked
    // by isOk.
    return !getMapUInt(result, reply, "result") || isOk(reply);
}

bool comseq_online::isNormalModeReply(const QVariantMap &reply)
{
    // The device must both accept the request and report normal mode in ampExecMode.
    return isOk(reply)
        && reply.value(QStringLiteral("ampExecMode")).toUInt() == quint32(normalMode);
}

void comseq_online::onRefused(bool hasResult, quint32 error)
{
    // A refusal without a result field is still recorded, with the noResult code.
    m_params.insert(QStringLiteral("devErrCode"), hasResult ? error : code(devErrCode::noResult));
}

bool comseq_online::begin(const comContainer &request)
{
    // Running is reported before the sync-mode request goes out. A refused request or a refused
    // send ends in the compound failure.
    if (acceptRequest(request)) {
        report(resultCode::running, m_params, 0, QString());
        if (changeMode(syncMode))
            return true;
    }
    failCompound();
    return false;
}

bool comseq_online::cancel()
{
    // These phases send the device back to normal mode before reporting the abort. The return
    // value only tells whether that send was accepted.
    switch (m_state) {
    case phaseSyncMode:
    case phaseResyncMode:
    case phaseVenueCheck:
    case phaseVenueUpdate:
    case phaseSceneTable:
    case phaseCurrentParameter:
    case phaseCurrentScene:
    case phaseFileSync:
    case phaseEditorFile: {
        const bool sent = sendAmpMode(normalMode);
        setPhase(phaseFinished, stepAborted);
        report(resultCode::aborted, m_params, m_progress, QStringLiteral("Aborted"));
        return sent;
    }
    // No mode change is sent here; only the abort is reported.
    case phaseFinished:
    case phaseUdpPort:
        setPhase(phaseFinished, stepAborted);
        report(resultCode::aborted, m_params, m_progress, QStringLiteral("Aborted"));
        return true;
    default:
        return false; // the device is on its way back to normal mode
    }
}

bool comseq_online::acceptRequest(const comContainer &request)
{
    return request.kind == requestKind::set && readRequest(request);
}

bool comseq_online::readRequest(const comContainer &request)
{
    // Without a scene-table manager the request is refused.
    if (!m_sceneTable)
        return false;
    m_params = request.map;
    m_commandName = request.name;
    // The venue document holds the device's password: no report carries it.
    if (m_params.contains(QStringLiteral("data")))
        m_params.insert(QStringLiteral("data"), QByteArray());
    if (!m_sceneTable->setup(request.map))
        return false;
    // The venue bytes are read from the request itself, which still holds the data that was
    // blanked in m_params above.
    if (!getMapString(m_devUID, request.map, "devUID")
        || !getMapByteArray(m_venueData, request.map, "data"))
        return false;
    // Both must be non-empty. Then m_label, m_qlixPos and m_qlixMode are filled from the device's
    // entry in the venue document, and a device missing there fails the request.
    if (m_devUID.isEmpty() || m_venueData.isEmpty())
        return false;
    cvtFile_venueCfg venue(m_devUID);
    return venue.findDevice(m_venueData, m_label, m_qlixPos, m_qlixMode);
}

// Phase 16 is reached only by the operations that announce the meter port.
void comseq_online::dispatchReply(const QString &name, const QVariantMap &map)
{
    // Replies that arrive in any other phase are ignored here.
    if (m_state == phaseSyncMode)
        onSyncModeReply(name, map);
    else if (m_state == phaseNormalMode)
        onNormalModeReply(name, map);
    else if (m_state == phaseUdpPort)
        onUdpPortReply(name, map);
}

bool comseq_online::fail(const char *key)
{
    if (m_state != phaseFinished)
        sendAmpMode(normalMode); // the device must not stay in sync mode
    setPhase(phaseFinished, stepFailed);
    // Without a translation the key comes back unchanged. The text then becomes, for example,
    // "Error : Sync:CompoundError (3)", with the last progress value.
    QString text = translate(key);
    if (text == QLatin1String(key))
        text = QStringLiteral("Error : %1 (%2)").arg(QLatin1String(key)).arg(m_progress);
    return report(resultCode::failed, m_params, m_progress, text);
}

bool comseq_online::failCompound()
{
    return fail(compoundError);
}

void comseq_online::onSyncModeReply(const QString &name, const QVariantMap &map)
{
    if (!isReplyTo(name, map, "cmd_AmpMode"))
        return;
    // In this shortest synchronisation, an accepted sync mode moves straight on to normal mode.
    if (!isOk(map) || !changeMode(normalMode))
        failCompound();
}

void comseq_online::onNormalModeReply(const QString &name, const QVariantMap &map)
{
    if (!isReplyTo(name, map, "cmd_AmpMode"))
        return;
    // Going online in the manager is the last condition for success.
    if (isNormalModeReply(map) && m_manager->setOnline(true)) {
        complete();
        return;
    }
    // Setting phaseFinished first keeps fail from sending another normal-mode request.
    setPhase(phaseFinished, stepFailed);
    failCompound();
}

bool comseq_online::changeMode(quint32 mode)
{
    // The phase and report change only after the send is accepted, so a refused send leaves the
    // phase as it was when fail runs.
    if (!sendAmpMode(mode))
        return false;
    setPhase(modePhase(mode), stepNone);
    reportRunning();
    return true;
}

bool comseq_online::changeUdpPort()
{
    // The phase and its report come before the send, so the report shows 99 even if the send is
    // then refused.
    setPhase(phaseUdpPort, stepNone);
    reportRunning();
    return sendUdpPortNo();
}

bool comseq_online::completeParameter(QVariantMap &map)
{
    QVariant value;
    // Settings given by the venue win over the model; every other setting is read from the model
    // as a whole record.
    if (venueSetting(map, m_label, m_qlixMode, m_qlixPos, value)) {
        map.insert(QStringLiteral("val"), value);
        return true;
    }
    QVariantMap read = map;
    read.insert(QStringLiteral("flags"), modelReadFlags);
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_Prm"), read))
        return false;
    // When the model has no value, 0 is stored and false is returned. A present value is cut to 16
    // bits.
    const bool present = read.contains(QStringLiteral("val"));
    const auto stored = quint16(read.value(QStringLiteral("val")).toUInt());
    map.insert(QStringLiteral("val"), QVariant::fromValue(present ? stored : quint16(0)));
    return present;
}

int comseq_online::progress()
{
    // A finished operation has no phase row and keeps its last progress.
    const phaseRow *phase = m_state > phaseFinished ? phaseRowOf(m_state) : nullptr;
    if (!phase)
        return m_progress;
    int value = phase->progress;
    if (m_state == phaseCurrentParameter) {
        if (const parameterRow *row = currentParameterStep(m_subStep))
            value = row->progress;
    } else if (m_state == phaseSceneTable) {
        // Counted rows add their span times the share done. For example, stepPresetUpdate with 5
        // of 20 done gives 16 + int(0.25 × 20) = 21.
        if (const sceneTableRow *row = sceneTableStep(m_subStep)) {
            value = row->progress;
            if (m_done != 0 && m_total != 0)
                value += int(double(m_done) / double(m_total) * row->span);
        }
    }
    // A keepProgress phase whose sub-step matches no row leaves the last reported value.
    if (value != keepProgress)
        m_progress = value;
    return m_progress;
}

QString comseq_online::progressText() const
{
    // Counted scene-table steps add their suffix on a new line and, once counting has begun, the
    // counts, for example "Updating scene table - \nUpdate preset file (5/20)".
    if (const phaseRow *phase = m_state > phaseFinished ? phaseRowOf(m_state) : nullptr) {
        QString text = QLatin1String(phase->text);
        const sceneTableRow *row = m_state == phaseSceneTable ? sceneTableStep(m_subStep) : nullptr;
        if (row && row->suffix) {
            text += QStringLiteral(" - \n") + QLatin1String(row->suffix);
            if (m_done != 0 && m_total != 0)
                text += QStringLiteral(" (%1/%2)").arg(m_done).arg(m_total);
        }
        return text;
    }
    // With no phase row, the text tells how the operation ended, from the sub-step that fail,
    // cancel or complete left.
    if (m_subStep == stepFailed)
        return QStringLiteral("Failed");
    if (m_subStep == stepAborted)
        return QStringLiteral("Aborted");
    return QStringLiteral("Complete");
}

int comseq_online::modePhase(quint32 mode)
{
    if (mode == syncMode)
        return phaseSyncMode;
    // Any mode other than sync and resync maps to the normal-mode phase.
    return mode == resyncMode ? phaseResyncMode : phaseNormalMode;
}

bool comseq_online::sendAmpMode(quint32 mode)
{
    return sendToDevice(requestKind::set, QStringLiteral("cmd_AmpMode"),
        {{QStringLiteral("ampExecNo"), QVariant::fromValue(quint8(0))},
            {QStringLiteral("ampExecMode"), mode}});
}

// A port of 0 means the meter receiver is not bound: online without meters
// is no success.
bool comseq_online::sendUdpPortNo()
{
    // A null manager counts as port 0.
    const int port = m_manager ? m_manager->getUdpPort() : 0;
    if (port <= 0)
        return false;
    return sendToDevice(
        requestKind::set, QStringLiteral("cmd_UdpPortNo"), {{"udpPortNo", quint32(port)}});
}

bool comseq_online::sendParameter(const QVariantMap &map)
{
    QVariantMap request = map;
    request.insert(QStringLiteral("flags"), prmFlags::acknowledged);
    return sendToDevice(requestKind::set, QStringLiteral("cmd_Prm"), request);
}

bool comseq_online::requestFileHash(const QString &path)
{
    return sendToDevice(
        requestKind::get, QStringLiteral("cmd_DevFileHash"), {{"fileDevPath", path}});
}

bool comseq_online::requestFileRead(const QString &path)
{
    return sendToDevice(
        requestKind::get, QStringLiteral("cmd_DevFileRead"), {{"fileDevPath", path}});
}

bool comseq_online::requestFileWrite(const QString &path, const QByteArray &bytes)
{
    return sendToDevice(requestKind::set, QStringLiteral("cmd_DevFileWrite"),
        {{"fileDevPath", path}, {"filedata", bytes}});
}

bool comseq_online::requestFileDelete(const QString &path)
{
    return sendToDevice(
        requestKind::set, QStringLiteral("cmd_DevFileDel"), {{"fileDevPath", path}});
}

bool comseq_online::writeCurrentPreset(const QVariantMap &current, const QByteArray &bytes)
{
    QString mem;
    // A current entry without mem fails. Empty preset data is a success that writes nothing to the
    // model.
    if (!getMapString(mem, current, "mem"))
        return false;
    if (bytes.isEmpty())
        return true;
    QVariantMap preset{{QStringLiteral("mem"), mem}, {QStringLiteral("PstData"), bytes}};
    return m_manager->writeModel(requestKind::set, QStringLiteral("cmd_Preset"), preset);
}

void comseq_online::clearCurrent()
{
    m_current.clear();
    m_total = 0;
    m_done = 0;
}

void comseq_online::clearLists()
{
    m_pending.clear();
    m_obsolete.clear();
    clearCurrent();
}

void comseq_online::setPhase(int phase, int subStep)
{
    m_state = phase;
    m_subStep = subStep;
}

bool comseq_online::reportRunning()
{
    return report(resultCode::running, m_params, progress(), progressText());
}

bool comseq_online::reportThenChangeMode(quint32 mode)
{
    setPhase(modePhase(mode), stepNone);
    reportRunning();
    return sendAmpMode(mode);
}

bool comseq_online::readCurrentPreset()
{
    // The phase is entered and reported only once, so a repeated read on the same sub-step sends
    // just the request.
    if (m_subStep != stepCurrentPreset) {
        setPhase(phaseCurrentParameter, stepCurrentPreset);
        reportRunning();
    }
    QString mem;
    QString path;
    if (!mainMemoryNo(mem) || !devPathCurrentPst(mem.toUInt(), path))
        return false;
    // mem and the path are kept so that storeCurrentPreset writes the reply's data under the same
    // mem.
    m_current.insert(QStringLiteral("mem"), mem);
    m_current.insert(QStringLiteral("fileDevPath"), path);
    return requestFileRead(path);
}

bool comseq_online::storeCurrentPreset(const QVariantMap &reply)
{
    return writeCurrentPreset(m_current, reply.value(QStringLiteral("filedata")).toByteArray());
}

void comseq_online::continueToUdpPort(const QString &name, const QVariantMap &map)
{
    if (!isReplyTo(name, map, "cmd_AmpMode"))
        return;
    // Instead of going online at normal mode, this path announces the meter port next.
    if (!isNormalModeReply(map) || !changeUdpPort())
        failCompound();
}

void comseq_online::onUdpPortReply(const QString &name, const QVariantMap &map)
{
    if (!isReplyTo(name, map, "cmd_UdpPortNo"))
        return;
    quint32 port = 0;
    // The device must echo the very port the manager currently returns; any other number fails the
    // synchronisation.
    const bool announced = isOk(map) && getMapUInt(port, map, "udpPortNo")
        && port == quint32(m_manager->getUdpPort());
    if (announced && m_manager->setOnline(true)) {
        complete();
        return;
    }
    // As with the normal-mode reply, the finished phase keeps fail from sending a mode change.
    setPhase(phaseFinished, stepFailed);
    failCompound();
}

void comseq_online::complete()
{
    setPhase(phaseFinished, stepNone);
    // Success always reports 100 and "Complete", whatever the progress tables reached.
    report(resultCode::ok, m_params, 100, QStringLiteral("Complete"));
}
