#pragma once

#include "xmlHelpers.h"

#include <QByteArray>
#include <QDomDocument>

// The document of the host link: a "ControlCommands" root with one
// "ControlCommand" element per command, its fields as attributes. Both
// directions build and read it here; the host link writes the bytes itself.
class controlCommands : public QDomDocument
{
public:
    // An empty message: only the "ControlCommands" root.
    controlCommands();
    // A received message. Bytes that do not parse, and any document that
    // carries a DOCTYPE, give an empty document (count() is 0): a declaration
    // could define entities, and the link never needs one.
    explicit controlCommands(const QByteArray &bytes);

    // A new "ControlCommand" with one attribute per entry, as the last child of
    // the first "ControlCommands" element; false when there is none.
    bool append(const attributeMap &attributes);
    // "ControlCommand" elements anywhere in the document.
    int count() const;
    // Inserts the attributes of the index-th "ControlCommand" (document order)
    // into `attributes`; false and unchanged for an index out of range.
    bool at(int index, attributeMap &attributes) const;
};

// The attributes of every "ControlCommand" of a received message, in document
// order, as the document form gives them, read in one pass without building a
// tree: the host link reads every document it receives this way. Bytes that
// do not parse, a DOCTYPE, or nesting deeper than maxXmlDepth give none.
QList<attributeMap> receivedCommands(const QByteArray &bytes);
