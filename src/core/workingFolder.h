#pragma once

#include "fileLock.h"

#include <QObject>
#include <QString>

// The device folder, base folder + "/" + device UID, which holds the project
// while the process lives and is deleted with everything in it at the end.
//
// Nothing is written through a link inside the device folder while it is
// owned (addOwnedFolder). The process holds an exclusive lock on a file
// inside the device folder for its whole life: a second process for the same device finds it held and
// touches nothing, and a folder left by a crashed run is emptied and taken.
//
// An empty base selects the default base in the user's settings area, shared
// by every companion process. The first of them clears it of the sub-folders
// that earlier runs left behind; it knows it is the first because it gets an
// exclusive lock on the base's lock file, which every running process
// otherwise holds shared. Sub-folders whose own lock is held are never
// cleared.
class workingFolder : public QObject
{
public:
    workingFolder(const QString &devUID, const QString &baseFolder, QObject *parent = nullptr);
    ~workingFolder() override;

    // The device folder was made and is owned by this process.
    bool isMade() const;
    // Both empty unless the folder was made.
    QString deviceFolder() const;
    QString baseFolder() const;

    // The lock file's name inside the device folder and the default base.
    static QString lockFileName();

private:
    bool takeDefaultBase();
    void clearStaleFolders();
    bool makeDeviceFolder();
    bool emptyDeviceFolder();

    fileLock m_baseLock;
    fileLock m_deviceLock;
    QString m_baseFolder;
    QString m_devicePart;
    bool m_made = false;
};
