#pragma once

#include "comContainer.h"
#include "comSequencer.h"

#include <QString>
#include <QVariantMap>

// What the operations that bring a scene's files on the device up to date
// share: a set request for one scene ("scnNo"); one phase per state, with its
// text and a progress of state x 100 / (phase count + 1); one device request
// under way at a time, whose reply alone moves the operation on; and the
// endings "Complete", failed (progress 0 while starting) and "Aborted".
class comseq_sceneFiles : public comSequencer
{
public:
    // Builds the request and sends the first request of the operation.
    int start(const comContainer &request) override;
    // Reported in any running state; a finished operation stays silent.
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;

protected:
    // `phaseTexts` holds one text for each state from 1 to `phaseCount`;
    // `className` heads the operation's debug lines.
    comseq_sceneFiles(
        comManager *manager, const char *className, const char *const *phaseTexts, int phaseCount);

    // The first step after the request was accepted; ends in a request
    // under way, a failure or, when there is nothing to do, state 0.
    virtual void begin() = 0;
    // The reply to the request under way, while the operation runs.
    virtual void onReply(const QVariantMap &reply) = 0;
    virtual QString failureText() const = 0;

    // Enters the state and sends its running report.
    void enterPhase(int state);
    // Sends to the device with the operation's key; the reply to it is the
    // only one that counts from now on. A refused request fails the
    // operation.
    void send(requestKind kind, const QString &name, QVariantMap map);
    // Logs "<class>::<method>() <what failed>" from `where`, e.g.
    // "onReply() no fileHash", and reports the failure.
    void fail(const char *where);
    void complete();

    QVariantMap m_params;
    quint16 m_scnNo = 0;

private:
    bool acceptRequest(const comContainer &request);
    int progress() const;

    const char *const m_className;
    const char *const *m_phaseTexts;
    const int m_phaseCount;
    bool m_starting = false;
    QString m_awaited;
};
