#pragma once

#include <QString>
#include <QStringList>

// Where the device keeps its files, which memory is its main one and which
// memories the scenes cover. Every function writes its result into the
// out-argument and returns whether there was one.

// Paths inside a venue folder ("%1" = the venue number, two digits at least).
bool devPathScnList(QString &path, quint16 venueNo);
bool devPathPnlCfg(QString &path, quint16 venueNo);
bool devPathMp3Lib(QString &path, quint16 venueNo);
bool devPathDevNet(QString &path, quint16 venueNo);
bool devPathScheduler(QString &path, quint16 venueNo);

// Fixed paths.
bool devPathPnlLibList(QString &path);
bool devPathScpLibList(QString &path);
bool devPathMp3AppInfo(QString &path);
bool devPathSecurity(QString &path);
bool devPathSyncAppInfo(QString &path);
bool devPathRestore(QString &path);
bool devPathAlertLog(QString &path);

// The current parameters of a memory (its number in four hexadecimal digits at least).
bool devPathCurrentPst(quint32 memoryNo, QString &path);

bool mainMemoryNo(QString &memory);

// The scene memories of `sceneMemoryTable`.
bool internalSceneMemory(QString &memory);
bool externalSceneMemories(QStringList &memories);
bool sceneMemoryFolder(const QString &memory, QString &folder, quint16 venueNo);
// False as well for a name that fails the file-name rule of fileHelpers.
bool sceneMemoryRftPath(const QString &memory, const QString &name, QString &path, quint16 venueNo);
