#pragma once

#include "ntvcmd.h"

class ntvcmd_log : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;
};
