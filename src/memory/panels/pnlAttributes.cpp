/*
 * Turns variant values into the attribute text the panel files use, and writes a map as the
 * attributes of a new element.
 */
#include "pnlAttributes.h"

#include <QDomDocument>
#include <QTime>

QString pnlAttributeText(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Float:
    case QMetaType::Double:
        // A float goes through double, so 0.1f would print as 0.100000001490116 at full precision;
        // six significant digits give "0.1".
        return QString::number(value.toDouble(), 'g', 6);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return value.toString();
    }
}

QDomElement appendPnlElement(QDomElement &parent, const QString &tag, const QVariantMap &attributes)
{
    QDomElement element = parent.ownerDocument().createElement(tag);
    // A QVariantMap iterates in key order, so the attributes are written sorted by name.
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        element.setAttribute(it.key(), pnlAttributeText(it.value()));
    parent.appendChild(element);
    return element;
}
