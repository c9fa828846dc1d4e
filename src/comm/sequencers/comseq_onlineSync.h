#pragma once

#include "comseq_online.h"

// Goes online towards the device ("to dev"): sync mode, the venue's label
// and the model's dimmer settings to the device, the device's current preset
// into the model, normal mode, the meter port, online.
class comseq_onlineSync : public comseq_online
{
public:
    explicit comseq_onlineSync(comManager *manager);
    ~comseq_onlineSync() override;

protected:
    bool begin(const comContainer &request) override;
    void dispatchReply(const QString &name, const QVariantMap &map) override;
    void onSyncModeReply(const QString &name, const QVariantMap &map) override;
    void onNormalModeReply(const QString &name, const QVariantMap &map) override;
    bool changeMode(quint32 mode) override;

private:
    bool startCurrentParameters();
    bool sendNextParameter();
    bool onParameterReply(const QVariantMap &map);
    bool onCurrentPresetRead(const QVariantMap &map);
    void onCurrentParameterReply(const QString &name, const QVariantMap &map);
};
