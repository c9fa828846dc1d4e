#pragma once

#include "ntvcmd.h"

// Takes the device online and offline for the pages: "online" (either
// direction), "online2" (set-up from the venue structure), "offline" and
// "abort_online" become the communication manager's long operations, whose
// reports reach the page that asked as progress pushes and one reply.
class ntvcmd_synchro : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;

private:
    bool online(const QDomDocument &request, const QString &htmlType);
    bool online2(const QDomDocument &request, const QString &htmlType);
    bool offline(const QString &htmlType);
    bool abortOnline(const QString &htmlType);

    bool syncReport(const QString &name, const QVariantMap &data);
    bool setupReport(const QVariantMap &data);
    bool abortReport(const QVariantMap &data);

    // A long operation asked for `htmlType`; its entry waits only once the
    // hub took the request, as its reports are posted, never sent inside it.
    bool request(const QString &name, QVariantMap &map, const QString &htmlType);
    bool set(const QString &name, QVariantMap map);

    QString onlineReply(const QString &direction, const QString &connection, const QString &message,
        bool success) const;
    QString online2Reply(bool success) const;
    QString abortReply(const QString &message) const;
};
