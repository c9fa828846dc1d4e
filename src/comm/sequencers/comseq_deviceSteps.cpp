/*
 * Runs the shared step machinery for device operations: start stores the request and hands over to
 * the subclass's begin, receive passes to onReply only the awaited reply that belongs to this
 * operation, and sendStep, complete and fail move the state and send the reports in the chosen
 * style. The state counts the step whose reply is awaited and drops to 0 at the end, so every
 * entry point answers 0 once a final report has gone out. m_starting covers the span inside start,
 * where a phased failure reports progress 0.
 */
#include "comseq_deviceSteps.h"

#include "comManager.h"
#include "logging.h"
#include "mapGetters.h"

#include <limits>

namespace {

const QString passwordKey = QStringLiteral("password");

} // namespace

comseq_deviceSteps::comseq_deviceSteps(
    comManager *manager, requestKind accepted, int steps, reporting style)
    : comSequencer(manager)
    , m_accepted(accepted)
    , m_steps(steps)
    , m_style(style)
{ }

// The request is stored before begin runs, since begin and every report build on m_params.
// m_starting stays true across begin, so a failure raised there counts as a start failure.
int comseq_deviceSteps::start(const comContainer &request)
{
    m_commandName = request.name;
    m_params = request.map;
    m_state = 0;
    m_starting = true;
    if (request.kind == m_accepted)
        begin();
    else
        fail("comseq_deviceSteps::start() request of another kind");
    m_starting = false;
    return m_state;
}

int comseq_deviceSteps::abort()
{
    // Plain operations, finished ones and ones whose current step refuses an abort go on running,
    // and the state comes back unchanged.
    if (m_style == reporting::plain || m_state == 0 || !acceptsAbort())
        return m_state;
    report(resultCode::aborted, reportMap(), 0, QStringLiteral("Aborted"));
    m_state = 0;
    return m_state;
}

int comseq_deviceSteps::receive(const QString &name, const QList<QVariantMap> &list)
{
    // Replies to another command, replies for other sequencers and empty lists are dropped, so a
    // late reply to a step already left cannot reach onReply.
    if (m_state != 0 && name == m_awaited && !list.isEmpty() && isMine(list.first()))
        onReply(list.first());
    return m_state;
}

int comseq_deviceSteps::linkLost()
{
    if (m_state != 0)
        fail("comseq_deviceSteps::linkLost() link to the device lost");
    return m_state;
}

bool comseq_deviceSteps::sendStep(
    requestKind kind, const QString &command, QVariantMap map, const char *runningText)
{
    if (!send(kind, command, map))
        return false;
    // The state advances only once the request has gone out; a refused send has already failed and
    // reset it to 0.
    m_state += 1;
    if (m_style != reporting::plain && runningText)
        report(resultCode::running, reportMap(), progress(), QString::fromLatin1(runningText));
    return true;
}

bool comseq_deviceSteps::readStep(const QString &devicePath, const char *runningText)
{
    return sendStep(requestKind::get, QStringLiteral("cmd_DevFileRead"),
        {{QStringLiteral("fileDevPath"), devicePath}}, runningText);
}

void comseq_deviceSteps::enterStep(int step, const char *runningText)
{
    m_state = step;
    report(resultCode::running, reportMap(), progress(), QString::fromLatin1(runningText));
}

bool comseq_deviceSteps::send(requestKind kind, const QString &command, const QVariantMap &map)
{
    m_awaited = command;
    if (sendToDevice(kind, command, map))
        return true;
    fail("comseq_deviceSteps::send() device request refused");
    return false;
}

// The steps share the way to 100 with the ending: the last step stops a
// share short of it.
int comseq_deviceSteps::progress() const
{
    // Example: with 2 steps, step 1 reports 1 × 100 / 3 = 33 and step 2 reports 66; only complete
    // reports 100.
    return m_state * 100 / (m_steps + 1);
}

void comseq_deviceSteps::complete()
{
    complete(reportMap());
}

void comseq_deviceSteps::complete(const QVariantMap &map)
{
    if (m_style == reporting::plain)
        report(resultCode::ok, map, 0, QString());
    else
        report(resultCode::ok, map, 100, QStringLiteral("Complete"));
    m_state = 0;
}

QString comseq_deviceSteps::failureText() const
{
    return m_style == reporting::plain ? QString() : QStringLiteral("Failed");
}

void comseq_deviceSteps::fail()
{
    // A phased failure raised during start reports 0 rather than the share of a step not yet
    // entered.
    const int reached = m_style == reporting::phased && !m_starting ? progress() : 0;
    report(resultCode::failed, reportMap(), reached, failureText());
    m_state = 0;
}

void comseq_deviceSteps::fail(const char *what)
{
    qCDebug(lcComm).noquote() << what;
    fail();
}

bool comseq_deviceSteps::takeSceneNumber()
{
    quint32 scnNo = 0;
    // Example: 70000 reads as a valid unsigned number but is above 65535, so the operation fails.
    if (!getMapUInt(scnNo, m_params, "scnNo") || scnNo > std::numeric_limits<quint16>::max()) {
        fail("comseq_deviceSteps::takeSceneNumber() no scene number");
        return false;
    }
    m_scnNo = quint16(scnNo);
    return true;
}

bool comseq_deviceSteps::fileReply(const QVariantMap &reply, QByteArray &data)
{
    return isOk(reply) && reply.contains(QStringLiteral("fileDevPath"))
        && getMapByteArray(data, reply, "filedata");
}

bool comseq_deviceSteps::isNoSuchFile(const QVariantMap &reply)
{
    return !isOk(reply)
        && reply.value(QStringLiteral("devErrCode")).toUInt() == code(devErrCode::noSuchFile);
}

QVariantMap comseq_deviceSteps::reportMap() const
{
    // Works on a copy, so m_params itself keeps the password for the step that sends it.
    QVariantMap map = m_params;
    map.remove(passwordKey);
    return map;
}

QString comseq_deviceSteps::devicePath(bool (*where)(QString &path))
{
    QString path;
    where(path);
    return path;
}
