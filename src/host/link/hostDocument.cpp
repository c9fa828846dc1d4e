#include "hostDocument.h"

namespace {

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
        return nullptr;
    }
}

// The value as UTF-8 with the references put in.
void appendEscaped(QByteArray &out, const QString &value)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char *escaped = reference(value.at(i));
        if (!escaped)
            continue;
        out += QStringView(value).mid(from, i - from).toUtf8();
        out += escaped;
        from = i + 1;
    }
    out += QStringView(value).mid(from).toUtf8();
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

void appendCommand(QByteArray &out, const hostMessage &message)
{
    out += commandStart;
    for (auto it = message.cbegin(); it != message.cend(); ++it)
        appendAttribute(out, it.key(), it.value());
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
