#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class pagesFolder;

// Every page file as it was when the server started, read once: a file added
// later is not served, and one changed or removed later is served as it was.
// A link leading out of the pages folder is left out.
class pageCache
{
public:
    explicit pageCache(const pagesFolder &folder);

    // The bytes cached under exactly this path, or null.
    const QByteArray *find(const QString &path) const;

    // The content type of a served file, judged by its name alone.
    static QByteArray contentType(const QString &path);

private:
    QMap<QString, QByteArray> m_files; // path below the pages folder's path -> bytes
};
