/*
 * Reads and writes one memory's preset and recall-filter files by id inside a single folder, plus
 * its scene table. Every id-based operation first goes through path, which refuses an empty folder
 * or an id failing isSafeFileName before any file is touched. Reads then pass through
 * readUnscrambled, and writes through CScramble::encode. The scene table is written as XML with
 * one element per non-empty scene index, and read back into a list whose length the caller fixes.
 * loadInitialPreset builds a memFiles that follows links and pushes an external preset into an
 * engine memory with "cmd_Preset".
 */
#include "memFiles.h"

#include "fileHelpers.h"
#include "interfaces.h"
#include "scramble.h"
#include "xmlHelpers.h"

#include <QFileInfo>

namespace {

// The scene table sits beside the preset files but, unlike them, is read and written without
// scrambling.
const QString sceneTableName = QStringLiteral("sceneTable.xml");

} // namespace

memFiles::memFiles(QString folder, FileLinks links)
    : m_folder(std::move(folder))
    , m_links(links)
{ }

bool memFiles::readUnscrambled(const QString &path, QByteArray &bytes) const
{
    QByteArray raw;
    if (!readFile(raw, path, maxReadFileSize, m_links))
        return false;
    // An empty file is a successful read of nothing and is not passed to the decoder;
    // loadInitialPreset then treats the empty result as a failure.
    if (raw.isEmpty()) {
        bytes.clear();
        return true;
    }
    QByteArray plain;
    if (!CScramble::decode(raw, plain))
        return false;
    // Only `plain` is filled while reading and decoding, so a failed read or decode leaves the
    // caller's `bytes` untouched.
    bytes = plain;
    return true;
}

bool memFiles::path(const QString &baseName, const char *extension, QString &out) const
{
    // The id becomes part of the path, so it is checked before joining; for example, folder
    // "/d/m", id "A1" and ".pst" give "/d/m/A1.pst".
    if (m_folder.isEmpty() || !isSafeFileName(baseName))
        return false;
    out = m_folder + QLatin1Char('/') + baseName + QLatin1String(extension);
    return true;
}

bool memFiles::readScrambled(const QString &id, const char *extension, QByteArray &bytes) const
{
    QString file;
    return path(id, extension, file) && readUnscrambled(file, bytes);
}

bool memFiles::writeScrambled(const QByteArray &bytes, const QString &id, const char *extension) const
{
    QString file;
    return path(id, extension, file) && writeFile(file, CScramble::encode(bytes));
}

bool memFiles::remove(const QString &id, const char *extension) const
{
    QString file;
    return path(id, extension, file) && removeFile(file);
}

bool memFiles::readPreset(const QString &id, QByteArray &bytes) const
{
    return readScrambled(id, ".pst", bytes);
}

bool memFiles::readFilter(const QString &id, QByteArray &bytes) const
{
    return readScrambled(id, ".rft", bytes);
}

bool memFiles::writePreset(const QByteArray &bytes, const QString &id) const
{
    return writeScrambled(bytes, id, ".pst");
}

bool memFiles::writeFilter(const QByteArray &bytes, const QString &id) const
{
    return writeScrambled(bytes, id, ".rft");
}

bool memFiles::deletePreset(const QString &id) const
{
    return remove(id, ".pst");
}

bool memFiles::deleteFilter(const QString &id) const
{
    return remove(id, ".rft");
}

bool memFiles::renameFilter(const QString &from, const QString &to) const
{
    QString source;
    QString target;
    // Both names are checked. An existing target refuses the rename, so no filter is ever
    // overwritten by it.
    return path(from, ".rft", source) && path(to, ".rft", target) && !QFileInfo::exists(target)
        && renameFile(source, target);
}

bool memFiles::filterExists(const QString &id) const
{
    QString file;
    return path(id, ".rft", file) && QFileInfo::exists(file);
}

bool memFiles::readSceneTableFile(QByteArray &bytes) const
{
    return !m_folder.isEmpty()
        && readFile(bytes, m_folder + QLatin1Char('/') + sceneTableName, maxReadFileSize, m_links);
}

bool memFiles::writeSceneTableFile(const QByteArray &bytes) const
{
    return !m_folder.isEmpty() && writeFile(m_folder + QLatin1Char('/') + sceneTableName, bytes);
}

bool memFiles::writeSceneTable(const QStringList &presetIds) const
{
    QDomDocument document;
    QDomElement root = appendRootElement(document, QStringLiteral("mem_SceneTables"));
    // The attribute is the list position, and empty ids are skipped: ["", "p"] writes one entry
    // with index 1.
    for (int index = 0; index < presetIds.size(); ++index) {
        if (presetIds[index].isEmpty())
            continue;
        QDomElement entry = appendChildElement(document, root, QStringLiteral("mem_SceneTable"));
        entry.setAttribute(QStringLiteral("index"), QString::number(index));
        entry.setAttribute(QStringLiteral("preset"), presetIds[index]);
    }
    return writeSceneTableFile(stableXmlBytes(document));
}

bool memFiles::readSceneTable(QStringList &presetIds) const
{
    // Clearing first means scenes absent from the file stay empty, and a failed read leaves every
    // id cleared.
    for (QString &id : presetIds)
        id.clear();
    QByteArray bytes;
    // A failed read still counts as success when there is no folder or no file there. A file that
    // exists but cannot be read fails.
    if (!readSceneTableFile(bytes))
        return m_folder.isEmpty() || !entryExists(m_folder + QLatin1Char('/') + sceneTableName);
    const QDomNodeList entries = domFromBytes(bytes).elementsByTagName(QStringLiteral("mem_SceneTable"));
    for (int i = 0; i < entries.size(); ++i) {
        const QDomElement entry = entries.at(i).toElement();
        bool ok = false;
        // Entries whose index is not decimal or not below the list size are skipped; with 4
        // scenes, index "7" is ignored.
        const uint index = entry.attribute(QStringLiteral("index")).toUInt(&ok, 10);
        if (ok && index < uint(presetIds.size()))
            presetIds[int(index)] = entry.attribute(QStringLiteral("preset"));
    }
    return true;
}

bool loadInitialPreset(IData *memory, const QString &extFileFolder, const QString &name)
{
    if (!memory || extFileFolder.isEmpty() || name.isEmpty())
        return false;
    QByteArray bytes;
    // The editor's own folder may hold its files through links.
    if (!memFiles(extFileFolder, FileLinks::Follow).readPreset(name, bytes) || bytes.isEmpty())
        return false;
    // The engine takes the preset bytes under "PstData", the same key the scene commands use.
    QVariantMap map{{QStringLiteral("PstData"), bytes}};
    return memory->set(QStringLiteral("cmd_Preset"), map);
}
