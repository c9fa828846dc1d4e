/*
 * Builds DOM trees, parses bytes or text into them, copies attributes and text between elements
 * and maps, and writes a node back as indented XML. Every parse first runs a token scan. The scan
 * refuses documents nested deeper than maxXmlDepth, and for received data any DOCTYPE, by
 * returning a null document; only otherwise does the DOM parser run. stableXmlBytes walks the tree
 * itself, so attributes come out sorted by name and the bytes depend only on the content.
 */
#include "xmlHelpers.h"

#include <QDomNamedNodeMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <utility>

namespace {

// parse hands the content on to the DOM parser; refuse ends with a null document and no DOM parse.
enum class scanResult { parse, refuse };

// Walks the tokens without building anything, so a document that would cost
// the DOM minutes is refused in the time of one pass. Text that is not
// well-formed is left to the DOM parser, which refuses it in the same way.
template <typename Content> scanResult scanned(const Content &content, bool refuseDoctype)
{
    QXmlStreamReader reader(content);
    // Matches the DOM parse below, which also runs without namespace processing.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // For received data, no document type declaration, and so no entity declaration, ever
            // reaches the DOM parser.
            if (refuseDoctype)
                return scanResult::refuse;
            break;
        case QXmlStreamReader::StartElement:
            // depth counts open elements: the start tag that would open level maxXmlDepth + 1
            // refuses the whole document.
            if (++depth > maxXmlDepth)
                return scanResult::refuse;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Invalid:
            return scanResult::parse;
        default:
            break;
        }
    }
    return scanResult::parse;
}

// A refusal and a parse error both give a null document, so callers can test isNull() alone.
template <typename Content> QDomDocument parsed(const Content &content, bool refuseDoctype)
{
    if (scanned(content, refuseDoctype) == scanResult::refuse)
        return QDomDocument();
    QDomDocument document;
    if (!document.setContent(content, false))
        return QDomDocument();
    return document;
}

} // namespace

QDomElement appendRootElement(QDomDocument &document, const QString &tagName)
{
    QDomElement element = document.createElement(tagName);
    document.appendChild(element);
    return element;
}

QDomElement appendChildElement(QDomDocument &document, QDomNode &parent, const QString &tagName)
{
    QDomElement element = document.createElement(tagName);
    parent.appendChild(element);
    return element;
}

bool appendElementToDocument(QDomDocument &document, const QDomElement &element)
{
    // A default-constructed document is a null node that ignores appends; the
    // create functions make it real, appending alone does not.
    if (document.isNull())
        document = QDomDocument(QString());
    document.appendChild(element);
    return true;
}

bool appendTextNode(QDomDocument &document, QDomNode &parent, const QByteArray &bytes)
{
    // Each byte becomes the character of the same value, the inverse of elementTextToAscii for
    // text of characters up to U+00FF.
    parent.appendChild(document.createTextNode(QString::fromLatin1(bytes)));
    return true;
}

QDomDocument domFromBytes(const QByteArray &bytes)
{
    return parsed(bytes, false);
}

QDomDocument domFromReceived(const QByteArray &bytes)
{
    return parsed(bytes, true);
}

QDomDocument domFromReceived(const QString &text)
{
    return parsed(text, true);
}

bool elementTextToAscii(const QDomElement &element, QByteArray &bytes)
{
    // Taken as code points, so a character outside the basic plane becomes a single '?': "é€"
    // gives 0xE9 followed by '?'.
    const QList<uint> codePoints = element.text().toUcs4();
    QByteArray out;
    out.reserve(codePoints.size());
    for (const uint c : codePoints)
        out.append(c <= 0xFF ? char(c) : '?');
    // `bytes` is replaced, not appended to.
    bytes = out;
    return true;
}

bool setElementAttributes(QDomElement &element, const attributeMap &attributes)
{
    // Attributes of the same name are overwritten; the element's other attributes stay.
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        element.setAttribute(it.key(), it.value());
    return true;
}

bool setElementAttributesFromVariants(QDomElement &element, const QVariantMap &attributes)
{
    // A variant that has no string form writes an empty value.
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        element.setAttribute(it.key(), it.value().toString());
    return true;
}

bool getElementAttributes(const QDomElement &element, attributeMap &attributes)
{
    const QDomNamedNodeMap all = element.attributes();
    for (int i = 0; i < all.count(); ++i) {
        const QDomAttr attribute = all.item(i).toAttr();
        // The map is not emptied first, so entries the element lacks stay in it.
        attributes.insert(attribute.name(), attribute.value());
    }
    return true;
}

bool getElementAttributesAsVariants(const QDomElement &element, QVariantMap &attributes)
{
    const QDomNamedNodeMap all = element.attributes();
    for (int i = 0; i < all.count(); ++i) {
        const QDomAttr attribute = all.item(i).toAttr();
        attributes.insert(attribute.name(), attribute.value());
    }
    return true;
}

namespace {

// Declared ahead because writeChildren and writeNode call each other for every level of the tree.
void writeNode(QXmlStreamWriter &writer, const QDomNode &node);

void writeChildren(QXmlStreamWriter &writer, const QDomNode &node)
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        writeNode(writer, child);
}

void writeElement(QXmlStreamWriter &writer, const QDomElement &element)
{
    writer.writeStartElement(element.tagName());
    const QDomNamedNodeMap all = element.attributes();
    QList<std::pair<QString, QString>> attributes;
    for (int i = 0; i < all.count(); ++i) {
        const QDomAttr attribute = all.item(i).toAttr();
        attributes.append({attribute.name(), attribute.value()});
    }
    // Sorted by name (then value), so the same attributes give the same bytes in whatever order
    // the element holds them.
    std::sort(attributes.begin(), attributes.end());
    for (const auto &[name, value] : std::as_const(attributes))
        writer.writeAttribute(name, value);
    writeChildren(writer, element);
    writer.writeEndElement();
}

void writeNode(QXmlStreamWriter &writer, const QDomNode &node)
{
    switch (node.nodeType()) {
    case QDomNode::ElementNode:
        writeElement(writer, node.toElement());
        break;
    case QDomNode::TextNode:
        // The writer escapes markup characters, so the text reads back unchanged.
        writer.writeCharacters(node.nodeValue());
        break;
    case QDomNode::CDATASectionNode:
        writer.writeCDATA(node.nodeValue());
        break;
    case QDomNode::CommentNode:
        writer.writeComment(node.nodeValue());
        break;
    case QDomNode::ProcessingInstructionNode: {
        // A parsed declaration may name another encoding; ours is always UTF-8
        // and written without one.
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        // Only the "xml" declaration is dropped; other processing instructions are kept.
        if (pi.target() != QLatin1String("xml"))
            writer.writeProcessingInstruction(pi.target(), pi.data());
        break;
    }
    case QDomNode::DocumentNode:
    case QDomNode::DocumentFragmentNode:
        // These nodes have no markup of their own; only their children are written.
        writeChildren(writer, node);
        break;
    default:
        // Document types, entities and notations are not part of the files we
        // write.
        break;
    }
}

} // namespace

QByteArray stableXmlBytes(const QDomNode &node)
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    // One space per nesting level.
    writer.setAutoFormattingIndent(1);
    writeNode(writer, node);
    // Closes any element still open and flushes the writer into `out`.
    writer.writeEndDocument();
    // Without a declaration the writer still begins the first element on a new
    // line.
    if (out.startsWith('\n'))
        out.remove(0, 1);
    return out;
}
