#pragma once

#include "ntvcmd.h"

// Clears the device's alert log ("clear_log"). A refusal answers the page at
// once; the device's outcome goes later to the page key "clear_log".
class ntvcmd_log : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;

private:
    QString clearReply(bool success) const;
};
