#pragma once

#include "ntvcmd.h"

// The base of the handlers that read something the device holds through one
// of the communication manager's long operations: the request names the
// device by its "guid", the page waits under the operation's name, and the
// operation's final report answers it.
class deviceReadHandler : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

protected:
    // How a report of the operation ended: an absent "result" is a success,
    // one that is no number a failure.
    enum class outcome { success, running, failure };
    static outcome outcomeOf(const QVariantMap &data);

    // The "guid" attribute of the request's first node (its root element);
    // empty when absent.
    static QString requestGuid(const QDomDocument &request);

    // Asks the hub for the operation `name` on the device `guid`. The page
    // waits only once the hub took the request (its reports are posted, never
    // sent from within), so a refusal leaves every other page's wait alone.
    bool startRead(const QString &name, const QString &guid, const QString &htmlType);
};
