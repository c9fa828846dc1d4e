/*
 * Decides whether a path may be created or truncated as an output file, using stat on its folder
 * and lstat on the path itself, and writes only after that check passes.
 */
#include "outputPath.h"

#include "fileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

bool isOutputFilePath(const QString &path)
{
    // An embedded NUL would cut the path short once it is passed as a C string to stat.
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path))
        return false;
    const QFileInfo info(path);
    // A path ending in a separator, such as "/tmp/", has an empty file name and is refused.
    if (info.fileName().isEmpty())
        return false;
    struct stat folder
    {
    };
    if (::stat(QFile::encodeName(info.absolutePath()).constData(), &folder) != 0
        || !S_ISDIR(folder.st_mode))
        return false;
    // lstat, so that a link is judged as a link and never by its target.
    struct stat target
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &target) != 0)
        return errno == ENOENT;
    return S_ISREG(target.st_mode);
}

bool writeOutputFile(const QString &path, const QByteArray &data)
{
    return isOutputFilePath(path) && writeFile(path, data);
}
