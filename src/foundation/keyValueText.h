#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

// The one-line map text "key=value,key=<value,with,commas>" used by the
// start-up arguments and the host link. Reading never fails: malformed text
// gives fewer or other entries, which peers rely on exactly as written.

QString stringMapToKeyValueText(const QMap<QString, QString> &map);
QString variantMapToKeyValueText(const QVariantMap &map);
QMap<QString, QString> keyValueTextToStringMap(const QString &text);
QVariantMap keyValueTextToVariantMap(const QString &text);
