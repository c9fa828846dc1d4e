#include "comseq_deviceSteps.h"

#include "comManager.h"
#include "mapGetters.h"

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

int comseq_deviceSteps::start(const comContainer &request)
{
    m_commandName = request.name;
    m_params = request.map;
    m_state = 0;
    if (request.kind == m_accepted)
        begin();
    else
        fail();
    return m_state;
}

int comseq_deviceSteps::abort()
{
    if (m_style == reporting::plain || m_state == 0 || !acceptsAbort())
        return m_state;
    report(resultCode::aborted, reportMap(), 0, QStringLiteral("Aborted"));
    m_state = 0;
    return m_state;
}

int comseq_deviceSteps::receive(const QString &name, const QList<QVariantMap> &list)
{
    if (m_state != 0 && name == m_awaited && !list.isEmpty() && isMine(list.first()))
        onReply(list.first());
    return m_state;
}

bool comseq_deviceSteps::sendStep(
    requestKind kind, const QString &command, QVariantMap map, const char *runningText)
{
    map.insert(QStringLiteral("comMngSeq_Key"), m_key);
    if (!m_manager->sendToDevice(kind, command, map, {})) {
        fail();
        return false;
    }
    m_state += 1;
    m_awaited = command;
    if (m_style == reporting::stepped && runningText) {
        const int progress = int(m_state * 100.0 / (m_steps + 1));
        report(resultCode::running, reportMap(), progress, QString::fromLatin1(runningText));
    }
    return true;
}

bool comseq_deviceSteps::readStep(const QString &devicePath, const char *runningText)
{
    return sendStep(requestKind::get, QStringLiteral("cmd_DevFileRead"),
        {{QStringLiteral("fileDevPath"), devicePath}}, runningText);
}

void comseq_deviceSteps::complete()
{
    complete(reportMap());
}

void comseq_deviceSteps::complete(const QVariantMap &map)
{
    if (m_style == reporting::stepped)
        report(resultCode::ok, map, 100, QStringLiteral("Complete"));
    else
        report(resultCode::ok, map, 0, QString());
    m_state = 0;
}

void comseq_deviceSteps::fail()
{
    report(resultCode::failed, reportMap(), 0,
        m_style == reporting::stepped ? QStringLiteral("Failed") : QString());
    m_state = 0;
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
