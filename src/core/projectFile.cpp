/*
 * Writes and reads the project frame file in one device folder. Save and read both first check the
 * folder with isPlainTree, and refuse before touching anything if it fails. Save then builds a DOM
 * with the frame root and its edit attribute, lets the model append its elements, and writes
 * stable bytes over the file. Read loads the whole file with a size cap and links refused.
 * frameRoot and editFlagOf interpret the parsed document that read's bytes yield.
 */
#include "projectFile.h"

#include "device.h"
#include "fileHelpers.h"
#include "logging.h"
#include "xmlHelpers.h"

namespace {

const QString rootTag = QStringLiteral("marshaller");
const QString editAttribute = QStringLiteral("edit");

} // namespace

projectFile::projectFile(const QString &deviceFolder)
    : m_folder(deviceFolder)
    , m_path(deviceFolder + QStringLiteral("/marshaller.xml"))
{ }

bool projectFile::isPlainFolder(const char *method) const
{
    // The method name only labels the debug message below; the check itself always runs on the
    // whole m_folder.
    if (isPlainTree(m_folder))
        return true;
    qCDebug(lcCore).noquote() << QStringLiteral("projectFile::%1() device folder holds a link or "
                                                "special file")
                                     .arg(QLatin1String(method));
    return false;
}

bool projectFile::save(device &model, bool editFlag) const
{
    // Checked before the model writes its own files into the folder.
    if (!isPlainFolder("save"))
        return false;
    QDomDocument document;
    QDomElement root = appendRootElement(document, rootTag);
    root.setAttribute(editAttribute, editFlag ? QStringLiteral("true") : QStringLiteral("false"));
    // A model failure returns before writeFile runs, so the file already on disk is left as it
    // was.
    if (!model.saveProject(QStringLiteral("cmd_SaveProject"), root))
        return false;
    return writeFile(m_path, stableXmlBytes(document));
}

bool projectFile::read(QByteArray &bytes) const
{
    if (!isPlainFolder("read"))
        return false;
    // FileLinks::Refuse and maxReadFileSize make a link or an oversized file fail here rather than
    // be read.
    if (readFile(bytes, m_path, maxReadFileSize, FileLinks::Refuse))
        return true;
    qCDebug(lcCore).noquote() << "projectFile::read() project file unreadable";
    return false;
}

QDomElement projectFile::frameRoot(const QDomDocument &document)
{
    const QDomElement root = document.documentElement();
    // A root with any other tag gives a null element, which callers can detect with isNull.
    return root.tagName() == rootTag ? root : QDomElement();
}

bool projectFile::editFlagOf(const QDomElement &root)
{
    if (!root.hasAttribute(editAttribute))
        return false;
    const QString text = root.attribute(editAttribute);
    return !(text.isEmpty() || text == QLatin1String("false") || text == QLatin1String("0"));
}
