#include "controlCommands.h"

#include <QDomNodeList>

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
