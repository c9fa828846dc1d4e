#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace devsim {

// The device's files in memory, keyed by the exact device path as the
// protocol carries it ("h:\EDITOR\SECURITY.DAT", "CURRENT:\0000\CURRENT.PST").
class FileStore
{
public:
    static constexpr int kMaxPathBytes = 255;

    explicit FileStore(qint64 maxTotalBytes = 64ll * 1024 * 1024);

    static bool isValidPath(const QString &path);

    bool contains(const QString &path) const { return m_files.contains(path); }
    QByteArray read(const QString &path) const { return m_files.value(path); }
    // False when the path is not valid or the store would exceed its size.
    bool write(const QString &path, const QByteArray &data);
    bool remove(const QString &path);
    // Names of the files and folders directly under a folder path.
    QStringList entriesUnder(const QString &folder) const;
    QStringList paths() const { return m_files.keys(); }

    // Seeds the store from a folder holding "manifest.txt": one file a line,
    // "<file name> = <device path>"; empty lines and lines starting with '#'
    // are skipped. File names are plain names inside the folder.
    bool loadFolder(const QString &folder, QString *error = nullptr);

private:
    qint64 m_maxTotal;
    qint64 m_total = 0;
    QMap<QString, QByteArray> m_files;
};

} // namespace devsim
