#pragma once

#include "ntvcmd.h"

// The wall-panel configuration and library commands and the library reports.
// Not built yet: a command answers nothing and fails, a report is ignored.
class ntvcmd_pnl : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;
};
