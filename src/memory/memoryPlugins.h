#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Where the parameter memory engine and its component databases are loaded
// from. The platform names them as Windows libraries, "memoryAPI/memAPI.dll"
// and "memoryAPI/database/<file>.dll" under the program's folder; on this
// system each "<name>.dll" is the shared library "lib<name>.so" in the same
// folder. This is the one place that maps the two.

// "sub/folder/<name>.dll" under the program's folder as the Linux library path.
QString platformLibraryPath(const QString &programFolder, const QString &dllPath);

QString enginePluginPath(const QString &programFolder);

// The database names this system ships; a descriptor chooses among these only.
const QStringList &shippedDatabases();

// The library of database `file` (a descriptor's "file" attribute, without
// ".dll"); false, with nothing loaded, for any name that is not shipped, so
// that a descriptor never chooses what code runs.
bool databasePluginPath(const QString &programFolder, const QString &file, QString &path);

// Loads the plug-in at `path` (a path from the functions above), makes its
// working object through its factory with no host and deletes the root
// instance; the library stays loaded. Null when the plug-in cannot be loaded
// or does not answer the factory interface.
QObject *loadPluginObject(const QString &path);

// The database map of component kind `cptName` (the first whose "cptName"
// equals it) from shipped database `file`, which a memory hands to add
// "cmd_Cpt"; false when the database cannot be loaded or lacks the kind. The
// database object serves this lookup only.
bool findDatabaseComponent(const QString &programFolder, const QString &file,
    const QString &cptName, QVariantMap &component);
