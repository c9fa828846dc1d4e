#pragma once

#include "ntvcmd.h"
#include "stringHelpers.h"

#include <QDomElement>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>

// The base of the handlers of a panel-library family: pages name a library by
// its slot (0..31), the model by the slot's fixed identifier. A slot number
// from a page is read strictly, and a page that waits for the model's report
// of a library waits under the report's name and the slot, so a report about
// another slot (a replaced library, a paste, a library made on the way) never
// answers it. The library list (list, add, delete, rename, duplicate, and the
// answers on the model's reports) works the same for every family; only the
// names of the model's requests and the reply texts differ.
class libraryHandler : public ntvcmd
{
    Q_OBJECT
public:
    using ntvcmd::ntvcmd;

    // The name of the list entry that waits for `report` about `slot`
    // ("ntf_AddPnl/5").
    static QString pendingName(const QString &report, int slot);

    bool notify(const QString &name, const QVariantMap &data) override;

    // --- Library list --------------------------------------------------------
    bool enumLibs(const QDomElement &args, const QString &htmlType);
    bool addLib(const QDomElement &args, const QString &htmlType);
    bool delLib(const QDomElement &args, const QString &htmlType);
    bool renameLib(const QDomElement &args, const QString &htmlType);
    bool dupLib(const QDomElement &args, const QString &htmlType);
    bool replyAdded(const QVariantMap &data);
    bool replyDeleted(const QVariantMap &data);

protected:
    // What tells one family from another. The reply templates number their
    // placeholders in the order the values are given, wherever the family's
    // text puts them: list (guid, labels, result), add and rename (guid, no,
    // label, result), delete (guid, no, result), duplicate (guid, src, dst,
    // label, result).
    struct family
    {
        QString library; // the model's library request ("cmd_PnlLib")
        QString copy;
        QString paste;
        QString recall; // the library into the working copy
        QString added; // the model's reports
        QString deleted;
        QString listReply;
        QString addReply;
        QString deleteReply;
        QString renameReply;
        QString duplicateReply;
    };
    virtual const family &names() const = 0;

    // The family's identifier of a slot ("" outside 0..31) and the slot of
    // an identifier (-1 for none).
    virtual QString libGuid(int slot) const = 0;
    virtual int libIndex(const QString &guid) const = 0;

    // Labels of libraries (and of what they hold) are cut to fit this many
    // bytes with the device's terminating zero.
    static constexpr int labelLimit = kLabelBytes;
    static QString attribute(const QDomElement &element, const char *name);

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

    // The address of the item's "addrIdName" in the page descriptor of the
    // element's "target" and "model" (the sending channel filled in from
    // "prm" when `sendKind` is 0 or 1), written into the item; `uiPrm` gets
    // the parameter's description. False, when the parameter cannot be had.
    bool itemAddress(
        const QDomElement &element, int sendKind, QVariantMap &item, QVariantMap &uiPrm);
    // The switch type name and channels of the stored item's parameter.
    bool switchPrmToUi(const QVariantMap &stored, QString &type, QString &prm, QString &prm2);
    // Recalls the slot's library into the working copy, making one named ""
    // when `create` and the slot is free; false when there is none after.
    // The model's report of a library made here waits for no page.
    bool ensureLib(const QVariantMap &keys, bool create);
    // Writes the record when the model holds another value for one of its
    // keys; false when the model refuses the read or the write.
    bool writeIfDiffers(const QString &cmd, QVariantMap &record);

    // The "name" of the first record whose "libID" is the slot's identifier,
    // compared exactly; "" when none is.
    QString libNameOfSlot(const QList<QVariantMap> &libraries, int slot) const;
    // The labels of every slot in slot order, each quoted and escaped for a
    // reply, joined by ",".
    QString slotLabels(const QList<QVariantMap> &libraries) const;
};
