/*
 * Builds and reads component-library documents. The constructor starts a "CPTLibrary" root holding
 * one named "Component", appendParameter adds a "Parameter" per engine record, and write stamps
 * the mask on the root and writes the scrambled XML. read replaces the document with a decoded
 * file whose root and version check out; mask and readParameters then read it back, turning each
 * "Parameter" into a "cmd_Prm" request map. Value text is converted by type in both directions,
 * and two addresses have their value flipped on each way.
 */
#include "componentLibraryFile.h"

#include "fileHelpers.h"
#include "mapGetters.h"
#include "outputPath.h"
#include "scramble.h"
#include "xmlHelpers.h"

#include <QDir>

namespace {

const QString rootTag = QStringLiteral("CPTLibrary");
const QString componentTag = QStringLiteral("Component");
const QString parameterTag = QStringLiteral("Parameter");
const QString typeTag = QStringLiteral("ValueType");
const QString valueTag = QStringLiteral("Value");
const QString addressKey = QStringLiteral("Address");
const QString nameKey = QStringLiteral("name");
const QString maskKey = QStringLiteral("mask");
const QString versionKey = QStringLiteral("version");
const QString separator = QStringLiteral("/");

// Types outside firstType..lastType are refused on both write and read. Within the range, 4 to 6
// are unsigned, 10 is float, textType is text, 12 is double, and every other type is a signed int.
constexpr quint32 firstType = 1;
constexpr quint32 lastType = 12;
constexpr quint32 textType = 11;
// Every request that parameterRequest builds carries this value as its "flags".
constexpr quint32 engineWriteFlags = 16;

// The pieces of the address, in the order the "Address" text holds them.
const char *const addressKeys[] = {"elm", "xPos", "yPos", "prmNo", "index"};

bool isUnsignedType(quint32 type)
{
    return type >= 4 && type <= 6;
}

// These two switches are stored the other way round in the files, so a file
// keeps its meaning between the editor's generations: both directions flip.
bool isInverted(const QString &address)
{
    return address == QLatin1String("6/0/0/2/0") || address == QLatin1String("6/1/0/2/0");
}

// Any text that is no number counts as 0 and becomes "1". For example "0" and "abc" give "1", and
// "3.5" gives "0".
QString inverted(const QString &text)
{
    bool number = false;
    const double value = text.toDouble(&number);
    return !number || value == 0 ? QStringLiteral("1") : QStringLiteral("0");
}

// The text form the file stores. Type 10 keeps six decimals, so 0.5 gives "0.500000". Type 12
// keeps six significant digits, so 1234567.0 gives "1.23457e+06".
QString valueText(quint32 type, const QVariant &value)
{
    if (isUnsignedType(type))
        return QString::number(value.toUInt());
    switch (type) {
    case 10:
        return QString::asprintf("%f", double(value.toFloat()));
    case textType:
        return value.toString();
    case 12:
        return QString::number(value.toDouble(), 'g', 6);
    default:
        return QString::number(value.toInt());
    }
}

// The inverse of valueText. False when the text does not parse for its type; type 11 text always
// succeeds.
bool valueOfText(quint32 type, const QString &text, QVariant &value)
{
    bool ok = true;
    if (isUnsignedType(type))
        value = text.toUInt(&ok);
    else if (type == 10)
        value = text.toFloat(&ok);
    else if (type == textType)
        value = text;
    else if (type == 12)
        value = text.toDouble(&ok);
    else
        value = text.toInt(&ok);
    return ok;
}

// The text of the first child named `tag`, taken as ASCII bytes and read back as Latin-1.
QString childText(const QDomElement &parent, const QString &tag)
{
    QByteArray bytes;
    elementTextToAscii(parent.firstChildElement(tag), bytes);
    return QString::fromLatin1(bytes);
}

// The twin's "cmd_Prm" request for one "Parameter"; false when it is to be
// skipped.
bool parameterRequest(const QDomElement &parameter, QVariantMap &request)
{
    const QStringList parts = parameter.attribute(addressKey).split(separator);
    // Fewer than five "/" pieces skip the parameter; pieces past the fifth are ignored.
    if (parts.size() < 5)
        return false;
    const QString typeText = childText(parameter, typeTag);
    QString text = childText(parameter, valueTag);
    if (typeText.isEmpty() || text.isEmpty())
        return false;
    bool number = false;
    const quint32 type = typeText.toUInt(&number);
    // A type text that is no number, or one outside 1 to 12, skips the parameter.
    if (!number || type < firstType || type > lastType)
        return false;
    // The flip comes before conversion, so the value handed on has the engine's meaning, not the
    // file's.
    if (isInverted(parameter.attribute(addressKey)))
        text = inverted(text);
    QVariant value;
    if (!valueOfText(type, text, value))
        return false;
    // A piece that is no number reads as 0, as the editor's own reader does.
    for (int i = 0; i < 4; ++i)
        request.insert(QLatin1String(addressKeys[i]), int(parts.at(i).toUShort()));
    // The first four pieces pass through toUShort, so a piece above 65535 also reads 0. The index
    // uses the full unsigned range.
    request.insert(QStringLiteral("index"), parts.at(4).toUInt());
    request.insert(QStringLiteral("type"), type);
    request.insert(QStringLiteral("val"), value);
    request.insert(QStringLiteral("flags"), engineWriteFlags);
    return true;
}

// Relative paths are refused, so what is read never depends on the working directory.
bool isReadablePath(const QString &path)
{
    // The name would end at a NUL on its way to the system and name another file.
    return !path.contains(QChar(0)) && QDir::isAbsolutePath(path);
}

// "1.0" followed by anything: the only generation this reader knows.
bool isKnownVersion(const QString &version)
{
    // Only the first two pieces are compared: "1.0.0" and "1.0" pass, while "1", "1.01" and "2.0"
    // do not.
    const QStringList parts = version.split(QLatin1Char('.'));
    return parts.size() >= 2 && parts.at(0) == QLatin1String("1")
        && parts.at(1) == QLatin1String("0");
}

} // namespace

componentLibraryFile::componentLibraryFile(const QString &componentName)
{
    // The version written here is one that isKnownVersion accepts, so read() takes back what this
    // class writes.
    QDomElement root = appendRootElement(m_document, rootTag);
    root.setAttribute(QStringLiteral("editor"), QStringLiteral("ZOR Editor"));
    root.setAttribute(versionKey, QStringLiteral("1.0.0"));
    m_component = appendChildElement(m_document, root, componentTag);
    m_component.setAttribute(nameKey, componentName);
}

bool componentLibraryFile::appendParameter(const QVariantMap &record)
{
    quint32 type = 0;
    // The type is checked before anything is appended, so a refused record leaves the document
    // unchanged.
    if (!getMapUInt(type, record, "type") || type < firstType || type > lastType)
        return false;
    QStringList address;
    // The five pieces are joined by "/" in addressKeys order. For example elm 6, xPos 1, yPos 0,
    // prmNo 2 and index 0 give "6/1/0/2/0", one of the flipped addresses.
    for (const char *key : addressKeys)
        address.append(record.value(QLatin1String(key)).toString());
    const QString addressText = address.join(separator);
    QString text = valueText(type, record.value(QStringLiteral("val")));
    if (isInverted(addressText))
        text = inverted(text);

    QDomElement parameter = appendChildElement(m_document, m_component, parameterTag);
    parameter.setAttribute(addressKey, addressText);
    QDomElement typeElement = appendChildElement(m_document, parameter, typeTag);
    appendTextNode(m_document, typeElement, QByteArray::number(type));
    QDomElement valueElement = appendChildElement(m_document, parameter, valueTag);
    appendTextNode(m_document, valueElement, text.toLatin1());
    return true;
}

bool componentLibraryFile::write(const QString &path, const QString &mask)
{
    // The mask is set on the root at each call, so one document written twice with two masks gives
    // files that differ only in "mask".
    m_document.documentElement().setAttribute(maskKey, mask);
    return writeOutputFile(path, CScramble::encode(stableXmlBytes(m_document)));
}

bool componentLibraryFile::read(const QString &path)
{
    // The document is cleared first, so any failure below leaves it empty. A parsed document is
    // kept only once its root and version pass.
    m_document = QDomDocument();
    m_component = QDomElement();
    QByteArray scrambled;
    QByteArray plain;
    if (!isReadablePath(path) || !readFile(scrambled, path, maxFileSize)
        || !CScramble::decode(scrambled, plain))
        return false;
    QDomDocument document = domFromReceived(plain);
    const QDomElement root = document.documentElement();
    if (root.tagName() != rootTag || !isKnownVersion(root.attribute(versionKey)))
        return false;
    m_document = document;
    return true;
}

QStringList componentLibraryFile::mask() const
{
    // An absent "mask" gives a single empty entry.
    return m_document.documentElement().attribute(maskKey).split(separator);
}

bool componentLibraryFile::readParameters(
    const QString &componentName, const std::function<void(QVariantMap &)> &write) const
{
    for (QDomElement component = m_document.documentElement().firstChildElement(componentTag);
         !component.isNull(); component = component.nextSiblingElement(componentTag)) {
        // Parameters of earlier components that matched have already reached `write` when a later
        // component fails this check.
        if (component.attribute(nameKey) != componentName)
            return false;
        for (QDomElement parameter = component.firstChildElement(parameterTag); !parameter.isNull();
             parameter = parameter.nextSiblingElement(parameterTag)) {
            QVariantMap request;
            if (parameterRequest(parameter, request))
                write(request);
        }
    }
    // A document without any "Component" returns true without calling `write`.
    return true;
}
