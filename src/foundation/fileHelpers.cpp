#include "fileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct FolderEntries
{
    QStringList folders;
    QStringList files;
};

enum class Walk { Removal, Listing };

// Lists a folder's visible entries in case-insensitive name order. Real
// folders go to `folders`; links never do, so no walk can leave the tree or
// loop. For removal everything else counts as a file (deleting a link, a FIFO
// or a socket removes only the entry); a listing takes regular files and links
// that lead to one.
FolderEntries folderEntries(const QString &folder, Walk walk)
{
    FolderEntries entries;
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : infos) {
        const QString path = QStringLiteral("%1/%2").arg(folder, info.fileName());
        if (info.isDir() && !info.isSymLink())
            entries.folders.append(path);
        else if (walk == Walk::Removal || info.isFile())
            entries.files.append(path);
    }
    return entries;
}

// Files of each sub-tree before those of its parent; each folder is put at
// the front of `folders` when met, so it stands before the folders holding it.
void walkTree(const QString &folder, Walk walk, QStringList &files, QStringList *folders)
{
    const FolderEntries entries = folderEntries(folder, walk);
    for (const QString &sub : entries.folders) {
        if (folders)
            folders->prepend(sub);
        walkTree(sub, walk, files, folders);
    }
    files.append(entries.files);
}

bool writeAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t count = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += count;
    }
    return true;
}

// The size is checked before and while reading: a file that grows past the
// cap meanwhile is refused as well.
bool readRegular(int fd, qint64 maxSize, QByteArray &content)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize)
        return false;
    qsizetype filled = 0;
    content.resize(qsizetype(info.st_size) + 1);
    for (;;) {
        if (filled == content.size())
            content.resize(qsizetype(qMin<qint64>(maxSize + 1, qint64(filled) * 2 + 4096)));
        const ssize_t count = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        filled += count;
        if (filled > maxSize)
            return false;
    }
    content.truncate(filled);
    return true;
}

bool isRoot(const QString &folderPart)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/?$"));
    return folderPart == QLatin1String("/") || drive.match(folderPart).hasMatch();
}

QMutex ownedMutex;
QStringList ownedFolders; // absolute and clean; guarded by ownedMutex

QString absoluteClean(const QString &path)
{
    return QDir::cleanPath(QDir().absoluteFilePath(path));
}

bool isOwnedOrBelow(const QString &path, const QStringList &owned)
{
    for (const QString &root : owned) {
        if (path == root || path.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Whether every folder from an owned folder down to the end of `folder` is a
// real folder; true for a path no owned folder holds. Where the path stops
// existing, what follows is for the caller to make.
// The path is walked segment by segment as the system walks it, never
// cleaned as text first: ".." after a link leads to the parent of the link's
// target, so cleaning "dev/link/../x" to "dev/x" would hide the link that the
// system then follows.
bool throughRealFolders(const QString &folder)
{
    QStringList owned;
    {
        QMutexLocker lock(&ownedMutex);
        owned = ownedFolders;
    }
    const QStringList segments
        = QDir().absoluteFilePath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString walked; // absolute; empty for the root
    for (const QString &segment : segments) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // A link here lies above every owned folder: inside one, it was
            // refused when met. A dangling one stops the system as well.
            if (QFileInfo(walked).isSymLink()) {
                walked = QFileInfo(walked).canonicalFilePath();
                if (walked.isEmpty())
                    return false;
            }
            walked.truncate(qMax<qsizetype>(0, walked.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        walked += QLatin1Char('/') + segment;
        if (!isOwnedOrBelow(walked, owned))
            continue;
        struct stat info
        {
        };
        if (::lstat(QFile::encodeName(walked).constData(), &info) != 0) {
            if (errno == ENOENT && !owned.contains(walked))
                continue;
            return false;
        }
        if (!S_ISDIR(info.st_mode))
            return false;
    }
    return true;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

} // namespace

void addOwnedFolder(const QString &folder)
{
    QMutexLocker lock(&ownedMutex);
    ownedFolders.append(absoluteClean(folder));
}

void removeOwnedFolder(const QString &folder)
{
    QMutexLocker lock(&ownedMutex);
    ownedFolders.removeOne(absoluteClean(folder));
}

bool removeFile(const QString &path)
{
    return throughRealFolders(folderOf(path)) && QFile::remove(path);
}

bool renameFile(const QString &from, const QString &to)
{
    return throughRealFolders(folderOf(from)) && throughRealFolders(folderOf(to))
        && QFile::rename(from, to);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    if (path.isEmpty() || !throughRealFolders(folderOf(path)))
        return false;
    const QByteArray target = QFile::encodeName(path);
    // A replaced file keeps its mode; a new one is private.
    mode_t mode = 0600;
    struct stat existing
    {
    };
    if (::lstat(target.constData(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return false;
        mode = existing.st_mode & 07777;
    } else if (errno != ENOENT) {
        return false;
    }
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

bool readFile(QByteArray &data, const QString &path, qint64 maxSize, FileLinks links)
{
    if (path.isEmpty() || maxSize < 0)
        return false;
    // Non-blocking, so that opening a FIFO returns at once and the type check
    // refuses it instead of waiting for a writer that never comes.
    int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    if (links == FileLinks::Refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return false;
    QByteArray content;
    const bool read = readRegular(fd, maxSize, content);
    ::close(fd);
    if (!read)
        return false;
    data = content;
    return true;
}

bool entryExists(const QString &path)
{
    struct stat info
    {
    };
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool isPlainTree(const QString &folder)
{
    struct stat info
    {
    };
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &info) != 0
        || !S_ISDIR(info.st_mode))
        return false;
    const QStringList names = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return false;
        const bool plain = S_ISDIR(info.st_mode) ? isPlainTree(path) : S_ISREG(info.st_mode);
        if (!plain)
            return false;
    }
    return true;
}

bool splitFolderAndFileName(const QString &path, QString &folderName, QString &fileName)
{
    folderName.clear();
    fileName.clear();
    if (path.isEmpty())
        return true;

    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString last = path.mid(slash + 1);
    const qsizetype dot = last.indexOf(QLatin1Char('.'));
    const bool hasSuffix = dot >= 0 && dot < last.size() - 1;

    QString folderPart = path;
    if (hasSuffix) {
        fileName = last;
        folderPart = slash < 0 ? QString() : path.left(slash == 0 ? 1 : slash);
    }
    if (!folderPart.isEmpty() && !isRoot(folderPart))
        folderName = folderPart.mid(folderPart.lastIndexOf(QLatin1Char('/')) + 1);
    return true;
}

bool createFolderPath(const QString &path)
{
    if (!throughRealFolders(path))
        return false;
    const QStringList sections = path.split(QLatin1Char('/'));
    QString folder = sections.value(0) + QLatin1Char('/') + sections.value(1);
    if (sections.size() < 2)
        folder = sections.value(0);
    QDir dir;
    if (!QFileInfo::exists(folder) && !dir.mkdir(folder))
        return false;
    const QStringList rest = sections.size() > 2 ? sections.mid(2) : QStringList{QString()};
    for (const QString &section : rest) {
        folder = QStringLiteral("%1/%2").arg(folder, section);
        if (!QFileInfo::exists(folder) && !dir.mkdir(folder))
            return false;
    }
    return true;
}

bool createPrivateFolder(const QString &path, bool *created)
{
    if (created)
        *created = false;
    if (path.isEmpty() || !throughRealFolders(folderOf(path)))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    if (::mkdir(encoded.constData(), 0700) == 0) {
        if (created)
            *created = true;
        return true;
    }
    struct stat info;
    return errno == EEXIST && ::lstat(encoded.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool listFilesRecursive(const QString &folder, QStringList &files)
{
    walkTree(folder, Walk::Listing, files, nullptr);
    return true;
}

bool removeFolderTree(const QString &folder)
{
    if (!throughRealFolders(folderOf(folder)))
        return false;
    const QFileInfo top(folder);
    if (!top.exists() && !top.isSymLink())
        return true;
    if (top.isSymLink())
        return QFile::remove(folder);

    QStringList files;
    QStringList folders;
    walkTree(folder, Walk::Removal, files, &folders);
    for (const QString &file : files) {
        if (!QFile::remove(file))
            return false;
    }
    QDir dir;
    for (const QString &sub : folders) {
        if (!dir.rmdir(sub))
            return false;
    }
    return dir.rmdir(folder);
}

bool isSafeFileName(const QString &name)
{
    static const QString forbidden = QStringLiteral("/\\:");
    if (name.isEmpty() || name.size() > 128 || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c.isNull() || forbidden.contains(c))
            return false;
    }
    return true;
}

bool isBracedUuid(const QString &id)
{
    return id.size() == 38 && id.startsWith(QLatin1Char('{')) && !QUuid::fromString(id).isNull();
}
