#pragma once

#include "descItem.h"
#include "xmlHelpers.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>

// What the editor's descriptor documents (".dev", ".dui") share: how a file is
// read, and how elements become descItem records.

// Plain or scrambled: bytes that unscramble are parsed unscrambled, other bytes
// as read. An unreadable file leaves the document as it was; an unparsable one
// leaves it empty.
bool loadDescriptorDocument(QDomDocument &document, const QString &path);

// Empties `attributes`, then stores every name with the element's value ("" where
// it lacks one). False, map empty, when there are no names.
bool collectNamedAttributes(
    const QStringList &names, const QDomElement &element, attributeMap &attributes);

// No attributes and no children.
void emptyRecord(descItem &item);

// The first element of the tag in document order whose attribute equals the key.
QDomElement firstElementWith(
    const QDomDocument &document, const QString &tag, const QString &attribute, const QString &key);

// A record of the element's named attributes, filed in `parent` under the value of
// its key attribute; a refused record (empty key) is dropped, a later one with the
// same key replaces the earlier.
void fileElementRecord(descItem &parent, const QStringList &names, const QDomElement &element,
    const QString &keyAttribute);

// fileElementRecord for every direct child element of `element` with the tag.
void fileChildRecords(descItem &parent, const QDomElement &element, const QString &childTag,
    const QStringList &names, const QString &keyAttribute);

// fileChildRecords for every element of the group tag in the document; false when
// the document has no group element.
bool fileGroupedRecords(descItem &parent, const QDomDocument &document, const QString &groupTag,
    const QString &childTag, const QStringList &names, const QString &keyAttribute);
