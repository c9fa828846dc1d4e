#pragma once

#include <QMap>
#include <QString>

// The one-line map text "key=value,key=<value,with,commas>" of the start-up
// arguments, the hello and the host link's nested values. A value holding a
// "," or "=" travels wrapped in "<" and ">", so that a map text can itself be
// a value of another.
namespace editorsim {

using TextMap = QMap<QString, QString>;

QString writeKeyValueText(const TextMap &map);
// Items split at the commas outside "<...>", each at its first "="; a value
// wrapped whole in "<" and ">" is unwrapped once. An item without "=" is a
// key with an empty value.
TextMap readKeyValueText(const QString &text);

} // namespace editorsim
