#include "projectFile.h"

#include "device.h"
#include "fileHelpers.h"
#include "xmlHelpers.h"

namespace {

const QString rootTag = QStringLiteral("marshaller");
const QString editAttribute = QStringLiteral("edit");

} // namespace

projectFile::projectFile(const QString &deviceFolder)
    : m_path(deviceFolder + QStringLiteral("/marshaller.xml"))
{ }

bool projectFile::save(device &model, bool editFlag) const
{
    QDomDocument document;
    QDomElement root = appendRootElement(document, rootTag);
    root.setAttribute(editAttribute, editFlag ? QStringLiteral("true") : QStringLiteral("false"));
    if (!model.saveProject(QStringLiteral("cmd_SaveProject"), root))
        return false;
    return writeFile(m_path, stableXmlBytes(document));
}

bool projectFile::read(QByteArray &bytes) const
{
    return readFile(bytes, m_path);
}

QDomElement projectFile::frameRoot(const QDomDocument &document)
{
    const QDomElement root = document.documentElement();
    return root.tagName() == rootTag ? root : QDomElement();
}

bool projectFile::editFlagOf(const QDomElement &root)
{
    if (!root.hasAttribute(editAttribute))
        return false;
    const QString text = root.attribute(editAttribute);
    return !(text.isEmpty() || text == QLatin1String("false") || text == QLatin1String("0"));
}
