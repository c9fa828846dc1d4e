#pragma once

#include <QByteArray>
#include <QString>

// A file that a request from outside names and the system creates or
// truncates. The path must be absolute; its folder must exist already (none
// is made for it); whatever is there under the name must be a regular file
// itself: a symbolic link (whatever it points to), a folder, a FIFO or a
// device is refused without being opened, so a write neither leaves through
// a link nor blocks on a reader that never comes.
bool isOutputFilePath(const QString &path);

// Writes atomically to a path that passes the check above; false, with
// nothing written, when it does not or the write fails.
bool writeOutputFile(const QString &path, const QByteArray &data);
