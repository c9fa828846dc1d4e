/*
 * Holds what every long operation shares: a key made per instance, reports under the request's
 * name, and the judges of device replies. sendToDevice stamps each outgoing request with the key,
 * and isMine and isReplyTo match replies back by it. report and reportEnd both go to the manager's
 * sendReport and mark the end, after which a second end report is dropped.
 */
#include "comSequencer.h"

#include "comManager.h"
#include "logging.h"
#include "mapGetters.h"

#include <QCoreApplication>
#include <QUuid>

// A fresh braced UUID per operation, so replies to two operations never match each other's key.
comSequencer::comSequencer(comManager *manager)
    : m_key(QUuid::createUuid().toString(QUuid::WithBraces))
    , m_manager(manager)
{ }

// By default the operation never gives up: it answers its state unchanged.
int comSequencer::expire()
{
    return m_state;
}

int comSequencer::linkLost()
{
    return receive(QStringLiteral("ntf_CloseSocket"), {});
}

bool comSequencer::hasSent(const QString &) const
{
    return false;
}

bool comSequencer::report(
    resultCode result, const QVariantMap &map, int progress, const QString &message)
{
    // Only an end report is checked; any number of running reports pass.
    if (result != resultCode::running) {
        if (m_endReported) {
            qCDebug(lcComm).noquote()
                << "comSequencer::report() second end dropped :" << m_commandName;
            return false;
        }
        m_endReported = true;
    }
    QVariantMap out = map;
    out.insert(QStringLiteral("result"), qint32(code(result)));
    out.insert(QStringLiteral("progress"), progress);
    out.insert(QStringLiteral("message"), message);
    return m_manager && m_manager->sendReport(m_commandName, {out});
}

bool comSequencer::reportEnd(const QList<QVariantMap> &list)
{
    m_endReported = true;
    return m_manager && m_manager->sendReport(m_commandName, list);
}

bool comSequencer::isMine(const QVariantMap &reply) const
{
    return reply.value(QStringLiteral("comMngSeq_Key")).toString() == m_key;
}

bool comSequencer::resultIs(const QVariantMap &reply, quint32 expected)
{
    if (!reply.contains(QStringLiteral("result"))) {
        onRefused(false, 0);
        return false;
    }
    const quint32 result = reply.value(QStringLiteral("result")).toUInt();
    // Example: a failed reply whose devErrCode equals expected counts as the expected result. A
    // failed reply whose devErrCode is missing or 0 answers false without calling onRefused.
    if (result != code(resultCode::failed))
        return result == expected;
    const quint32 error = reply.value(QStringLiteral("devErrCode")).toUInt();
    if (reply.contains(QStringLiteral("devErrCode")) && error == expected)
        return true;
    if (error != 0)
        onRefused(true, error);
    return false;
}

// A result that does not read as a number counts as none.
bool comSequencer::isOk(const QVariantMap &reply)
{
    quint32 result = 0;
    if (!getMapUInt(result, reply, "result")) {
        onRefused(false, 0);
        return false;
    }
    // The unsigned result is read as signed, so 0xFFFFFFFF is -1, a failure. onRefused then gets
    // devErrCode, or the result itself when devErrCode is 0 or missing.
    if (qint32(result) >= 0)
        return true;
    quint32 error = 0;
    getMapUInt(error, reply, "devErrCode");
    onRefused(true, error != 0 ? error : result);
    return false;
}

void comSequencer::onRefused(bool, quint32) { }

bool comSequencer::sendToDevice(
    requestKind kind, const QString &name, QVariantMap map, const QList<QVariantMap> &list)
{
    // The map is a copy, so the caller's map never gains the key.
    map.insert(QStringLiteral("comMngSeq_Key"), m_key);
    return m_manager && m_manager->sendToDevice(kind, name, map, list);
}

bool comSequencer::isReplyTo(
    const QString &name, const QVariantMap &reply, const char *command) const
{
    return name == QLatin1String(command) && isMine(reply);
}

QString comSequencer::translate(const char *key)
{
    return QObject::tr(key);
}
