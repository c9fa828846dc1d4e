#include "pagesFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// The path part of a target, percent-decoded ("+" stays as it is). Refused:
// a target that is not a path, one that decodes to NUL or to bytes that are
// not UTF-8, and a query where none may stand.
bool requestPath(const QByteArray &target, bool queryAllowed, QString &path)
{
    const qsizetype query = target.indexOf('?');
    if (query >= 0 && !queryAllowed)
        return false;
    const QByteArray encoded = query < 0 ? target : target.first(query);
    if (!encoded.startsWith('/'))
        return false;
    const QByteArray decoded = QByteArray::fromPercentEncoding(encoded);
    if (decoded.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    path = utf8.decode(decoded);
    return !utf8.hasError();
}

} // namespace

pagesFolder::pagesFolder(const QString &folder)
    : m_path(QDir(folder).absolutePath())
    , m_canonicalPath(QFileInfo(m_path).canonicalFilePath())
{ }

bool pagesFolder::holds(const QString &existingPath) const
{
    const QString canonical = QFileInfo(existingPath).canonicalFilePath();
    return !canonical.isEmpty() && !m_canonicalPath.isEmpty()
        && (canonical == m_canonicalPath
            || canonical.startsWith(m_canonicalPath + QLatin1Char('/')));
}

QString pagesFolder::folderToList(const QByteArray &target) const
{
    QString path;
    if (!requestPath(target, true, path))
        return {};
    const QString folder = resolved(path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !holds(folder))
        return {};
    return folder;
}

QString pagesFolder::fileKey(const QByteArray &target) const
{
    QString path;
    if (!requestPath(target, true, path))
        return {};
    return m_path + path;
}

QString pagesFolder::writablePath(const QByteArray &target) const
{
    QString path;
    if (!requestPath(target, false, path))
        return {};
    const QString file = resolved(path);
    if (!isBelow(file) || QFileInfo(file).isSymLink())
        return {};
    // The nearest folder on the way that exists (or is a link, which must
    // resolve) decides where the write really lands.
    QString existing = file;
    do {
        existing.truncate(existing.lastIndexOf(QLatin1Char('/')));
    } while (isBelow(existing) && !QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink());
    return holds(existing) ? file : QString();
}

// The request path applied to the folder; empty when it leaves the folder.
QString pagesFolder::resolved(const QString &requestPath) const
{
    QString path = requestPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString clean = QDir::cleanPath(m_path + path);
    return clean == m_path || isBelow(clean) ? clean : QString();
}

bool pagesFolder::isBelow(const QString &path) const
{
    return path.startsWith(m_path + QLatin1Char('/'));
}

qint64 pagesFolder::storedBytes() const
{
    qint64 total = 0;
    QDirIterator files(m_path, QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::System,
        QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file = files.nextFileInfo();
        if (file.isFile())
            total += file.size();
    }
    return total;
}
