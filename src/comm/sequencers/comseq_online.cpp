#include "comseq_online.h"

#include "comManager.h"
#include "files/cvtFile_venueCfg.h"
#include "files/devicePaths.h"
#include "files/deviceSettings.h"
#include "files/sceneTableManager.h"
#include "mapGetters.h"

namespace {

constexpr char compoundError[] = "Sync:CompoundError";
constexpr int keepProgress = -1;

struct phaseRow
{
    const char *text;
    int progress; // keepProgress: by sub-step, or the last value stays
};

// Indexed by phase; phase 0's text depends on how the operation ended.
const phaseRow phaseTable[] = {
    {"", keepProgress},
    {"Changing sync mode", 1},
    {"Changing resync mode", 1},
    {"Changing sync mode", 1},
    {"Checking editor's file", 2},
    {"Checking editor's file", 2},
    {"Checking venue config", 3},
    {"Updating venue config", 3},
    {"Updating scene table", keepProgress},
    {"Updating current parameter", keepProgress},
    {"Updating current scene number", 91},
    {"File synchronizing", 92},
    {"Updating editor's file", 96},
    {"Updating editor's file", 97},
    {"Changing normal mode", 98},
    {"Changing normal mode", 98},
    {"Changing udp port number", 99},
};
constexpr int phaseCount = int(sizeof(phaseTable) / sizeof(phaseTable[0]));

// The scene-table and library sub-steps, from 256 on. A counted row adds
// its span times the share of items done.
struct sceneTableRow
{
    int progress;
    int span;
    const char *suffix; // the counted rows have one
};
const sceneTableRow sceneTableSteps[] = {
    {4, 0, nullptr},
    {5, 0, nullptr},
    {36, 0, nullptr},
    {6, 10, "Delete preset file"},
    {16, 20, "Update preset file"},
    {57, 0, nullptr},
    {37, 5, "check recall filter"},
    {42, 5, "Delete recall filter"},
    {47, 5, "Update recall filter"},
    {58, 0, nullptr},
    {58, 0, nullptr},
    {59, 0, nullptr},
    {59, 0, nullptr},
    {60, 0, nullptr},
    {60, 0, nullptr},
    {60, 0, nullptr},
    {61, 0, nullptr},
    {61, 0, nullptr},
    {61, 0, nullptr},
    {62, 5, "Delete PNL preset file"},
    {67, 5, "Update PNL preset file"},
    {72, 0, nullptr},
    {72, 0, nullptr},
    {72, 0, nullptr},
    {73, 5, "Delete SCP preset file"},
    {78, 5, "Update SCP preset file"},
    {83, 0, nullptr},
    {83, 0, nullptr},
    {83, 0, nullptr},
    {83, 0, nullptr},
    {83, 0, nullptr},
    {84, 0, nullptr},
    {84, 0, nullptr},
    {84, 0, nullptr},
};
constexpr int sceneTableStepCount = int(sizeof(sceneTableSteps) / sizeof(sceneTableSteps[0]));
static_assert(sceneTableStepCount == 289 - 256 + 1, "one row per sub-step 256 to 289");

const sceneTableRow *sceneTableStep(int subStep)
{
    const int index = subStep - comseq_online::stepSceneListHash;
    return index >= 0 && index < sceneTableStepCount ? &sceneTableSteps[index] : nullptr;
}

// The current-parameter sub-steps, from 512 on.
const int currentParameterProgress[] = {85, 85, 85, 86, 87, 88, 88, 89, 90};
constexpr int currentParameterSteps
    = int(sizeof(currentParameterProgress) / sizeof(currentParameterProgress[0]));

// The device settings the venue configuration gives rather than the model.
bool venueSetting(const QVariantMap &map, const QString &label, quint16 qlixMode, quint16 qlixPos,
    QVariant &value)
{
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

bool comseq_online::resultIs(const QVariantMap &reply, quint32 expected)
{
    if (comSequencer::resultIs(reply, expected))
        return true;
    if (!reply.contains(QStringLiteral("result"))) {
        recordError(code(devErrCode::noResult));
    } else if (reply.value(QStringLiteral("result")).toUInt() == code(resultCode::failed)) {
        const quint32 error = reply.value(QStringLiteral("devErrCode")).toUInt();
        if (error != 0)
            recordError(error);
    }
    return false;
}

bool comseq_online::isOk(const QVariantMap &reply)
{
    quint32 result = 0;
    if (!getMapUInt(result, reply, "result")) {
        recordError(code(devErrCode::noResult));
        return false;
    }
    if (qint32(result) >= 0)
        return true;
    quint32 error = 0;
    getMapUInt(error, reply, "devErrCode");
    recordError(error != 0 ? error : result);
    return false;
}

bool comseq_online::isReplyOk(const QVariantMap &reply)
{
    quint32 result = 0;
    return !getMapUInt(result, reply, "result") || isOk(reply);
}

bool comseq_online::isNormalModeReply(const QVariantMap &reply)
{
    return isOk(reply)
        && reply.value(QStringLiteral("ampExecMode")).toUInt() == quint32(normalMode);
}

void comseq_online::recordError(quint32 error)
{
    m_params.insert(QStringLiteral("devErrCode"), error);
}

bool comseq_online::begin(const comContainer &request)
{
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
    if (!m_sceneTable)
        return false;
    m_params = request.map;
    m_commandName = request.name;
    // The venue document holds the device's password: no report carries it.
    if (m_params.contains(QStringLiteral("data")))
        m_params.insert(QStringLiteral("data"), QByteArray());
    if (!m_sceneTable->setup(request.map))
        return false;
    if (!getMapString(m_devUID, request.map, "devUID")
        || !getMapByteArray(m_venueData, request.map, "data"))
        return false;
    if (m_devUID.isEmpty() || m_venueData.isEmpty())
        return false;
    cvtFile_venueCfg venue(m_devUID);
    return venue.findDevice(m_venueData, m_label, m_qlixPos, m_qlixMode);
}

// Phase 16 is reached only by the operations that announce the meter port.
void comseq_online::dispatchReply(const QString &name, const QVariantMap &map)
{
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
    if (!isOk(map) || !changeMode(normalMode))
        failCompound();
}

void comseq_online::onNormalModeReply(const QString &name, const QVariantMap &map)
{
    if (!isReplyTo(name, map, "cmd_AmpMode"))
        return;
    if (isNormalModeReply(map) && m_manager->setOnline(true)) {
        complete();
        return;
    }
    setPhase(phaseFinished, stepFailed);
    failCompound();
}

bool comseq_online::changeMode(quint32 mode)
{
    if (!sendAmpMode(mode))
        return false;
    setPhase(modePhase(mode), stepNone);
    reportRunning();
    return true;
}

bool comseq_online::changeUdpPort()
{
    setPhase(phaseUdpPort, stepNone);
    reportRunning();
    return sendUdpPortNo();
}

bool comseq_online::completeParameter(QVariantMap &map)
{
    QVariant value;
    if (venueSetting(map, m_label, m_qlixMode, m_qlixPos, value)) {
        map.insert(QStringLiteral("val"), value);
        return true;
    }
    QVariantMap read = map;
    read.insert(QStringLiteral("flags"), modelReadFlags);
    if (!m_manager->readModel(requestKind::get, QStringLiteral("cmd_Prm"), read))
        return false;
    const bool present = read.contains(QStringLiteral("val"));
    const auto stored = quint16(read.value(QStringLiteral("val")).toUInt());
    map.insert(QStringLiteral("val"), QVariant::fromValue(present ? stored : quint16(0)));
    return present;
}

int comseq_online::progress()
{
    if (m_state <= phaseFinished || m_state >= phaseCount)
        return m_progress;
    int value = phaseTable[m_state].progress;
    if (m_state == phaseCurrentParameter) {
        const int index = m_subStep - stepParametersStarted;
        if (index >= 0 && index < currentParameterSteps)
            value = currentParameterProgress[index];
    } else if (m_state == phaseSceneTable) {
        if (const sceneTableRow *row = sceneTableStep(m_subStep)) {
            value = row->progress;
            if (m_done != 0 && m_total != 0)
                value += int(double(m_done) / double(m_total) * row->span);
        }
    }
    if (value != keepProgress)
        m_progress = value;
    return m_progress;
}

QString comseq_online::progressText() const
{
    if (m_state > phaseFinished && m_state < phaseCount) {
        QString text = QLatin1String(phaseTable[m_state].text);
        const sceneTableRow *row = m_state == phaseSceneTable ? sceneTableStep(m_subStep) : nullptr;
        if (row && row->suffix) {
            text += QStringLiteral(" - \n") + QLatin1String(row->suffix);
            if (m_done != 0 && m_total != 0)
                text += QStringLiteral(" (%1/%2)").arg(m_done).arg(m_total);
        }
        return text;
    }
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
    return mode == resyncMode ? phaseResyncMode : phaseNormalMode;
}

bool comseq_online::sendRequest(requestKind kind, const QString &command, QVariantMap map)
{
    if (!m_manager)
        return false;
    map.insert(QStringLiteral("comMngSeq_Key"), m_key);
    return m_manager->sendToDevice(kind, command, map, {});
}

bool comseq_online::sendAmpMode(quint32 mode)
{
    return sendRequest(requestKind::set, QStringLiteral("cmd_AmpMode"),
        {{QStringLiteral("ampExecNo"), QVariant::fromValue(quint8(0))},
            {QStringLiteral("ampExecMode"), mode}});
}

// A port of 0 means the meter receiver is not bound: online without meters
// is no success.
bool comseq_online::sendUdpPortNo()
{
    const int port = m_manager ? m_manager->getUdpPort() : 0;
    if (port <= 0)
        return false;
    return sendRequest(
        requestKind::set, QStringLiteral("cmd_UdpPortNo"), {{"udpPortNo", quint32(port)}});
}

bool comseq_online::sendParameter(const QVariantMap &map)
{
    QVariantMap request = map;
    request.insert(QStringLiteral("flags"), prmFlags::acknowledged);
    return sendRequest(requestKind::set, QStringLiteral("cmd_Prm"), request);
}

bool comseq_online::requestFileHash(const QString &path)
{
    return sendRequest(
        requestKind::get, QStringLiteral("cmd_DevFileHash"), {{"fileDevPath", path}});
}

bool comseq_online::requestFileRead(const QString &path)
{
    return sendRequest(
        requestKind::get, QStringLiteral("cmd_DevFileRead"), {{"fileDevPath", path}});
}

bool comseq_online::requestFileWrite(const QString &path, const QByteArray &bytes)
{
    return sendRequest(requestKind::set, QStringLiteral("cmd_DevFileWrite"),
        {{"fileDevPath", path}, {"filedata", bytes}});
}

bool comseq_online::requestFileDelete(const QString &path)
{
    return sendRequest(requestKind::set, QStringLiteral("cmd_DevFileDel"), {{"fileDevPath", path}});
}

bool comseq_online::writeCurrentPreset(const QVariantMap &current, const QByteArray &bytes)
{
    QString mem;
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

bool comseq_online::isReplyTo(const QString &name, const QVariantMap &map, const char *command)
{
    return name == QLatin1String(command) && isMine(map);
}

bool comseq_online::reportThenChangeMode(quint32 mode)
{
    setPhase(modePhase(mode), stepNone);
    reportRunning();
    return sendAmpMode(mode);
}

bool comseq_online::readCurrentPreset()
{
    if (m_subStep != stepCurrentPreset) {
        setPhase(phaseCurrentParameter, stepCurrentPreset);
        reportRunning();
    }
    QString mem;
    QString path;
    if (!mainMemoryNo(mem) || !devPathCurrentPst(mem.toUInt(), path))
        return false;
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
    if (!isNormalModeReply(map) || !changeUdpPort())
        failCompound();
}

void comseq_online::onUdpPortReply(const QString &name, const QVariantMap &map)
{
    if (!isReplyTo(name, map, "cmd_UdpPortNo"))
        return;
    quint32 port = 0;
    const bool announced = isOk(map) && getMapUInt(port, map, "udpPortNo")
        && port == quint32(m_manager->getUdpPort());
    if (announced && m_manager->setOnline(true)) {
        complete();
        return;
    }
    setPhase(phaseFinished, stepFailed);
    failCompound();
}

void comseq_online::complete()
{
    setPhase(phaseFinished, stepNone);
    report(resultCode::ok, m_params, 100, QStringLiteral("Complete"));
}
