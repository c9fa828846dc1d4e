#include "comSequencer.h"

#include "comManager.h"

#include <QCoreApplication>
#include <QUuid>

comSequencer::comSequencer(comManager *manager)
    : m_key(QUuid::createUuid().toString(QUuid::WithBraces))
    , m_manager(manager)
{ }

int comSequencer::expire()
{
    return m_state;
}

bool comSequencer::hasSent(const QString &) const
{
    return false;
}

bool comSequencer::report(
    resultCode result, const QVariantMap &map, int progress, const QString &message)
{
    QVariantMap out = map;
    out.insert(QStringLiteral("result"), qint32(code(result)));
    out.insert(QStringLiteral("progress"), progress);
    out.insert(QStringLiteral("message"), message);
    return m_manager && m_manager->sendReport(m_commandName, {out});
}

bool comSequencer::isMine(const QVariantMap &reply) const
{
    return reply.value(QStringLiteral("comMngSeq_Key")).toString() == m_key;
}

bool comSequencer::resultIs(const QVariantMap &reply, quint32 expected)
{
    if (!reply.contains(QStringLiteral("result")))
        return false;
    const quint32 result = reply.value(QStringLiteral("result")).toUInt();
    if (result != code(resultCode::failed))
        return result == expected;
    return reply.contains(QStringLiteral("devErrCode"))
        && reply.value(QStringLiteral("devErrCode")).toUInt() == expected;
}

bool comSequencer::isOk(const QVariantMap &reply)
{
    return reply.contains(QStringLiteral("result"))
        && qint32(reply.value(QStringLiteral("result")).toUInt()) >= 0;
}

QString comSequencer::translate(const char *key)
{
    return QObject::tr(key);
}
