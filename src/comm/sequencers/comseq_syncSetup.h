#pragma once

#include "comseq_online.h"

// Reports "Complete" at once: inside the connection frame, that shows the
// device can be reached and is not held online by another computer, and the
// device is left as it was.
class comseq_syncSetup : public comseq_online
{
public:
    explicit comseq_syncSetup(comManager *manager);
    ~comseq_syncSetup() override;

protected:
    bool begin(const comContainer &request) override;
    bool cancel() override;
    bool readRequest(const comContainer &request) override;
    void dispatchReply(const QString &name, const QVariantMap &map) override;
};
