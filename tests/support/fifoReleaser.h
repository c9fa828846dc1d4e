#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

// Stands by as the writer of a FIFO for as long as it lives: a reader that
// opens the FIFO and waits for a writer is met at once and then reads the end
// of the file. A reader that waits on a FIFO so ends instead of hanging the
// test, which then sees what was read and fails on that. Destroy it while the
// FIFO is still there.
class fifoReleaser
{
public:
    explicit fifoReleaser(const QString &path)
        : m_path(QFile::encodeName(path))
        , m_writer([this] { run(); })
    { }

    ~fifoReleaser()
    {
        m_stop = true;
        // A reader of our own wakes the writer waiting to open.
        const int fd = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }

    fifoReleaser(const fifoReleaser &) = delete;
    fifoReleaser &operator=(const fifoReleaser &) = delete;

private:
    void run()
    {
        while (!m_stop) {
            const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            ::close(fd);
        }
    }

    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::thread m_writer;
};
