#pragma once

#include "assignTypes.h"
#include "libraryHandler.h"

#include <QDomElement>
#include <QDomNodeList>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The smartphone-panel library commands: the 32 library slots (the base's
// list commands under this family's names) and the four pages of a library
// with their switch and level items. A save writes what it can of the pages
// it carries and stores the library; only a slot that is no slot or an echo
// too long for a page refuses it whole. The dispatch lives in ntvcmd_scp.cpp,
// a library's contents in ntvcmd_scpContents.cpp.
class ntvcmd_scp : public libraryHandler
{
    Q_OBJECT
public:
    using libraryHandler::libraryHandler;

    bool exec(const QString &cmd, const QDomDocument &request, const QString &htmlType) override;

    // --- A library's contents --------------------------------------------------
    bool getLib(const QDomElement &args, const QString &htmlType);
    bool setLib(const QDomElement &args, const QString &htmlType);

    // A library holds this many pages, a page this many items.
    static constexpr int pageCount = 4;
    static constexpr int itemCount = 8;

protected:
    const family &names() const override;
    QString libGuid(int slot) const override;
    int libIndex(const QString &guid) const override;

private:
    using command = bool (ntvcmd_scp::*)(const QDomElement &args, const QString &htmlType);

    // {"libID", "devUID"} of the request; false for a slot that is not
    // strictly a number in 0..31.
    bool libraryKeys(const QDomElement &args, QVariantMap &keys) const;

    // --- Reading ---------------------------------------------------------------
    // The pages' objects; false when any page could not be shown (those that
    // could are still in `out`).
    bool pagesToJson(const QVariantMap &keys, QStringList &out);
    bool itemsToJson(const QVariantMap &keys, quint32 page, int switches, int levels,
        QStringList &switchOut, QStringList &levelOut);
    static bool itemHeader(const QVariantMap &item, quint32 &code, QString &target, QString &label);
    bool switchItemToJson(const QVariantMap &item, QStringList &out);
    bool levelItemToJson(const QVariantMap &item, QStringList &out);
    bool levelPrmToUi(const QVariantMap &item, QStringList &texts);
    bool limitsToText(const QString &id, const QVariantMap &item, QString &upper, QString &lower);

    // --- Writing ---------------------------------------------------------------
    // The request's pages into the working copy, a library's four at most:
    // each page's template and label, then its items. What does not resolve,
    // or what the model refuses, stays as the working copy holds it.
    void pagesFromRequest(const QDomNodeList &elements, const QVariantMap &keys);
    // The children of a "p" as items 0, 1, ... (eight at most), whatever
    // their kind; a child other than "s" or "v" ends them.
    void itemsFromElement(const QDomElement &element, const QVariantMap &pageKeys);
    // The item's record for the model; false when it is not to be written
    // (its parameter cannot be had, or its limits do not read).
    bool switchItemFromElement(const QDomElement &element, QVariantMap &item);
    bool levelItemFromElement(const QDomElement &element, QVariantMap &item);
    // The code of the type's row and, for a parameter, its key.
    static void typeToItem(
        const assignTypes::row &type, const QDomElement &element, QVariantMap &item);
    static bool limitsToItem(
        const QDomElement &element, const QVariantMap &uiPrm, QVariantMap &item);
};
