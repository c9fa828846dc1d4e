#include "firmFileWork.h"

#include "comManager.h"
#include "logging.h"
#include "requestCodes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <QVariantMap>

#include <functional>

namespace {

constexpr qint64 chunkBytes = 1024 * 1024;

using cancelFlag = std::shared_ptr<std::atomic_bool>;

QString hexDigest(const QCryptographicHash &hash)
{
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

// Reads the file to its end, piece by piece: each piece into the room that
// place(offset, length) gives (it may shorten the length) and then into the
// hash. False when the file cannot be opened or read, is empty or over the
// limit, place gives no room, or the job was stopped; `total` is what was
// read.
bool hashFile(const QString &path, qint64 maxBytes, const cancelFlag &cancel,
    QCryptographicHash &hash, qint64 &total,
    const std::function<char *(qint64 offset, qint64 &length)> &place)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() <= 0 || file.size() > maxBytes)
        return false;
    total = 0;
    for (;;) {
        if (cancel->load())
            return false;
        qint64 length = chunkBytes;
        char *target = place(total, length);
        if (!target)
            return false;
        const qint64 count = file.read(target, length);
        if (count < 0 || (total += count) > maxBytes)
            return false;
        if (count == 0)
            return total > 0;
        hash.addData(QByteArrayView(target, count));
    }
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
              // One piece of memory for every read: nothing of a file is kept.
              QByteArray piece(int(chunkBytes), Qt::Uninitialized);
              for (const QString &path : paths) {
                  QCryptographicHash hash(QCryptographicHash::Md5);
                  qint64 total = 0;
                  ok = hashFile(path, maxBytes, cancel, hash, total,
                      [&](qint64, qint64 &) { return piece.data(); });
                  if (!ok)
                      break;
                  digests.append(hexDigest(hash));
              }
              if (cancel->load())
                  return;
              QVariantMap map = outcome(key, ok);
              if (ok)
                  map.insert(QStringLiteral("digests"), digests);
              manager->notify(digestsMessage, {map});
          });
}

void firmFileWork::read(
    const QString &path, const QString &devicePath, const QString &digest, qint64 maxBytes)
{
    stop();
    m_cancel = std::make_shared<std::atomic_bool>(false);
    m_job = QtConcurrent::run(
        [manager = m_manager, key = m_key, cancel = m_cancel, path, devicePath, digest, maxBytes] {
            // Read straight into memory of the size the file has, so the image is
            // held once; a file that grew meanwhile finds no room and fails.
            QByteArray data(int(qMin(QFileInfo(path).size(), maxBytes)), Qt::Uninitialized);
            char probe = 0;
            const auto place = [&](qint64 offset, qint64 &length) -> char * {
                if (offset < data.size()) {
                    length = qMin(length, data.size() - offset);
                    return data.data() + offset;
                }
                // Past the size only to find the end: a file that grew has no room.
                length = 1;
                return offset == data.size() ? &probe : nullptr;
            };
            QCryptographicHash hash(QCryptographicHash::Md5);
            qint64 total = 0;
            bool ok = !data.isEmpty() && hashFile(path, maxBytes, cancel, hash, total, place);
            if (cancel->load())
                return;
            if (ok && (total != data.size() || hexDigest(hash) != digest)) {
                qCDebug(lcComm).noquote()
                    << "firmFileWork::read() file changed since its digest:" << path;
                ok = false;
            }
            QVariantMap map = outcome(key, ok);
            map.insert(QStringLiteral("fileDevPath"), devicePath);
            if (ok)
                map.insert(QStringLiteral("filedata"), data);
            manager->notify(readMessage, {map});
        });
}
