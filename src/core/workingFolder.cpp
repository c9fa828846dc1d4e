/*
 * Creates one per-device folder under a base folder, guards it with file locks, and deletes it at
 * destruction. The constructor checks the UID, then picks the default base when none is given;
 * taking the default base may clear stale sub-folders under the base lock. It then makes the
 * device folder, locks it exclusively and empties it if it already existed. m_made is set only
 * when all of that succeeds, and every accessor and the destructor's cleanup depend on it.
 */
#include "workingFolder.h"

#include "fileHelpers.h"
#include "logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

workingFolder::workingFolder(const QString &devUID, const QString &baseFolder, QObject *parent)
    : QObject(parent)
    , m_baseFolder(baseFolder)
{
    // An empty UID leaves m_made false, so deviceFolder() and baseFolder() both return empty
    // strings.
    if (devUID.isEmpty())
        return;
    // The UID names a folder that is deleted at exit: refuse anything that
    // could point outside the base.
    if (!isSafeFileName(devUID)) {
        qCDebug(lcCore).noquote() << "workingFolder::workingFolder() device UID refused";
        return;
    }
    // m_devicePart is kept even if a later step fails; outside construction it is read only
    // through deviceFolder(), which checks m_made first.
    m_devicePart = QLatin1Char('/') + devUID;
    if (m_baseFolder.isEmpty() && !takeDefaultBase())
        return;
    m_made = makeDeviceFolder();
    if (m_made)
        addOwnedFolder(deviceFolder());
}

workingFolder::~workingFolder()
{
    // Only a folder this process made and locked is deleted; one refused, or held by another
    // process, is never touched here.
    if (m_made && !removeFolderTree(deviceFolder()))
        qCDebug(lcCore).noquote() << "workingFolder::~workingFolder() remove device folder error";
    if (m_made)
        removeOwnedFolder(deviceFolder());
    m_deviceLock.close();
    m_baseLock.close();
}

bool workingFolder::isMade() const
{
    return m_made;
}

QString workingFolder::deviceFolder() const
{
    return m_made ? m_baseFolder + m_devicePart : QString();
}

QString workingFolder::baseFolder() const
{
    return m_made ? m_baseFolder : QString();
}

QString workingFolder::lockFileName()
{
    return QStringLiteral("workingFolder.lock");
}

bool workingFolder::takeDefaultBase()
{
    // With an empty application name the base would be the settings folder
    // itself, and clearing it would delete every folder in it.
    const QString application = QCoreApplication::applicationName();
    if (!isSafeFileName(application)) {
        qCDebug(lcCore).noquote() << "workingFolder::workingFolder() application name refused";
        return false;
    }
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope,
        QCoreApplication::organizationName(), application);
    m_baseFolder = QFileInfo(settings.fileName()).absolutePath() + QLatin1Char('/') + application;

    // Failing here only means not clearing; the device folder is still made.
    if (!createFolderPath(m_baseFolder)
        || !m_baseLock.open(m_baseFolder + QLatin1Char('/') + lockFileName()))
        return true;
    // The exclusive lock succeeds only when no running process holds the base lock shared, which
    // marks this one as first and lets it clear. Either way it then drops to shared, so later
    // starters see it running.
    if (m_baseLock.tryExclusive())
        clearStaleFolders();
    m_baseLock.share();
    return true;
}

void workingFolder::clearStaleFolders()
{
    const QFileInfoList entries
        = QDir(m_baseFolder)
              .entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // A real folder is kept while some process holds its lock file; a symbolic link goes to
        // removeFolderTree whatever its lock says.
        if (!entry.isSymLink() && fileLock::isHeld(path + QLatin1Char('/') + lockFileName()))
            continue;
        removeFolderTree(path);
    }
}

bool workingFolder::makeDeviceFolder()
{
    const QString folder = m_baseFolder + m_devicePart;
    if (!createFolderPath(m_baseFolder)) {
        qCDebug(lcCore).noquote() << "workingFolder::workingFolder() create base folder error";
        return false;
    }
    bool created = false;
    // created tells whether this call made the folder, so the failure path below calls rmdir only
    // on a folder made here.
    if (!createPrivateFolder(folder, &created)) {
        qCDebug(lcCore).noquote() << "workingFolder::workingFolder() create device folder error";
        return false;
    }
    const bool opened = m_deviceLock.open(folder + QLatin1Char('/') + lockFileName());
    if (!opened || !m_deviceLock.tryExclusive()) {
        qCDebug(lcCore).noquote() << (opened
                ? "workingFolder::workingFolder() device folder in use"
                : "workingFolder::workingFolder() open lock file error");
        m_deviceLock.close();
        if (created)
            QDir().rmdir(folder);
        return false;
    }
    // A folder that already existed but is now locked exclusively has no live owner, so it is
    // emptied before use.
    if (!created && !emptyDeviceFolder()) {
        qCDebug(lcCore).noquote() << "workingFolder::workingFolder() empty device folder error";
        m_deviceLock.close();
        return false;
    }
    return true;
}

// A folder left by a crashed run: everything but our lock file goes, and the
// folder becomes private again.
bool workingFolder::emptyDeviceFolder()
{
    const QString folder = m_baseFolder + m_devicePart;
    // Owner-only read, write and search; if the mode cannot be set, the folder is not taken.
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
        return false;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // The lock file stays because this process holds it open and locked.
        if (entry.fileName() == lockFileName())
            continue;
        const QString path = entry.absoluteFilePath();
        const bool removed
            = entry.isDir() && !entry.isSymLink() ? removeFolderTree(path) : QFile::remove(path);
        if (!removed)
            return false;
    }
    return true;
}
