/*
 * Records every IData call under one mutex as an op, command and map, then answers it outside the
 * lock through the answer a test set, or else through the accepts flag. The read-side helpers each
 * work on the copy requests() returns, so a request arriving from another thread never changes a
 * list they are building.
 */
#include "recordingData.h"

#include <QMutexLocker>
#include <QTest>

recordingData::recordingData(QObject *parent)
    : QObject(parent)
{ }

void recordingData::setAnswer(answerFunction answer)
{
    QMutexLocker locker(&m_mutex);
    m_answer = std::move(answer);
}

QList<recordingData::request> recordingData::requests() const
{
    QMutexLocker locker(&m_mutex);
    // Returns a copy taken under the lock, so callers can walk it while other threads keep adding
    // requests.
    return m_requests;
}

QStringList recordingData::lines() const
{
    QStringList lines;
    for (const request &each : requests())
        lines << each.op + QLatin1Char(' ') + each.cmd;
    return lines;
}

QList<QVariantMap> recordingData::maps() const
{
    QList<QVariantMap> maps;
    for (const request &each : requests())
        maps << each.map;
    return maps;
}

QList<recordingData::request> recordingData::requestsOf(const QString &cmd) const
{
    QList<request> found;
    for (const request &each : requests()) {
        if (each.cmd == cmd)
            found << each;
    }
    return found;
}

void recordingData::clear()
{
    QMutexLocker locker(&m_mutex);
    m_requests.clear();
}

bool recordingData::waitForRequests(int count, int ms) const
{
    // Polls while qWaitFor processes events; having more than count requests also ends the wait.
    return QTest::qWaitFor([&] { return requests().size() >= count; }, ms);
}

bool recordingData::add(const QString &cmd, QVariantMap &map)
{
    // A single request has no list, so the answer gets an empty one that is discarded afterwards.
    QList<QVariantMap> none;
    return handle("add", cmd, map, none);
}

bool recordingData::remove(const QString &cmd, QVariantMap &map)
{
    QList<QVariantMap> none;
    return handle("remove", cmd, map, none);
}

bool recordingData::get(const QString &cmd, QVariantMap &map)
{
    QList<QVariantMap> none;
    return handle("get", cmd, map, none);
}

bool recordingData::set(const QString &cmd, QVariantMap &map)
{
    QList<QVariantMap> none;
    return handle("set", cmd, map, none);
}

bool recordingData::getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return handle("getList", cmd, keys, list);
}

bool recordingData::setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list)
{
    return handle("setList", cmd, keys, list);
}

bool recordingData::handle(
    const char *op, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list)
{
    const QString kind = QLatin1String(op);
    answerFunction answer;
    {
        QMutexLocker locker(&m_mutex);
        // The map is stored before the answer runs, so maps() shows what came in, not what the
        // answer wrote back.
        m_requests.append({kind, cmd, map});
        // Copying the answer under the lock and calling it after release lets answers run
        // concurrently and call back into this object without blocking on m_mutex.
        answer = m_answer;
    }
    if (m_log)
        m_log->append(kind + QLatin1Char(' ') + cmd);
    return answer ? answer(kind, cmd, map, list) : accepts.load();
}
