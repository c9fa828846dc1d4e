/*
 * Builds the application-info XML for one device out of the configuration. An Application root
 * holds analogChs, with one analogCh per analogCh element found under the device. Under each
 * channel goes one ioCh per child element whose deviceID names an io element in the configuration;
 * the ioCh takes ch from the child and unitID and type from the io. A configuration without a root
 * fails. A device that is not found still gives a document with an empty analogChs, and the call
 * answers true.
 */
#include "files/cvtFile_appInfo.h"

#include "files/cvtFile_restore.h"
#include "xmlHelpers.h"

#include <QDomNodeList>
#include <QHash>

namespace {

const QString deviceIdAttribute = QStringLiteral("deviceID");
const QString chAttribute = QStringLiteral("ch");
const QString analogChTag = QStringLiteral("analogCh");

QDomElement findDevice(const QDomElement &root, const QString &devUID)
{
    // Only the root's direct device children are searched, and the first with the ID wins.
    for (QDomElement device = root.firstChildElement(QStringLiteral("device")); !device.isNull();
         device = device.nextSiblingElement(QStringLiteral("device"))) {
        if (device.attribute(deviceIdAttribute) == devUID)
            return device;
    }
    return {};
}

// The first "io" of the whole document with a device ID; each ID is looked up
// once per document.
class ioFinder
{
public:
    explicit ioFinder(const QDomDocument &document)
        : m_ios(document.elementsByTagName(QStringLiteral("io")))
    { }

    QDomElement find(const QString &deviceID)
    {
        const auto known = m_found.constFind(deviceID);
        if (known != m_found.cend())
            return *known;
        QDomElement found;
        for (int i = 0; i < m_ios.size() && found.isNull(); ++i) {
            const QDomElement io = m_ios.at(i).toElement();
            if (io.attribute(deviceIdAttribute) == deviceID)
                found = io;
        }
        // A miss is stored too, as a null element, so an ID not in the document is never searched
        // for twice.
        m_found.insert(deviceID, found);
        return found;
    }

private:
    QDomNodeList m_ios;
    QHash<QString, QDomElement> m_found;
};

} // namespace

cvtFile_appInfo::~cvtFile_appInfo() = default;

bool cvtFile_appInfo::fromConfiguration(
    const QString &devUID, const QByteArray &configuration, QByteArray &appInfo)
{
    QDomDocument input;
    const QDomElement inRoot = configurationRoot(configuration, input);
    if (inRoot.isNull())
        return false;

    QDomDocument document;
    QDomElement root = appendRootElement(document, QStringLiteral("Application"));
    root.setAttribute(QStringLiteral("editor"), QStringLiteral("ZOR Editor"));
    QDomElement channels = appendChildElement(document, root, QStringLiteral("analogChs"));

    const QDomElement device = findDevice(inRoot, devUID);
    if (!device.isNull()) {
        ioFinder ios(input);
        // elementsByTagName finds analogCh at any depth below the device, in document order.
        const QDomNodeList analogChs = device.elementsByTagName(analogChTag);
        for (int i = 0; i < analogChs.size(); ++i) {
            const QDomElement analogCh = analogChs.at(i).toElement();
            QDomElement channel = appendChildElement(document, channels, analogChTag);
            channel.setAttribute(chAttribute, analogCh.attribute(chAttribute));
            for (QDomElement feed = analogCh.firstChildElement(); !feed.isNull();
                 feed = feed.nextSiblingElement()) {
                const QDomElement io = ios.find(feed.attribute(deviceIdAttribute));
                // A child whose device has no io adds no ioCh, but its channel is still written.
                if (io.isNull())
                    continue;
                QDomElement ioCh = appendChildElement(document, channel, QStringLiteral("ioCh"));
                ioCh.setAttribute(chAttribute, feed.attribute(chAttribute));
                ioCh.setAttribute(QStringLiteral("unitID"), io.attribute(QStringLiteral("unitID")));
                ioCh.setAttribute(QStringLiteral("type"), io.attribute(QStringLiteral("type")));
            }
        }
    }
    appInfo = stableXmlBytes(document);
    return true;
}
