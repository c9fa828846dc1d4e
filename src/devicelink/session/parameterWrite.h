#pragma once

#include <QVariantMap>

// Parameter writes that wait in a queue: a later write of the same parameter,
// written the same way (acknowledged or not), may give its value to the one
// waiting, since the device ends at the value written last either way.
namespace parameterWrite {

// The request map of a write that no long operation awaits (the editor's or
// a page's).
bool isPlain(const QVariantMap &map);
// The same parameter, written the same way.
bool sameTarget(const QVariantMap &first, const QVariantMap &second);

} // namespace parameterWrite
