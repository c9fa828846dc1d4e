#include "fileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>

namespace {

struct FolderEntries
{
    QStringList folders;
    QStringList files;
};

enum class LinkHandling { ListAsFile, SkipUnlessFile };

// Lists a folder's visible entries in case-insensitive name order. Real
// folders go to `folders`; links never do, so no walk can leave the tree or
// loop. For removal every link counts as a file (deleting it removes only the
// link); for listing a link counts only when it leads to a file.
FolderEntries folderEntries(const QString &folder, LinkHandling links)
{
    FolderEntries entries;
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &info : infos) {
        const QString path = QStringLiteral("%1/%2").arg(folder, info.fileName());
        if (info.isSymLink()) {
            if (links == LinkHandling::ListAsFile || info.isFile())
                entries.files.append(path);
        } else if (info.isDir()) {
            entries.folders.append(path);
        } else if (info.isFile()) {
            entries.files.append(path);
        }
    }
    return entries;
}

// Files of each sub-tree before those of its parent; each folder is put at
// the front of `folders` when met, so it stands before the folders holding it.
void walkTree(const QString &folder, LinkHandling links, QStringList &files, QStringList *folders)
{
    const FolderEntries entries = folderEntries(folder, links);
    for (const QString &sub : entries.folders) {
        if (folders)
            folders->prepend(sub);
        walkTree(sub, links, files, folders);
    }
    files.append(entries.files);
}

bool isRoot(const QString &folderPart)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/?$"));
    return folderPart == QLatin1String("/") || drive.match(folderPart).hasMatch();
}

} // namespace

bool removeFile(const QString &path)
{
    return QFile::remove(path);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool readFile(QByteArray &data, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    data = file.readAll();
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
    if (path.isEmpty())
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
    walkTree(folder, LinkHandling::SkipUnlessFile, files, nullptr);
    return true;
}

bool removeFolderTree(const QString &folder)
{
    const QFileInfo top(folder);
    if (!top.exists() && !top.isSymLink())
        return true;
    if (top.isSymLink())
        return QFile::remove(folder);

    QStringList files;
    QStringList folders;
    walkTree(folder, LinkHandling::ListAsFile, files, &folders);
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
