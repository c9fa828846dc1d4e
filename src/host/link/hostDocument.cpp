#include "hostDocument.h"

namespace {

// What an attribute value between double quotes must not carry literally;
// line breaks and tabs as references, so that they survive the reader's
// attribute-value normalisation.
QString escapedValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\n':
            out += QLatin1String("&#xa;");
            break;
        case '\r':
            out += QLatin1String("&#xd;");
            break;
        case '\t':
            out += QLatin1String("&#x9;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

void appendCommandLine(QString &text, const hostMessage &message)
{
    text += QLatin1String(" <ControlCommand");
    for (auto it = message.cbegin(); it != message.cend(); ++it)
        text += QLatin1Char(' ') + it.key() + QLatin1String("=\"") + escapedValue(it.value())
            + QLatin1Char('"');
    text += QLatin1String("/>\n");
}

} // namespace

QByteArray hostDocumentBytes(const controlCommands &document)
{
    const int count = document.count();
    if (count == 0)
        return QByteArrayLiteral("<ControlCommands/>\n");
    QString text = QStringLiteral("<ControlCommands>\n");
    for (int index = 0; index < count; ++index) {
        hostMessage message;
        document.at(index, message);
        appendCommandLine(text, message);
    }
    text += QLatin1String("</ControlCommands>\n");
    return text.toUtf8();
}

QByteArray hostMessageBytes(const hostMessage &message)
{
    QString text = QStringLiteral("<ControlCommands>\n");
    appendCommandLine(text, message);
    text += QLatin1String("</ControlCommands>\n");
    return text.toUtf8();
}
