#include "hostDocument.h"

#include "logging.h"

namespace {

// U+FFFD in UTF-8: what a value carries in place of a character that XML 1.0
// does not allow, so that no value can make a document that readers refuse.
const char replacement[] = "\xEF\xBF\xBD";

// A character XML 1.0 allows nowhere in a document, even as a reference: the
// control characters but tab, line feed and carriage return, U+FFFE, U+FFFF
// and a surrogate standing alone.
bool disallowed(QChar c)
{
    const char16_t code = c.unicode();
    return (code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE
        || code == 0xFFFF || c.isSurrogate();
}

// What an attribute value between double quotes must not carry literally;
// line breaks and tabs as references, so that they survive the reader's
// attribute-value normalisation.
const char *reference(QChar c)
{
    switch (c.unicode()) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '"':
        return "&quot;";
    case '\n':
        return "&#xa;";
    case '\r':
        return "&#xd;";
    case '\t':
        return "&#x9;";
    default:
        return disallowed(c) ? replacement : nullptr;
    }
}

bool isSurrogatePair(const QString &text, qsizetype at)
{
    return text.at(at).isHighSurrogate() && at + 1 < text.size()
        && text.at(at + 1).isLowSurrogate();
}

// The value as UTF-8 with the references and replacements put in.
void appendEscaped(QByteArray &out, const QString &value)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (isSurrogatePair(value, i)) {
            ++i;
            continue;
        }
        const char *escaped = reference(value.at(i));
        if (!escaped)
            continue;
        out += QStringView(value).mid(from, i - from).toUtf8();
        out += escaped;
        from = i + 1;
    }
    out += QStringView(value).mid(from).toUtf8();
}

bool isNameStart(char32_t c)
{
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
        || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF)
        || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The Name of XML 1.0, the only form an attribute name may take.
bool isXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const bool first = i == 0;
        char32_t c = name.at(i).unicode();
        if (isSurrogatePair(name, i)) {
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        } else if (name.at(i).isSurrogate()) {
            return false;
        }
        if (!(first ? isNameStart(c) : isNameChar(c)))
            return false;
    }
    return true;
}

void appendAttribute(QByteArray &out, const QString &key, const QString &value)
{
    out += ' ';
    out += key.toUtf8();
    out += "=\"";
    appendEscaped(out, value);
    out += '"';
}

const QByteArray emptyDocument = QByteArrayLiteral("<ControlCommands/>\n");
const QByteArray documentStart = QByteArrayLiteral("<ControlCommands>\n");
const QByteArray documentEnd = QByteArrayLiteral("</ControlCommands>\n");
const QByteArray commandStart = QByteArrayLiteral(" <ControlCommand");
const QByteArray commandEnd = QByteArrayLiteral("/>\n");

// A name that is no XML name would leave a document no reader takes, the
// whole message lost with it: that one attribute is left out instead.
void appendCommand(QByteArray &out, const hostMessage &message)
{
    out += commandStart;
    for (auto it = message.cbegin(); it != message.cend(); ++it) {
        if (isXmlName(it.key())) {
            appendAttribute(out, it.key(), it.value());
            continue;
        }
        qCDebug(lcHost).noquote() << "hostDocument::appendCommand() attribute name refused :"
                                  << it.key();
    }
    out += commandEnd;
}

} // namespace

QByteArray hostDocumentBytes(const controlCommands &document)
{
    const int count = document.count();
    if (count == 0)
        return emptyDocument;
    QByteArray bytes = documentStart;
    for (int index = 0; index < count; ++index) {
        hostMessage message;
        document.at(index, message);
        appendCommand(bytes, message);
    }
    return bytes + documentEnd;
}

meterDocument::meterDocument(const QString &devUID)
{
    appendEscaped(m_idPrefix, devUID + QLatin1Char('/'));
}

void meterDocument::append(const QString &itemId, const QString &value, const QString &peak)
{
    m_commands += commandStart;
    m_commands += R"( command="meter" enable="1" id=")";
    m_commands += m_idPrefix;
    appendEscaped(m_commands, itemId);
    m_commands += '"';
    appendAttribute(m_commands, QStringLiteral("peak"), peak);
    appendAttribute(m_commands, QStringLiteral("value"), value);
    m_commands += commandEnd;
}

QByteArray meterDocument::bytes() const
{
    return m_commands.isEmpty() ? emptyDocument : documentStart + m_commands + documentEnd;
}

QByteArray hostMessageBytes(const hostMessage &message)
{
    QByteArray bytes = documentStart;
    appendCommand(bytes, message);
    return bytes + documentEnd;
}
