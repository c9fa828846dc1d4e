#pragma once

#include <QByteArray>
#include <QString>

// The folder the pages are served from, and where a request target may lead in
// it. A target's path (before its first "?") is percent-decoded, "/" and "\"
// both separate, and "." and ".." apply; whatever would leave the folder, by
// name or through a symbolic link, is refused. Refusals give an empty text.
class pagesFolder
{
public:
    explicit pagesFolder(const QString &folder);

    // Absolute, without a trailing "/"; the start of every cache key.
    const QString &path() const { return m_path; }

    // True when the existing file or folder, links resolved, is the pages
    // folder or below it.
    bool holds(const QString &existingPath) const;

    // GET: the folder the target names when it is one to list.
    QString folderToList(const QByteArray &target) const;
    // GET: the folder's path followed by the decoded path as sent, the form of
    // the cache keys (so "//a" or another letter case finds nothing).
    QString fileKey(const QByteArray &target) const;
    // POST and DELETE: the file below the folder that the target may write or
    // remove. A target with a query, or naming a symbolic link, is refused.
    QString writablePath(const QByteArray &target) const;

    // The bytes of every regular file below the folder, hidden ones too; a
    // link is neither counted nor followed.
    qint64 storedBytes() const;

private:
    QString resolved(const QString &requestPath) const;
    bool isBelow(const QString &path) const;

    QString m_path;
    QString m_canonicalPath;
};
