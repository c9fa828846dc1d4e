#pragma once

#include "controlCommands.h"
#include "xmlHelpers.h"

#include <QByteArray>

// One message of the host link: the attributes of one "ControlCommand", in key
// order.
using hostMessage = attributeMap;

// The bytes in which a document leaves for the editor: UTF-8 without a
// declaration, the root tag, one " <ControlCommand .../>" line per command and
// the root end tag, every line ended by a line feed; a document without
// commands is the single line "<ControlCommands/>". Written here rather than by
// the DOM so that the layout and the attribute order never change. Every
// document is well-formed whatever the message holds: a character that XML
// 1.0 does not allow becomes U+FFFD, and an attribute whose name is no XML
// name is left out.
QByteArray hostDocumentBytes(const controlCommands &document);
// The same bytes for a document of the one message, written from the message
// itself: a reply needs no document tree.
QByteArray hostMessageBytes(const hostMessage &message);

// A document of "meter" commands written straight into its bytes, as
// hostDocumentBytes writes the same commands (attributes "command", "enable",
// "id", "peak", "value"), without a tree or a map per command: the state
// channel carries one per meter batch.
class meterDocument
{
public:
    // Each command's "id" is the device UID, "/" and the item id.
    explicit meterDocument(const QString &devUID);
    void append(const QString &itemId, const QString &value, const QString &peak);
    QByteArray bytes() const;

private:
    QByteArray m_idPrefix;
    QByteArray m_commands;
};
