#pragma once

#include "comContainer.h"
#include "comSequencer.h"

// Keeps (set) or drops (remove) the connection information of the device.
// Runs bare in every device status; dropping it while online closes the
// online connection first.
class comseq_networkSetup : public comSequencer
{
public:
    explicit comseq_networkSetup(comManager *manager);

    int start(const comContainer &request) override;
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;

private:
    bool store();
    void clearAndReport();

    QVariantMap m_params;
};
