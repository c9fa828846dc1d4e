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
// with their switch and level items. A write is checked whole before the
// model is asked to change anything, so a refused request leaves the model
// as it was. The dispatch lives in ntvcmd_scp.cpp, a library's contents in
// ntvcmd_scpContents.cpp.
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
    // One page of the request as the model records it: the page and its items.
    struct pageWrite
    {
        QVariantMap page;
        QList<QVariantMap> items;
    };
    // Every "p" of the request, checked whole; false at the first thing that
    // is refused: a fifth page, a template outside the table, a child out of
    // the template's places, an item that does not resolve.
    bool pagesFromRequest(
        const QDomNodeList &elements, const QVariantMap &keys, QList<pageWrite> &pages);
    bool pageFromElement(
        const QDomElement &element, const QVariantMap &keys, quint32 number, pageWrite &page);
    bool itemsFromElement(const QDomElement &element, const QVariantMap &pageKeys, int switches,
        int levels, pageWrite &page);
    bool switchItemFromElement(const QDomElement &element, QVariantMap &item);
    bool levelItemFromElement(const QDomElement &element, QVariantMap &item);
    // The code of the type's row and, for a parameter, its key; false when
    // the channel names none.
    static bool typeToItem(
        const assignTypes::row &type, const QDomElement &element, QVariantMap &item);
    static bool limitsToItem(
        const QDomElement &element, const QVariantMap &uiPrm, QVariantMap &item);
};
