#include "pageCache.h"

#include "fileHelpers.h"
#include "pagesFolder.h"

#include <QStringList>

pageCache::pageCache(const pagesFolder &folder)
{
    QStringList files;
    listFilesRecursive(folder.path(), files);
    for (const QString &file : files) {
        QByteArray bytes;
        if (folder.holds(file) && readFile(bytes, file))
            m_files.insert(file, bytes);
    }
}

const QByteArray *pageCache::find(const QString &path) const
{
    const auto entry = m_files.constFind(path);
    return entry == m_files.cend() ? nullptr : &entry.value();
}

QByteArray pageCache::contentType(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const auto has = [&name](const char *text) { return name.contains(QLatin1String(text)); };
    if (has(".html") || !has("."))
        return "text/html";
    if (has(".png") || has(".bmp") || has(".jpg"))
        return "image/" + name.mid(name.indexOf(QLatin1Char('.')) + 1).toUtf8();
    if (has(".js"))
        return "application/x-javascript; charset=utf-8";
    if (has(".manifest"))
        return "text/cache-manifest";
    return "text/plain";
}
