#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QMap>
#include <QString>
#include <QVariantMap>

// The DOM conventions every reader and writer of the system shares: one
// attribute per map entry, element text as 8-bit (Latin-1) characters, and a
// document that does not parse is an empty document. Qt 6 converts between text
// and bytes as UTF-8, so the Latin-1 rule is applied explicitly here.

using attributeMap = QMap<QString, QString>;

// Appends a new element to the document node itself; on an empty document it
// becomes the root element.
QDomElement appendRootElement(QDomDocument &document, const QString &tagName);
QDomElement appendChildElement(QDomDocument &document, QDomNode &parent, const QString &tagName);

// Moves `element` itself (not a copy) under the document node; an element of
// another document leaves its old place.
bool appendElementToDocument(QDomDocument &document, const QDomElement &element);

// The text node holds each byte as the Latin-1 character of the same value.
bool appendTextNode(QDomDocument &document, QDomNode &parent, const QByteArray &bytes);

// Far deeper than any document the system reads; the DOM's cost grows with the
// square of the nesting, so every parse below refuses a deeper document before
// building it.
constexpr int maxXmlDepth = 256;

// Parsed without namespace processing; bytes that are not well-formed XML, or
// nested deeper than maxXmlDepth, give an empty document (null document
// element). Never reports anything.
QDomDocument domFromBytes(const QByteArray &bytes);

// A document from another party (the editor, a page): as domFromBytes, but one
// whose prolog carries a DOCTYPE is refused as an empty document before the DOM
// parser could expand anything its declarations define; nothing we read ever
// needs one.
QDomDocument domFromReceived(const QByteArray &bytes);
QDomDocument domFromReceived(const QString &text);

// The element's text content, one byte per character: a character above
// U+00FF becomes a single "?".
bool elementTextToAscii(const QDomElement &element, QByteArray &bytes);

// Set one attribute per entry in key order; attributes not named stay.
bool setElementAttributes(QDomElement &element, const attributeMap &attributes);
bool setElementAttributesFromVariants(QDomElement &element, const QVariantMap &attributes);

// Insert every attribute into the map; entries the element does not name stay.
bool getElementAttributes(const QDomElement &element, attributeMap &attributes);
bool getElementAttributesAsVariants(const QDomElement &element, QVariantMap &attributes);

// UTF-8 without an XML declaration, one space of indentation, attributes in
// name order: the same content always gives the same bytes, which files whose
// digests the device compares rely on (the DOM's own serialiser writes
// attributes in hash order, which changes from run to run).
QByteArray stableXmlBytes(const QDomNode &node);
