/*
 * Keeps the device's files in memory as a map from backslash-separated device path to contents,
 * with a running byte total held under a fixed limit. write and remove keep that total in step
 * with the map. entriesUnder derives folder listings from path prefixes, since folders themselves
 * are not stored. loadFolder fills the store from a manifest and files on the host disk.
 */
#include "device/fileStore.h"

#include <QDir>
#include <QFile>

namespace devsim {

namespace {

constexpr QChar kSeparator = QLatin1Char('\\');

// A manifest file name must name a file directly in the folder: no separator of either kind, no
// "." or "..", and no NUL.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(kSeparator)
        && !name.contains(QChar(0));
}

} // namespace

FileStore::FileStore(qint64 maxTotalBytes)
    : m_maxTotal(maxTotalBytes)
{ }

bool FileStore::isValidPath(const QString &path)
{
    // The limit is counted in UTF-8 bytes, so a path of multi-byte characters reaches
    // kMaxPathBytes with fewer characters.
    return !path.isEmpty() && !path.contains(QChar(0)) && path.toUtf8().size() <= kMaxPathBytes;
}

bool FileStore::write(const QString &path, const QByteArray &data)
{
    if (!isValidPath(path))
        return false;
    // Replacing a file counts only the difference. With 900 of 1000 bytes used, overwriting a
    // 100-byte file with 150 bytes gives 950, which is allowed.
    const qint64 total = m_total - m_files.value(path).size() + data.size();
    if (total > m_maxTotal)
        return false;
    m_files.insert(path, data);
    m_total = total;
    return true;
}

bool FileStore::remove(const QString &path)
{
    const auto it = m_files.find(path);
    if (it == m_files.end())
        return false;
    m_total -= it->size();
    m_files.erase(it);
    return true;
}

QStringList FileStore::entriesUnder(const QString &folder) const
{
    QString prefix = folder;
    // Trailing separators are trimmed and exactly one is added back, so a folder given with or
    // without a final backslash lists the same.
    while (prefix.endsWith(kSeparator))
        prefix.chop(1);
    prefix += kSeparator;
    QStringList names;
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
        if (!it.key().startsWith(prefix))
            continue;
        // Only the first component below the folder is kept. Under folder a, the files a\b\c and
        // a\b\d both give b, listed once.
        const QString name = it.key().mid(prefix.size()).section(kSeparator, 0, 0);
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    }
    return names;
}

bool FileStore::loadFolder(const QString &folder, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QDir dir(folder);
    QFile manifest(dir.filePath(QStringLiteral("manifest.txt")));
    if (!manifest.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1").arg(manifest.fileName()));
    const QStringList lines = QString::fromUtf8(manifest.readAll()).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The last '=' splits the line, so a file name may contain '=' but a device path may not.
        const int equals = line.lastIndexOf(QLatin1Char('='));
        const QString name = line.left(equals).trimmed();
        const QString devicePath = line.mid(equals + 1).trimmed();
        // With no '=', left(-1) and mid(0) both give the whole line, and the equals test then
        // rejects it.
        if (equals < 0 || !isPlainName(name) || !isValidPath(devicePath))
            return fail(QStringLiteral("manifest line %1 is not \"<file name> = <device path>\"")
                            .arg(i + 1));
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open %1").arg(file.fileName()));
        // A failing line stops the load, but files written by earlier lines stay in the store.
        if (!write(devicePath, file.readAll()))
            return fail(QStringLiteral("%1 does not fit the device's store").arg(name));
    }
    return true;
}

} // namespace devsim
