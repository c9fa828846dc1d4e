#pragma once

#include "comseq_online.h"

// Goes online from the device ("from dev"): resync mode, the device's
// current preset into the model (announcing a label it changed), normal
// mode, the meter port, online.
class comseq_onlineResync : public comseq_online
{
public:
    explicit comseq_onlineResync(comManager *manager);
    ~comseq_onlineResync() override;

protected:
    bool begin(const comContainer &request) override;
    void dispatchReply(const QString &name, const QVariantMap &map) override;
    void onNormalModeReply(const QString &name, const QVariantMap &map) override;
    bool changeMode(quint32 mode) override;

private:
    void onResyncModeReply(const QString &name, const QVariantMap &map);
    void onCurrentPresetReply(const QString &name, const QVariantMap &map);
    bool onCurrentPresetRead(const QVariantMap &map);
    bool checkLabel();
};
