#pragma once

#include "ntvcmd.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The base of the handlers of a panel-library family: pages name a library by
// its slot (0..31), the model by the slot's fixed identifier. A slot number
// from a page is read strictly, and a page that waits for the model's report
// of a library waits under the report's name and the slot, so a report about
// another slot (a replaced library, a paste, a library made on the way) never
// answers it.
class libraryHandler : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    // The name of the list entry that waits for `report` about `slot`
    // ("ntf_AddPnl/5").
    static QString pendingName(const QString &report, int slot);

protected:
    // The family's identifier of a slot ("" outside 0..31) and the slot of
    // an identifier (-1 for none).
    virtual QString libGuid(int slot) const = 0;
    virtual int libIndex(const QString &guid) const = 0;

    // A page's slot text: decimal digits only, 0..31. False, outputs
    // untouched, for anything else.
    bool readSlot(const QString &text, int &slot, QString &guid) const;

    // Sends and, once the model took the request, lets the page wait for
    // `report` about the slot.
    bool sendAndWaitForSlot(const QString &report, int slot, const QString &htmlType,
        const std::function<bool()> &send);
    // Takes the oldest page that waits for `report` about the record's
    // "libID"; false, `slot` and `htmlType` untouched, when none does.
    bool takeSlotPending(
        const QString &report, const QVariantMap &record, int &slot, QString &htmlType);

    // The "name" of the first record whose "libID" is the slot's identifier,
    // compared exactly; "" when none is.
    QString libNameOfSlot(const QList<QVariantMap> &libraries, int slot) const;
    // The labels of every slot in slot order, each quoted and escaped for a
    // reply, joined by ",".
    QString slotLabels(const QList<QVariantMap> &libraries) const;
};
