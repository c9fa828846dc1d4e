/*
 * Builds and reads the host-link message: controlCommands keeps it as a DOM tree that append
 * extends under the root and that at reads back in document order, while receivedCommands streams
 * received bytes into attribute maps without building a tree.
 */
#include "controlCommands.h"

#include <QDomNodeList>
#include <QXmlStreamReader>

namespace {

const QString rootName = QStringLiteral("ControlCommands");
const QString commandName = QStringLiteral("ControlCommand");

} // namespace

controlCommands::controlCommands()
{
    appendRootElement(*this, rootName);
}

controlCommands::controlCommands(const QByteArray &bytes)
    : QDomDocument(domFromReceived(bytes))
{ }

bool controlCommands::append(const attributeMap &attributes)
{
    // Only the first root is used; a document without one, such as one built from bytes that did
    // not parse, makes append fail.
    QDomElement root = elementsByTagName(rootName).item(0).toElement();
    if (root.isNull())
        return false;
    QDomElement command = appendChildElement(*this, root, commandName);
    return setElementAttributes(command, attributes);
}

int controlCommands::count() const
{
    return elementsByTagName(commandName).count();
}

bool controlCommands::at(int index, attributeMap &attributes) const
{
    const QDomNodeList commands = elementsByTagName(commandName);
    if (index < 0 || index >= commands.count())
        return false;
    return getElementAttributes(commands.item(index).toElement(), attributes);
}

QList<attributeMap> receivedCommands(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    // With namespace processing off, a prefixed name such as "h:ControlCommand" is not taken for a
    // command.
    reader.setNamespaceProcessing(false);
    QList<attributeMap> commands;
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return {};
        case QXmlStreamReader::StartElement:
            // Depth counts the elements currently open, so deep nesting is refused as soon as it
            // passes the limit, before the rest is read.
            if (++depth > maxXmlDepth)
                return {};
            // Commands are matched at any depth, nested ones included, in the order their start
            // tags appear.
            if (reader.qualifiedName() == commandName) {
                attributeMap attributes;
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    attributes.insert(
                        attribute.qualifiedName().toString(), attribute.value().toString());
                commands.append(attributes);
            }
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    // Commands before a fault are not carried out: the whole message is refused.
    return reader.hasError() ? QList<attributeMap>() : commands;
}
