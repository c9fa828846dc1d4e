#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the two ends of the host link meet: the socket file
// "<runtime dir>/ostrel-hostlink/<port>.sock", the runtime dir being
// $XDG_RUNTIME_DIR, or /tmp/runtime-<user name> when that is unset.
namespace editorsim {

QString runtimeDirOf(const QProcessEnvironment &environment);
QString socketFolder(const QString &runtimeDir);
QString socketPath(const QString &runtimeDir, quint16 port);
// Makes the socket folder (and a missing runtime dir) with mode 0700, never
// through a symbolic link, and removes a stale socket file.
bool prepareSocketPath(const QString &runtimeDir, quint16 port, QString *error);

} // namespace editorsim
