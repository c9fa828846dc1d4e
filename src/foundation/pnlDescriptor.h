#pragma once

#include <QDomDocument>
#include <QString>

// Element kinds of the panel descriptor: the panel itself and one control.
namespace pnlDescKind {
enum : int {
    Pnl = 0,
    Item = 1,
};
}

// The tag of a kind; "" for any other index.
QString pnlDescTagName(int index);
// Level 0 names the panel's attributes, any other level a control's; "" for
// any other index.
QString pnlDescAttrName(int level, int index);

// The editor's description of one wall-panel model (".pnl"): its version and
// model name, and one "item" per control with its number ("no", decimal from
// "0") and "type". Read-only once loaded.
class pnlDescriptor : public QDomDocument
{
public:
    pnlDescriptor() = default;
    virtual ~pnlDescriptor();

    // Plain or scrambled, as the device descriptors.
    bool load(const QString &path);

    // Elements of the tag anywhere in the document.
    int countElements(const QString &tag) const;

    // Kind Pnl: the attribute of the first panel element ("" when it lacks
    // one). Kind Item: the attribute of the first control whose "no" is the
    // key, compared as text. False, `value` untouched, when there is no such
    // element or for any other kind.
    bool getAttribute(
        int kind, const QString &name, QString &value, const QString &key = QString()) const;
};
