#pragma once

#include "comContainer.h"
#include "comSequencer.h"

// Takes the device offline: the offline parameters (none for this device) to
// the device and the model, the meter subscriptions ended, the status
// offline. Ends within start; the connection frame then logs off.
class comseq_offlineSync : public comSequencer
{
public:
    explicit comseq_offlineSync(comManager *manager);

    int start(const comContainer &request) override;
    int abort() override;
    int receive(const QString &name, const QList<QVariantMap> &list) override;

private:
    bool begin(const comContainer &request);
    bool sendOfflineParameters(const QList<QVariantMap> &list);
    void cancelMeters();

    QVariantMap m_params;
};
