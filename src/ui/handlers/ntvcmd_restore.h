#pragma once

#include "deviceReadHandler.h"

// The restore information ("get_restore_info": the name and digest the device
// keeps of its last venue) and the venue structure ("get_venue_structure":
// the device's copy of the venue document, as Base64) for the pages. Reports
// nobody waits for go to the page key "restore".
class ntvcmd_restore : public deviceReadHandler
{
    Q_OBJECT
public:
    using deviceReadHandler::deviceReadHandler;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;
    bool notify(const QString &name, const QVariantMap &data) override;

private:
    bool getRestoreInfo(const QDomDocument &request, const QString &htmlType);
    bool getVenueStructure(const QDomDocument &request, const QString &htmlType);
    bool restoreInfoReport(const QVariantMap &data);
    bool venueConfigReport(const QVariantMap &data);

    // The waiting page, or "restore" when nobody waits.
    QString replyPage(const QString &name);

    static QString restoreInfoReply(const QString &guid, bool success, const QString &label,
        const QString &md5, const QString &message);
    static QString venueStructureReply(const QString &guid, const QString &structure, bool success);
};
