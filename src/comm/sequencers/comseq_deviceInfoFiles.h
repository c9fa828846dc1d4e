#pragma once

#include "comseq_deviceSteps.h"

// Reads the restore file and the venue's device network file and reports the
// venue's number and name ("no", "name"), this device's unit number
// ("devUnitID") and the digest the network file carries ("md5").
class comseq_getRestoreInfo : public comseq_deviceSteps
{
public:
    explicit comseq_getRestoreInfo(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;

private:
    void takeRestoreFile(const QVariantMap &reply);
    void takeNetworkFile(const QVariantMap &reply);
};

// Reads the restore file and reports its bytes unchanged in "data". They hold
// the venue password, which the page removes; nothing here writes them out.
class comseq_getVenueConfig : public comseq_deviceSteps
{
public:
    explicit comseq_getVenueConfig(comManager *manager);

protected:
    void begin() override;
    void onReply(const QVariantMap &reply) override;
};
