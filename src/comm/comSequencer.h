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
    virtual bool hasSent(const QString &name) const;
    virtual bool report(
        resultCode result, const QVariantMap &map, int progress, const QString &message);
    virtual bool isMine(const QVariantMap &reply) const;
    virtual bool resultIs(const QVariantMap &reply, quint32 expected);
    virtual bool isOk(const QVariantMap &reply);

    static QString translate(const char *key);

    const QString &key() const { return m_key; }
    int state() const { return m_state; }

protected:
    const QString m_key;
    int m_state = 0;
    comManager *const m_manager;
    QString m_commandName;
};
