#pragma once

#include "ntvcmd.h"

// Makes the device ("identify") or one of its wall panels ("identify_pnl")
// identify itself for five seconds. The pages get no answer, also when the
// hub refuses.
class ntvcmd_identify : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;

private:
    bool identify(const QString &name, QVariantMap map);
};
