#pragma once

#include <QString>

// An advisory whole-file lock (flock) on a lock file. The lock belongs to the
// open file, so the system releases it when the process ends in any way, and
// two fileLock objects of one process exclude each other like two processes.
class fileLock
{
public:
    fileLock() = default;
    ~fileLock();

    fileLock(const fileLock &) = delete;
    fileLock &operator=(const fileLock &) = delete;

    // Opens, creating it when missing, the lock file at `path`; a symbolic link
    // there is refused, not followed.
    bool open(const QString &path);
    // Exclusive lock without waiting; false when any other holder has one.
    bool tryExclusive();
    // Shared lock, waiting while another holder keeps an exclusive one.
    bool share();
    // Drops the lock and closes the file.
    void close();

    // True when someone holds a lock on the existing file at `path`; a missing
    // file or a link counts as not held.
    static bool isHeld(const QString &path);

private:
    int m_fd = -1;
};
