#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Whole-file input and output and folder trees. Paths use "/"; relative paths
// resolve against the current folder. Failures are reported by the result only.

bool removeFile(const QString &path);

// Writes through a temporary file in the same folder that replaces the target
// only when every byte was written: a failed write leaves the old file whole.
bool writeFile(const QString &path, const QByteArray &data);

// Replaces `data` by the file's content; a file that cannot be opened leaves
// `data` untouched and returns false.
bool readFile(QByteArray &data, const QString &path);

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
