#pragma once

#include "comCmndSequencer.h"

#include <memory>

// Runs one inner long operation inside the connection frame.
class comExSequencer : public comCmndSequencer
{
public:
    comExSequencer(comManager *manager, std::unique_ptr<comSequencer> inner);

    int start(const comContainer &request) override;
    bool hasSent(const QString &name) const override;
    // The frame's own end (it failed to connect) or the inner operation's.
    bool endReported() const override;

protected:
    int run() override;
    int onRunReply(const QString &name, const QList<QVariantMap> &list) override;
    int abortRun() override;
    int linkLostRun() override;
    QString abortKey() const override;
    bool skipsDisconnect() const override;

private:
    std::unique_ptr<comSequencer> m_inner;
};
