#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whole-file input and output and folder trees. Paths use "/"; relative paths
// resolve against the current folder. Failures are reported by the result only.

// A folder this process owns (its device folder), from add to remove. Below
// an owned folder every change goes through real folders only: writeFile,
// removeFile, renameFile, createFolderPath, createPrivateFolder and
// removeFolderTree refuse, touching nothing, a path on which the owned folder
// itself or any folder between it and the entry is a symbolic link, wherever
// it leads, as writeFile refuses a link in the file's own place. "." and ".."
// count as the system walks them, so "dev/link/../x" is refused as a path
// through "dev/link". Elsewhere, the folders above an owned one included,
// links are taken as they are.
void addOwnedFolder(const QString &folder);
void removeOwnedFolder(const QString &folder);

bool removeFile(const QString &path);
// Renames within the file system; false when `to` exists already.
bool renameFile(const QString &from, const QString &to);

// Writes through a temporary file in the same folder that replaces the target
// only when every byte was written: a failed write leaves the old file whole.
// Only a regular file is replaced: a symbolic link (wherever it leads), a
// folder, a FIFO or a device under the name is refused untouched. The rename
// replaces the name itself, so a link put there meanwhile is never followed.
bool writeFile(const QString &path, const QByteArray &data);

// The largest file a reader takes unless it names its own cap: a project file,
// a preset or a table is far smaller.
constexpr qint64 maxReadFileSize = 4 * 1024 * 1024;

// Whether a reader takes a symbolic link as the last part of the path. Files
// of the device folder are ours and never links; files the editor hands over
// may be.
enum class FileLinks { Follow, Refuse };

// Replaces `data` by the content of a regular file of at most `maxSize`
// bytes. Anything else under the name (a FIFO, a device, a folder, a link
// when refused, a file over the cap or one that grows past it while read) is
// refused without waiting on it: `data` stays untouched and the result is
// false.
bool readFile(QByteArray &data, const QString &path, qint64 maxSize = maxReadFileSize,
    FileLinks links = FileLinks::Follow);

// Whether anything is under the name, a dangling link included.
bool entryExists(const QString &path);

// Whether everything below `folder` is a real folder or a regular file: no
// link, FIFO, socket or device anywhere in the tree. Hidden entries count.
bool isPlainTree(const QString &folder);

bool splitFolderAndFileName(const QString &path, QString &folderName, QString &fileName);
bool createFolderPath(const QString &path);

// Makes one folder with mode 0700, or takes the one there when it is a real
// folder; a symbolic link in its place, or anything else, is refused, so what
// is written below it never leaves through a link. `created` tells which.
bool createPrivateFolder(const QString &path, bool *created = nullptr);

// Appends every file below `folder`, the files of each sub-tree before those of
// the folder above it; sub-folders in name order regardless of case. Symbolic
// links to folders are never entered.
bool listFilesRecursive(const QString &folder, QStringList &files);

// Deletes `folder` and everything below it. A symbolic link is removed as a
// link, never followed. Hidden entries are not listed, so a tree holding them
// is not removed completely and the result is false.
bool removeFolderTree(const QString &folder);

// The rule for a name that comes from outside and becomes part of a path: not
// empty, not "." or "..", none of "/", "\", ":" or NUL, at most 128 characters.
bool isSafeFileName(const QString &name);

// A braced UUID as preset and scene ids are made: "{xxxxxxxx-xxxx-...}".
bool isBracedUuid(const QString &id);
