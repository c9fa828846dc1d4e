#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

class comManager;

// The local-file side of a firmware update: reading and digesting image files
// that may run to tens of MiB. The work runs on a pool thread, so the main
// thread goes on serving the editor and the pages; its outcome comes back as
// a message to the communication manager carrying the operation's key, and
// so reaches the operation as a device reply would, in a later tick. One job
// at a time. Destroying the object stops a running job and waits for it, so
// no message is sent on behalf of an operation that is gone.
class firmFileWork
{
public:
    // "result" 0 and "digests", the 32-digit upper-case digest of each file in
    // the order given; a failed "result" when a file cannot be read whole.
    static const QString digestsMessage;
    // "result" 0, "fileDevPath" and "filedata"; a failed "result" when the
    // file cannot be read whole, is empty or larger than the limit, or is no
    // longer what its digest was taken of: the device is sent exactly what it
    // was compared with, or nothing.
    static const QString readMessage;

    firmFileWork(comManager *manager, QString key);
    ~firmFileWork();
    firmFileWork(const firmFileWork &) = delete;
    firmFileWork &operator=(const firmFileWork &) = delete;

    void digest(const QStringList &paths, qint64 maxBytes);
    // `digest` as digestsMessage gave it for the file.
    void read(
        const QString &path, const QString &devicePath, const QString &digest, qint64 maxBytes);

private:
    void stop();

    comManager *const m_manager;
    const QString m_key;
    std::shared_ptr<std::atomic_bool> m_cancel;
    QFuture<void> m_job;
};
