/*
 * Names the tags and attributes of the panel descriptor and reads attributes from it. Loading goes
 * to loadDescriptorDocument. getAttribute finds the element through the name helpers: the first
 * "Pnl" element, or the first "item" whose "no" equals the key.
 */
#include "pnlDescriptor.h"

#include "descriptorDocument.h"

#include <QDomElement>

QString pnlDescTagName(int index)
{
    switch (index) {
    case pnlDescKind::Pnl:
        return QStringLiteral("Pnl");
    case pnlDescKind::Item:
        return QStringLiteral("item");
    default:
        return QString();
    }
}

QString pnlDescAttrName(int level, int index)
{
    // Level 0 picks the panel names and every other level the control names, so (0, 1) gives
    // "model" and (1, 0) gives "no".
    static const char *const panel[] = {"version", "model"};
    static const char *const control[] = {"no", "type"};
    if (index < 0 || index > 1)
        return QString();
    return QLatin1String(level == pnlDescKind::Pnl ? panel[index] : control[index]);
}

pnlDescriptor::~pnlDescriptor() = default;

bool pnlDescriptor::load(const QString &path)
{
    return loadDescriptorDocument(*this, path);
}

int pnlDescriptor::countElements(const QString &tag) const
{
    return elementsByTagName(tag).count();
}

bool pnlDescriptor::getAttribute(
    int kind, const QString &name, QString &value, const QString &key) const
{
    QDomElement element;
    if (kind == pnlDescKind::Pnl) {
        const QDomNodeList panels = elementsByTagName(pnlDescTagName(pnlDescKind::Pnl));
        // A document without any "Pnl" element leaves the element null and gives false.
        if (!panels.isEmpty())
            element = panels.item(0).toElement();
    } else if (kind == pnlDescKind::Item) {
        // Passes the "item" tag, the "no" attribute name and the key, so the key must be written
        // exactly as in the file, such as "3", not "03".
        element = firstElementWith(
            *this, pnlDescTagName(pnlDescKind::Item), pnlDescAttrName(pnlDescKind::Item, 0), key);
    }
    if (element.isNull())
        return false;
    // An absent attribute still gives true, with an empty value.
    value = element.attribute(name);
    return true;
}
