#pragma once

#include <QDomElement>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// How the branch writes its values into XML. Qt's own conversions give a time
// with milliseconds and floats in shortest round-trip form, so the forms the
// files use are spelt out: the time as "hh:mm:ss", floats in general form with
// six significant digits, booleans "true"/"false", other values as their text.
QString pnlAttributeText(const QVariant &value);

// Appends an element of the tag under `parent` with one attribute per entry.
QDomElement appendPnlElement(
    QDomElement &parent, const QString &tag, const QVariantMap &attributes);
