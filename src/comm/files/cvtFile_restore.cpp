/*
 * Parses the venue configuration the editor stored on the device and answers three requests from
 * it. configurationRoot is the shared entry: it parses the bytes, checks the root, and fills the
 * caller's document so the returned element stays valid. convert copies the venue attributes,
 * every device and every io below each device into a fresh document with fixed attribute lists,
 * then serializes it. passThrough copies the bytes without parsing them.
 */
#include "files/cvtFile_restore.h"

#include "xmlHelpers.h"

#include <QDomNodeList>
#include <QStringList>

namespace {

const QString configurationTag = QStringLiteral("Configuration");
const QString deviceTag = QStringLiteral("device");
const QString ioTag = QStringLiteral("io");

const QStringList venueAttributes
    = {QStringLiteral("qlixMode"), QStringLiteral("venueNo"), QStringLiteral("venueName")};
const QStringList deviceAttributes = {QStringLiteral("unitID"), QStringLiteral("type"),
    QStringLiteral("qlixNo"), QStringLiteral("isDante")};
const QStringList ioAttributes = deviceAttributes + QStringList {QStringLiteral("addr")};

// Absent attributes are written empty, so the reader of the reduced document
// always finds every attribute.
void copyAttributes(const QDomElement &from, QDomElement &to, const QStringList &names)
{
    for (const QString &name : names)
        to.setAttribute(name, from.attribute(name));
}

} // namespace

QDomElement configurationRoot(const QByteArray &bytes, QDomDocument &document)
{
    // Empty input returns before parsing, so the caller's document is left as it was.
    if (bytes.isEmpty())
        return {};
    document = domFromBytes(bytes);
    const QDomElement root = document.documentElement();
    return root.tagName() == configurationTag ? root : QDomElement();
}

cvtFile_restore::cvtFile_restore()
    : cvtFile(QVariantMap())
{ }

cvtFile_restore::~cvtFile_restore() = default;

bool cvtFile_restore::venueInfo(QVariantMap &info, const QByteArray &restoreFile)
{
    QDomDocument document;
    const QDomElement root = configurationRoot(restoreFile, document);
    if (root.isNull())
        return false;
    // The attribute text is used as it stands, empty when absent; no number is parsed.
    info.insert(QStringLiteral("no"), root.attribute(QStringLiteral("venueNo")));
    info.insert(QStringLiteral("name"), root.attribute(QStringLiteral("venueName")));
    return true;
}

bool cvtFile_restore::convert(const QByteArray &in, QByteArray &out)
{
    QDomDocument input;
    const QDomElement inRoot = configurationRoot(in, input);
    if (inRoot.isNull())
        return false;

    QDomDocument reduced;
    QDomElement root = appendRootElement(reduced, configurationTag);
    copyAttributes(inRoot, root, venueAttributes);
    // elementsByTagName reaches devices at any depth below the root, in document order, not just
    // its direct children.
    const QDomNodeList devices = inRoot.elementsByTagName(deviceTag);
    for (int i = 0; i < devices.size(); ++i) {
        const QDomElement device = devices.at(i).toElement();
        QDomElement reducedDevice = appendChildElement(reduced, root, deviceTag);
        copyAttributes(device, reducedDevice, deviceAttributes);
        const QDomNodeList ios = device.elementsByTagName(ioTag);
        // A device without units gets no empty "ios" wrapper.
        if (ios.isEmpty())
            continue;
        QDomElement reducedIos = appendChildElement(reduced, reducedDevice, QStringLiteral("ios"));
        for (int j = 0; j < ios.size(); ++j) {
            QDomElement reducedIo = appendChildElement(reduced, reducedIos, ioTag);
            copyAttributes(ios.at(j).toElement(), reducedIo, ioAttributes);
        }
    }
    out = stableXmlBytes(reduced);
    return true;
}

bool cvtFile_restore::passThrough(const QByteArray &in, QByteArray &out)
{
    // Only emptiness is checked; the content is not parsed.
    if (in.isEmpty())
        return false;
    out = in;
    return true;
}
