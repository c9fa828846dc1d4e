#pragma once

#include "descItem.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QString>

// Element kinds of the page descriptor, spelt out by uiDescAttrName.
namespace uiDescKind {
enum : int {
    Prm = 2,
    Filter = 4,
    Item = 5,
    Mode = 7,
    Pair = 8,
};
}

// The attribute name at `index` of a kind's list; "" for any other kind or index.
QString uiDescAttrName(int kind, int index);

// The editor's description of how a model's parameters appear on the editing
// pages (".dui"): each parameter's address, unit and range, the recall
// filter's groups, and the parameter pairs of each mode. Read-only once loaded.
class uiDescriptor : public QDomDocument
{
public:
    uiDescriptor() = default;
    virtual ~uiDescriptor();

    // Plain or scrambled, as the device descriptors.
    bool load(const QString &path);

    // Empties `attributes`, then stores every attribute name of the kind with
    // the element's value ("" where it lacks one). False, map empty, for a kind
    // without attribute names.
    bool collectAttributes(int kind, const QDomElement &element, attributeMap &attributes) const;

    // Each query empties `item` first and files one child per element under its
    // key attribute (a later element with the same key replaces the earlier).
    // The "Prm" children of every "Prms", by "id"; false without "Prms".
    bool getPrms(descItem &item) const;
    // Every "Filter" of the document, by "start_id"; false without a "Filters"
    // element or without a "Filter".
    bool getFilters(descItem &item) const;
    // The "Item" children of the first "Filter" whose "start_id" is the key, by
    // "address"; false when there is no such filter.
    bool getFilterItems(const QString &startId, descItem &item) const;
    // The "Pair" children of the first "Mode" of the type, by "address"; false
    // when there is no such mode.
    bool getModePairs(const QString &type, descItem &item) const;

private:
    bool childrenOfFirst(const QString &tag, const QString &attribute, const QString &key,
        const QString &childTag, int childKind, const QString &childKey, descItem &item) const;
};
