#pragma once

#include "comseq_deviceSteps.h"

// Asks the device who it is and then for its stored network settings, and
// reports both in one map with "devSyncFlag": whether the device's
// synchronisation version suits ours. Once the identity is in, an abort is
// ignored and the operation runs to its end.
class comseq_getNetDeviceInfo : public comseq_deviceSteps
{
public:
    explicit comseq_getNetDeviceInfo(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;
    bool acceptsAbort() const override;

private:
    void takeIdentity(const QVariantMap &reply);
    void takeNetSettings(const QVariantMap &reply);

    QVariantMap m_result;
};
