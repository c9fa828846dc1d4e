/*
 * Drives a scene-file operation through numbered states. start accepts a set request and hands
 * over to the subclass's begin. Each subclass step enters a phase and sends one device request,
 * and receive passes the matching reply to onReply until complete or fail sets the state back to
 * 0. The state is what start, abort and receive return; 0 means idle or finished.
 */
#include "comseq_sceneFiles.h"

#include "comManager.h"
#include "logging.h"
#include "mapGetters.h"

#include <limits>

comseq_sceneFiles::comseq_sceneFiles(
    comManager *manager, const char *className, const char *const *phaseTexts, int phaseCount)
    : comSequencer(manager)
    , m_className(className)
    , m_phaseTexts(phaseTexts)
    , m_phaseCount(phaseCount)
{ }

int comseq_sceneFiles::start(const comContainer &request)
{
    // While starting, a failure reports progress 0 instead of the state's share. The flag is
    // cleared again whatever begin did, and the returned state shows whether a request is under
    // way.
    m_starting = true;
    m_state = 0;
    if (acceptRequest(request))
        begin();
    m_starting = false;
    return m_state;
}

// A scene number beyond 16 bits is refused rather than cut: cut, it would
// name another scene.
bool comseq_sceneFiles::acceptRequest(const comContainer &request)
{
    m_commandName = request.name;
    m_params = request.map;
    quint32 scnNo = 0;
    if (request.kind != requestKind::set) {
        fail("start() not a set request");
        return false;
    }
    if (!getMapUInt(scnNo, m_params, "scnNo") || scnNo > std::numeric_limits<quint16>::max()) {
        fail("start() no scene number");
        return false;
    }
    m_scnNo = quint16(scnNo);
    return true;
}

int comseq_sceneFiles::abort()
{
    // Only a running phase is reported; at state 0 abort returns 0 without a report.
    if (m_state >= 1 && m_state <= m_phaseCount) {
        report(resultCode::aborted, m_params, 0, QStringLiteral("Aborted"));
        m_state = 0;
    }
    return m_state;
}

int comseq_sceneFiles::receive(const QString &name, const QList<QVariantMap> &list)
{
    // A reply counts only while running, for the name of the request last sent, and only when
    // isMine accepts its first entry; anything else leaves the state as it was.
    if (m_state == 0 || name != m_awaited || list.isEmpty() || !isMine(list.first()))
        return m_state;
    onReply(list.first());
    return m_state;
}

void comseq_sceneFiles::enterPhase(int state)
{
    m_state = state;
    report(resultCode::running, m_params, progress(), QLatin1String(m_phaseTexts[state - 1]));
}

void comseq_sceneFiles::send(requestKind kind, const QString &name, QVariantMap map)
{
    map.insert(QStringLiteral("comMngSeq_Key"), m_key);
    // The awaited name changes before the send, so replies to any earlier request are ignored from
    // here on.
    m_awaited = name;
    if (!m_manager || !m_manager->sendToDevice(kind, name, map, {}))
        fail("send() device request refused");
}

void comseq_sceneFiles::fail(const char *where)
{
    qCDebug(lcComm).noquote() << QStringLiteral("%1::%2").arg(
        QLatin1String(m_className), QLatin1String(where));
    report(resultCode::failed, m_params, m_starting ? 0 : progress(), failureText());
    m_state = 0;
}

void comseq_sceneFiles::complete()
{
    report(resultCode::ok, m_params, 100, QStringLiteral("Complete"));
    m_state = 0;
}

// The phases share the way to 100 with the ending: the last phase stops a
// step short of it.
int comseq_sceneFiles::progress() const
{
    // E.g. with 3 phases, state 1 gives 100 / 4 = 25 and state 3 gives 300 / 4 = 75, while
    // complete reports 100.
    return m_state * 100 / (m_phaseCount + 1);
}
