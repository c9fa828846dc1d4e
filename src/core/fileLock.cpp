/*
 * Keeps one descriptor in m_fd, -1 when closed; tryExclusive and share fail until open succeeds,
 * and closing the descriptor is what releases its lock.
 */
#include "fileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int flockRetrying(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

fileLock::~fileLock()
{
    close();
}

bool fileLock::open(const QString &path)
{
    close();
    m_fd = ::open(
        QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    return m_fd >= 0;
}

bool fileLock::tryExclusive()
{
    return m_fd >= 0 && flockRetrying(m_fd, LOCK_EX | LOCK_NB) == 0;
}

bool fileLock::share()
{
    return m_fd >= 0 && flockRetrying(m_fd, LOCK_SH) == 0;
}

void fileLock::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool fileLock::isHeld(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // isHeld locks through a descriptor of its own: EWOULDBLOCK means another open file holds a
    // lock, and a lock it gained is released by the close below.
    const bool held = flockRetrying(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
