#pragma once

#include "comContainer.h"
#include "comSequencer.h"

#include <QElapsedTimer>
#include <QVariantMap>

// Times one hundred acknowledged writes of one parameter, each sent once the
// previous one is answered, the value alternating 0 and 1; then writes the
// model's value back (outside the time) and reports only "debugStr", the
// seconds taken. Any other message meanwhile, or a write that cannot be built
// or sent, ends it with the failure report. An abort changes nothing: every
// write is answered, by the device or by the link's time-out reply.
class comseq_debugPrmTimeCheck : public comSequencer
{
public:
    explicit comseq_debugPrmTimeCheck(comManager *manager);

    int start(const comContainer &request) override;
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;

private:
    bool sendWrite();
    bool writeBack();
    void fail();

    QVariantMap m_params;
    int m_count = 0;
    QElapsedTimer m_clock;
};
