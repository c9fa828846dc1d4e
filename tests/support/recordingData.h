#pragma once

#include "interfaces.h"

#include <QMutex>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>

// The stand-in for whatever a component under test reaches through IData: it
// records every request, from any thread, as "<op> <cmd>" with the map it came
// with, and then answers it. By default every request is accepted unchanged
// (or every one refused, with `accepts` false); a test that needs more sets an
// answer, which may write into the request's map and list.
class recordingData : public QObject, public IData
{
    Q_OBJECT
    Q_INTERFACES(IData)
public:
    // op is "add", "remove", "get", "set", "getList" or "setList"; map is the
    // request's map (the keys of a list request), list its list (empty for a
    // single request).
    using answerFunction = std::function<bool(
        const QString &op, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list)>;

    struct request
    {
        QString op;
        QString cmd;
        QVariantMap map;
    };

    explicit recordingData(QObject *parent = nullptr);

    std::atomic_bool accepts{true};
    // Takes over from `accepts`.
    void setAnswer(answerFunction answer);
    // The "<op> <cmd>" lines go to this list as well, so that a test sees them
    // in order with its other events; main thread only.
    void setLog(QStringList *log) { m_log = log; }

    QList<request> requests() const;
    // "<op> <cmd>" of every request, in order.
    QStringList lines() const;
    // The map of every request, in order, as it came.
    QList<QVariantMap> maps() const;
    // The requests of this command, in order.
    QList<request> requestsOf(const QString &cmd) const;
    void clear();
    // Waits until count requests came; false after the time.
    bool waitForRequests(int count, int ms = 5000) const;

    bool add(const QString &cmd, QVariantMap &map) override;
    bool remove(const QString &cmd, QVariantMap &map) override;
    bool get(const QString &cmd, QVariantMap &map) override;
    bool set(const QString &cmd, QVariantMap &map) override;
    bool getList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;
    bool setList(const QString &cmd, QVariantMap &keys, QList<QVariantMap> &list) override;

private:
    bool handle(const char *op, const QString &cmd, QVariantMap &map, QList<QVariantMap> &list);

    mutable QMutex m_mutex;
    QList<request> m_requests;
    answerFunction m_answer;
    QStringList *m_log = nullptr;
};
