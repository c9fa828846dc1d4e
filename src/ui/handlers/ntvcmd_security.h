#pragma once

#include "deviceReadHandler.h"

// The device's security state for the pages ("get_security"): whether its
// access password is switched on and whether one is set. The password itself
// never reaches a page: the reply's "password" is always empty, and nothing
// here keeps it or writes it anywhere. A report nobody waits for reaches no
// page.
class ntvcmd_security : public deviceReadHandler
{
    Q_OBJECT
public:
    using deviceReadHandler::deviceReadHandler;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;

private:
    bool securityInfoReport(const QVariantMap &data);

    static QString securityReply(
        const QString &guid, const QString &enable, const QString &passwordSet, bool success);
};
