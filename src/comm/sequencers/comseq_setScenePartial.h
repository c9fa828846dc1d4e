#pragma once

#include "comseq_deviceSteps.h"

#include <QList>
#include <QVariantMap>

// Brings the recall-filter files of a scene on the device in step with the
// model ("cmd_ScnPartial"): deletes those of memories without a filter,
// compares the others by digest and writes those that differ or are
// missing, then makes the model's working filters the scene's own.
class comseq_setScenePartial : public comseq_deviceSteps
{
public:
    enum state : int { stateDelete = 1, stateDigest = 2, stateWrite = 3 };

    explicit comseq_setScenePartial(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;
    QString failureText() const override;

private:
    bool readFiles();
    // The first file of the list becomes the current one and its request
    // goes out, after the phase's report when the phase is new.
    void handleNext(int state, QList<QVariantMap> &files);
    // Whatever is left to do after the current file: deletions, then
    // digests, then writes, then the model.
    void continueWithNext();
    static const char *phaseText(int state);
    void onDigestReply(const QVariantMap &reply);
    void finish();

    QList<QVariantMap> m_digests;
    QList<QVariantMap> m_writes;
    QList<QVariantMap> m_deletes;
    QVariantMap m_current;
};
