#include "controlCommands.h"

#include <QDomNodeList>
#include <QXmlStreamReader>

namespace {

const QString rootName = QStringLiteral("ControlCommands");
const QString commandName = QStringLiteral("ControlCommand");

// Looks only at the prolog: the scan ends at the first element, before the
// DOM parser would expand anything a declaration defines.
bool carriesDoctype(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return true;
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::Invalid:
            return false;
        default:
            break;
        }
    }
    return false;
}

QDomDocument receivedDocument(const QByteArray &bytes)
{
    if (carriesDoctype(bytes))
        return QDomDocument();
    return domFromBytes(bytes);
}

} // namespace

controlCommands::controlCommands()
{
    appendRootElement(*this, rootName);
}

controlCommands::controlCommands(const QByteArray &bytes)
    : QDomDocument(receivedDocument(bytes))
{ }

bool controlCommands::append(const attributeMap &attributes)
{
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
