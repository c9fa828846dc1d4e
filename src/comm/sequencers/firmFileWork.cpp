#include "firmFileWork.h"

#include "comManager.h"
#include "requestCodes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QVariantMap>

#include <functional>

namespace {

constexpr qint64 chunkBytes = 1024 * 1024;

using cancelFlag = std::shared_ptr<std::atomic_bool>;

// Reads the file chunk by chunk, handing each to `take`; false when it cannot
// be opened or read, is empty or over the limit, or the job was stopped.
bool readChunks(const QString &path, qint64 maxBytes, const cancelFlag &cancel,
    const std::function<void(const QByteArray &)> &take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > maxBytes)
        return false;
    qint64 total = 0;
    while (!file.atEnd()) {
        if (cancel->load())
            return false;
        const QByteArray chunk = file.read(chunkBytes);
        if (chunk.isEmpty() || (total += chunk.size()) > maxBytes)
            return false;
        take(chunk);
    }
    return total > 0;
}

QVariantMap outcome(const QString &key, bool ok)
{
    return {{QStringLiteral("comMngSeq_Key"), key},
        {QStringLiteral("result"), ok ? code(resultCode::ok) : code(resultCode::failed)}};
}

} // namespace

const QString firmFileWork::digestsMessage = QStringLiteral("ntf_FirmFileDigests");
const QString firmFileWork::readMessage = QStringLiteral("ntf_FirmFileRead");

firmFileWork::firmFileWork(comManager *manager, QString key)
    : m_manager(manager)
    , m_key(std::move(key))
{ }

firmFileWork::~firmFileWork()
{
    stop();
}

void firmFileWork::stop()
{
    if (m_cancel)
        m_cancel->store(true);
    m_job.waitForFinished();
}

void firmFileWork::digest(const QStringList &paths, qint64 maxBytes)
{
    stop();
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_job
        = QtConcurrent::run([manager = m_manager, key = m_key, cancel = m_cancel, paths, maxBytes] {
              QStringList digests;
              bool ok = true;
              for (const QString &path : paths) {
                  QCryptographicHash hash(QCryptographicHash::Md5);
                  ok = readChunks(path, maxBytes, cancel,
                      [&](const QByteArray &chunk) { hash.addData(chunk); });
                  if (!ok)
                      break;
                  digests.append(QString::fromLatin1(hash.result().toHex().toUpper()));
              }
              if (cancel->load())
                  return;
              QVariantMap map = outcome(key, ok);
              if (ok)
                  map.insert(QStringLiteral("digests"), digests);
              manager->notify(digestsMessage, {map});
          });
}

void firmFileWork::read(const QString &path, const QString &devicePath, qint64 maxBytes)
{
    stop();
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_job = QtConcurrent::run(
        [manager = m_manager, key = m_key, cancel = m_cancel, path, devicePath, maxBytes] {
            QByteArray data;
            const bool ok = readChunks(
                path, maxBytes, cancel, [&](const QByteArray &chunk) { data.append(chunk); });
            if (cancel->load())
                return;
            QVariantMap map = outcome(key, ok);
            map.insert(QStringLiteral("fileDevPath"), devicePath);
            if (ok)
                map.insert(QStringLiteral("filedata"), data);
            manager->notify(readMessage, {map});
        });
}
