#pragma once

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>

class pagesFolder;

// How much of the pages folder is kept in memory. Pages may write files into
// the folder, so what it holds at start has no bound of its own.
struct pageCacheLimits
{
    qint64 perFile = 2 * 1024 * 1024;
    qint64 total = 32 * 1024 * 1024;
};

// Every page file as it was when the server started, read once: a file added
// later is not served, and one changed or removed later is served as it was.
// A file larger than the per-file limit, or one that would take the total past
// its limit, is only noted: it is served as it is on disk when asked for. A
// link leading out of the pages folder is left out.
class pageCache
{
public:
    explicit pageCache(const pagesFolder &folder, const pageCacheLimits &limits = {});

    // The bytes cached under exactly this path, or null.
    const QByteArray *find(const QString &path) const;
    // Whether the file under exactly this path was left on disk for its size.
    bool isOnDisk(const QString &path) const;

    // The content type of a served file, judged by its name alone.
    static QByteArray contentType(const QString &path);

private:
    QMap<QString, QByteArray> m_files; // path below the pages folder's path -> bytes
    QSet<QString> m_onDisk;
};
