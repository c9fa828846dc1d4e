#pragma once

#include "requestCodes.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class comManager;
struct comContainer;

// A long operation: started and fed by the communication manager in the main
// thread, one at a time. Every request it sends carries its key under
// "comMngSeq_Key", which routes the replies back to it. A returned state of
// 0 means finished; the manager then deletes the operation.
class comSequencer
{
public:
    explicit comSequencer(comManager *manager);
    virtual ~comSequencer() = default;
    comSequencer(const comSequencer &) = delete;
    comSequencer &operator=(const comSequencer &) = delete;

    virtual int start(const comContainer &request) = 0;
    virtual int abort() = 0;
    virtual int receive(const QString &name, const QList<QVariantMap> &list) = 0;
    // Called on every tick of the manager, so an operation waiting for the
    // device can give up; answers the state.
    virtual int expire();
    // The device link went down under the operation ("ntf_CloseSocket"). An
    // operation that waits for the device ends here with its one failure
    // report, as no reply may come any more; answers the state. By default
    // the notification is received like any other message.
    virtual int linkLost();
    // An operation that brings the project in line with a change the device
    // reports: whether it can with what it knows of the device's memories.
    virtual bool canTakeOver() const { return true; }
    // The key of the requests that the device link ends when the operation
    // is aborted.
    virtual QString abortKey() const { return m_key; }
    virtual bool hasSent(const QString &name) const;
    // A report under the request's name; the first that is not "running"
    // is the operation's end, and a later one is dropped, as the end it
    // would give belongs to nobody.
    virtual bool report(
        resultCode result, const QVariantMap &map, int progress, const QString &message);
    // Whether the operation has reported its end.
    virtual bool endReported() const { return m_endReported; }
    virtual bool isMine(const QVariantMap &reply) const;
    // The one judge of device replies. A reply is ok when it carries a
    // "result" that is not negative; every other reply is told to
    // onRefused. resultIs: the result, or the "devErrCode" of a failure, is
    // the expected code; a failure with another code is told to onRefused.
    bool isOk(const QVariantMap &reply);
    bool resultIs(const QVariantMap &reply, quint32 expected);

    static QString translate(const char *key);

    const QString &key() const { return m_key; }
    int state() const { return m_state; }

protected:
    // The one way a long operation speaks to the device: under the
    // operation's key, which brings the reply back to it. False when the
    // communication manager refuses the request.
    bool sendToDevice(requestKind kind, const QString &name, QVariantMap map = {},
        const QList<QVariantMap> &list = {});
    // The end of an operation whose end report has a form of its own.
    bool reportEnd(const QList<QVariantMap> &list);
    // An operation that succeeded where nobody waits for its end says so
    // instead of reporting it.
    void endUnreported() { m_endReported = true; }
    // The reply is the answer to this operation's request of that name.
    bool isReplyTo(const QString &name, const QVariantMap &reply, const char *command) const;
    // A reply the judge refused: without any "result" (hasResult false), or
    // with the failure's "devErrCode", its result when it has none.
    virtual void onRefused(bool hasResult, quint32 error);

    const QString m_key;
    int m_state = 0;
    bool m_endReported = false;
    comManager *const m_manager;
    QString m_commandName;
};
