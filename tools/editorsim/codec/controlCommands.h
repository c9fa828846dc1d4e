#pragma once

#include "codec/keyValueText.h"

#include <QByteArray>
#include <QList>

// The documents of the host link: a "ControlCommands" root holding one empty
// "ControlCommand" element per message, the message's fields as attributes.
namespace editorsim {

using HostMessage = TextMap;

// The exact bytes the link uses: UTF-8, no declaration, one element a line,
// each line ended by a line feed; attributes in key order, values escaped
// (& < " as entities, LF CR TAB as character references). No messages give
// the root as one empty-element line.
QByteArray writeControlCommands(const QList<HostMessage> &messages);

// Every "ControlCommand" element anywhere in the document, in document order,
// whatever the root. False, with `messages` left alone, for bytes that are
// not well-formed or that carry a DOCTYPE.
bool readControlCommands(const QByteArray &bytes, QList<HostMessage> &messages);

} // namespace editorsim
