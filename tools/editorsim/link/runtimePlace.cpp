/*
 * Works out the socket path both ends agree on and gets it ready. The runtime dir comes from the
 * environment, or a per-user folder under /tmp when it is unset. Inside it sits a private
 * subfolder, and any leftover socket file is removed. Folders are made with mkdir and then checked
 * with lstat, so a path that is a symbolic link, is not a directory, or belongs to another user is
 * refused.
 */
#include "link/runtimePlace.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace editorsim {

namespace {

QString userName()
{
    // getpwuid can find no entry; the numeric uid then keeps the fallback path per user.
    if (const passwd *entry = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(entry->pw_name);
    return QString::number(::geteuid());
}

bool makePrivateFolder(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // EEXIST is accepted because the lstat check below decides whether the existing entry will do.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot create %1: %2")
                     .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat info = {};
    // lstat reports a symbolic link as a link, so S_ISDIR fails for it even when it points to a
    // folder.
    if (::lstat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)
        || info.st_uid != ::geteuid()) {
        *error = QStringLiteral("%1 is not a folder of this user").arg(path);
        return false;
    }
    // chmod runs only when the permission bits differ from 0700.
    if ((info.st_mode & 0777) != 0700 && ::chmod(name.constData(), 0700) != 0) {
        *error = QStringLiteral("cannot make %1 private").arg(path);
        return false;
    }
    return true;
}

} // namespace

QString runtimeDirOf(const QProcessEnvironment &environment)
{
    const QString dir = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!dir.isEmpty())
        return dir;
    return QStringLiteral("/tmp/runtime-") + userName();
}

QString socketFolder(const QString &runtimeDir)
{
    return runtimeDir + QStringLiteral("/ostrel-hostlink");
}

QString socketPath(const QString &runtimeDir, quint16 port)
{
    return socketFolder(runtimeDir) + QStringLiteral("/%1.sock").arg(port);
}

bool prepareSocketPath(const QString &runtimeDir, quint16 port, QString *error)
{
    // A runtime dir that already exists is used as it is, without the ownership check.
    if (!QDir(runtimeDir).exists() && !makePrivateFolder(runtimeDir, error))
        return false;
    if (!makePrivateFolder(socketFolder(runtimeDir), error))
        return false;
    const QByteArray path = QFile::encodeName(socketPath(runtimeDir, port));
    // A socket file left on disk would keep the server from listening; ENOENT means there was none
    // to remove.
    if (::unlink(path.constData()) != 0 && errno != ENOENT) {
        *error = QStringLiteral("cannot remove the stale %1").arg(QString::fromLocal8Bit(path));
        return false;
    }
    return true;
}

} // namespace editorsim
