/*
 * Writes and reads the host link's message documents, each message being a map from attribute
 * names to values. writeControlCommands builds the bytes by hand so that their layout is exact,
 * passing each value through escaped(). readControlCommands walks the document with
 * QXmlStreamReader, collects every matching element's attributes, and commits them only after the
 * whole document has been read without error.
 */
#include "codec/controlCommands.h"

#include <QXmlStreamReader>

namespace editorsim {

namespace {

const QLatin1String kRoot("ControlCommands");
const QLatin1String kElement("ControlCommand");

// Escaped as a whole text, so that a character beyond U+FFFF (two UTF-16
// units) is encoded as one.
QByteArray escaped(const QString &value)
{
    QString out;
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
        // Line feed, carriage return and tab go out as character references, because an XML reader
        // turns literal ones inside an attribute value into spaces.
        case '\n':
            out += QLatin1String("&#10;");
            break;
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\t':
            out += QLatin1String("&#9;");
            break;
        default:
            out += c;
        }
    }
    return out.toUtf8();
}

} // namespace

QByteArray writeControlCommands(const QList<HostMessage> &messages)
{
    if (messages.isEmpty())
        return "<" + QByteArray(kRoot.data()) + "/>\n";
    QByteArray out = "<" + QByteArray(kRoot.data()) + ">\n";
    for (const HostMessage &message : messages) {
        out += " <" + QByteArray(kElement.data());
        // Keys are written as they stand, unescaped, in the map's iteration order.
        for (auto it = message.cbegin(); it != message.cend(); ++it)
            out += ' ' + it.key().toUtf8() + "=\"" + escaped(it.value()) + '"';
        out += "/>\n";
    }
    out += "</" + QByteArray(kRoot.data()) + ">\n";
    return out;
}

bool readControlCommands(const QByteArray &bytes, QList<HostMessage> &messages)
{
    QXmlStreamReader reader(bytes);
    QList<HostMessage> found;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A document type declaration fails the whole read, whatever follows it.
        if (token == QXmlStreamReader::DTD)
            return false;
        if (token != QXmlStreamReader::StartElement || reader.name() != kElement)
            continue;
        HostMessage message;
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            message.insert(attribute.qualifiedName().toString(), attribute.value().toString());
        found.append(message);
    }
    if (reader.hasError())
        return false;
    messages = found;
    return true;
}

} // namespace editorsim
