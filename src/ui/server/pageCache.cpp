/*
 * Loads the pages folder into memory once, when the cache is built. Each file the folder holds is
 * read whole while it fits both the per-file limit and what the total has left. It is noted as on
 * disk when it does not fit, and dropped when it cannot be read. find and isOnDisk then look up
 * exact paths only, and contentType picks a type from the name.
 */
#include "pageCache.h"

#include "fileHelpers.h"
#include "logging.h"
#include "pagesFolder.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

enum class readOutcome { read, tooLarge, failed };

// The whole file when it is no larger than `cap`; it may have grown since it
// was measured, so no more than one byte past the cap is ever read.
readOutcome readAtMost(const QString &path, qint64 cap, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readOutcome::failed;
    // Checking the size first avoids reading a file already known to be too large.
    if (file.size() > cap)
        return readOutcome::tooLarge;
    bytes = file.read(cap + 1);
    if (file.error() != QFileDevice::NoError)
        return readOutcome::failed;
    return bytes.size() > cap ? readOutcome::tooLarge : readOutcome::read;
}

} // namespace

pageCache::pageCache(const pagesFolder &folder, const pageCacheLimits &limits)
{
    QStringList files;
    listFilesRecursive(folder.path(), files);
    qint64 cached = 0;
    for (const QString &file : files) {
        if (!folder.holds(file))
            continue;
        QByteArray bytes;
        // The cap shrinks as the cache fills. With 31 MiB cached of a 32 MiB total, a 1.5 MiB file
        // is left on disk, while a later 0.5 MiB file is still cached.
        switch (readAtMost(file, std::min(limits.perFile, limits.total - cached), bytes)) {
        case readOutcome::read:
            cached += bytes.size();
            m_files.insert(file, bytes);
            break;
        case readOutcome::tooLarge:
            m_onDisk.insert(file);
            break;
        case readOutcome::failed:
            break;
        }
    }
    if (!m_onDisk.isEmpty())
        qCDebug(lcUi).noquote() << "pageCache::pageCache()" << m_onDisk.size()
                                << "files past the cache's limits, served from disk";
}

const QByteArray *pageCache::find(const QString &path) const
{
    const auto entry = m_files.constFind(path);
    // Only the constructor fills the map, so the pointer stays valid as long as the cache does.
    return entry == m_files.cend() ? nullptr : &entry.value();
}

bool pageCache::isOnDisk(const QString &path) const
{
    return m_onDisk.contains(path);
}

QByteArray pageCache::contentType(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const auto has = [&name](const char *text) { return name.contains(QLatin1String(text)); };
    // A name with no dot at all is served as HTML.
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
