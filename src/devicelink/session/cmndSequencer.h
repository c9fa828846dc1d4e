#pragma once

#include "requestCodes.h"
#include "session/linkCodes.h"

#include <QString>
#include <QVariantMap>

class IModuleNotify;
class ParameterDatas;
class deviceInterface;
struct cmndContainer;
struct rcvMessageContainer;

// The base of every device exchange (one device command carried out) and of
// every notification handler (one unsolicited device message handled). The
// TCP worker starts an exchange once and then hands it the replies to its
// most recent send until it answers false; a notification handler gets one
// message.
class cmndSequencer
{
public:
    cmndSequencer(IModuleNotify *notify, deviceInterface *device, const QString &name);
    virtual ~cmndSequencer() = default;
    cmndSequencer(const cmndSequencer &) = delete;
    cmndSequencer &operator=(const cmndSequencer &) = delete;

    // Begins the exchange; true: it waits for replies, false: it has finished.
    virtual bool start(int cancelled, requestType type, cmndContainer *request) = 0;
    // Handles one received message; false: finished.
    virtual bool onReceive(int kind, receivedId id, rcvMessageContainer *message) = 0;

    // The operation that waited for this exchange was aborted: its reply
    // watch ends without a substitute reply and the request is answered as
    // failed, so that the worker is free for what comes next.
    void abandon();

    // Whether a reply with this seq answers this exchange's most recent send.
    bool awaitsReply(quint16 seq) const { return m_hasSentSeq && seq == m_sentSeq; }

    // The common reply check: the substitute reply of a time-out (when asked),
    // too few parameters, or an empty one among the first `expected`; *error
    // is set (to a devErrCode) only on failure.
    bool checkParams(
        const rcvMessageContainer *message, int expected, quint32 *error, bool checkTimeout) const;
    // Reports the request map with "result" and "devErrCode" under the
    // exchange's name.
    bool reportResult(resultCode result, const QVariantMap &request, quint32 devErrCode) const;
    bool reportList(const QString &name, const QVariantMap &map) const;

    const QString &name() const { return m_name; }

protected:
    // Where a send operation writes its seq: the replies awaited from then on.
    quint16 *sentSeq()
    {
        m_hasSentSeq = true;
        return &m_sentSeq;
    }
    deviceInterface *device() const { return m_device; }
    // Sends `count` blocks as the message of the request type's catalogue
    // row; a watched send's seq is the one replies are awaited for from then
    // on. False when nothing went out (no session, no row, no link).
    bool send(requestType type, int index, const ParameterDatas *blocks, int count, bool watched);
    bool send(requestType type, int index, const ParameterDatas &block, bool watched)
    {
        return send(type, index, &block, 1, watched);
    }
    // A handler whose report name depends on the message it handles.
    void setName(const QString &name) { m_name = name; }
    // Ends the exchange with one report of the stored request map.
    bool finish(resultCode result, quint32 devErrCode);

    int m_state = 0;
    QVariantMap m_request;

private:
    IModuleNotify *m_notify;
    deviceInterface *m_device;
    QString m_name;
    quint16 m_sentSeq = 0;
    bool m_hasSentSeq = false;
};
