/*
 * Maps the platform's Windows library names to this system's shared libraries and loads the
 * engine's component databases through them. platformLibraryPath does the mapping itself.
 * enginePluginPath feeds it a fixed name, and databasePluginPath feeds it a name that must be on
 * the shipped list. loadPluginObject turns a path into a working object through the plug-in's
 * factory, and findDatabaseComponent chains these steps to take one component's map out of a
 * database.
 */
#include "memoryPlugins.h"

#include "interfaces.h"
#include "logging.h"

#include <QFileInfo>
#include <QPluginLoader>

#include <memory>

QString platformLibraryPath(const QString &programFolder, const QString &dllPath)
{
    QString folder;
    QString name = dllPath;
    // Splits at the last slash: "memoryAPI/database/X.dll" gives the folder "memoryAPI/database/"
    // and the name "X.dll". A path with no slash is all name, with an empty folder.
    const qsizetype slash = dllPath.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        folder = dllPath.left(slash + 1);
        name = dllPath.mid(slash + 1);
    }
    // The suffix test ignores case, so "X.DLL" is chopped too. Traced, "memoryAPI/memAPI.dll"
    // under program folder P becomes "P/memoryAPI/libmemAPI.so".
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        name.chop(4);
    return programFolder + QLatin1Char('/') + folder + QStringLiteral("lib") + name
        + QStringLiteral(".so");
}

QString enginePluginPath(const QString &programFolder)
{
    return platformLibraryPath(programFolder, QStringLiteral("memoryAPI/memAPI.dll"));
}

const QStringList &shippedDatabases()
{
    static const QStringList names = {QStringLiteral("QAD2470"), QStringLiteral("RV3P"),
                                      QStringLiteral("AudioPlayerIF"),
                                      QStringLiteral("SpeakerProcessor")};
    return names;
}

bool databasePluginPath(const QString &programFolder, const QString &file, QString &path)
{
    // Only an exact, case-sensitive match with the shipped list reaches the path builder.
    if (!shippedDatabases().contains(file)) {
        qCDebug(lcMemory).noquote()
            << QStringLiteral("memoryPlugins::databasePluginPath() not a shipped database: %1")
                   .arg(file);
        return false;
    }
    path = platformLibraryPath(programFolder,
                               QStringLiteral("memoryAPI/database/") + file + QStringLiteral(".dll"));
    return true;
}

QObject *loadPluginObject(const QString &path)
{
    QPluginLoader loader(path);
    QObject *root = loader.instance();
    if (!root) {
        qCDebug(lcMemory).noquote()
            << QStringLiteral("memoryPlugins::loadPluginObject() cannot load %1: %2")
                   .arg(path, loader.errorString());
        return nullptr;
    }
    IFactory *factory = qobject_cast<IFactory *>(root);
    // The object is made with no parent. The root instance is deleted in every case, because only
    // the made object is handed back.
    QObject *object = factory ? factory->create(nullptr) : nullptr;
    delete root;
    if (!object)
        qCDebug(lcMemory).noquote()
            << QStringLiteral("memoryPlugins::loadPluginObject() no factory in %1").arg(path);
    return object;
}

bool findDatabaseComponent(const QString &programFolder, const QString &file,
    const QString &cptName, QVariantMap &component)
{
    QString path;
    if (!databasePluginPath(programFolder, file, path))
        return false;
    // unique_ptr deletes the database object on every return, so it lives only for this lookup.
    std::unique_ptr<QObject> object(loadPluginObject(path));
    IComponent *database = qobject_cast<IComponent *>(object.get());
    QList<QVariantMap> components;
    // A null object, an object that is not an IComponent, and a failing getComponents all end as
    // false.
    if (!database || !database->getComponents(components))
        return false;
    // The first component whose name matches wins; later ones with the same name are never looked
    // at.
    for (const QVariantMap &candidate : components) {
        if (candidate.value(QStringLiteral("cptName")).toString() == cptName) {
            component = candidate;
            return true;
        }
    }
    qCDebug(lcMemory).noquote()
        << QStringLiteral("memoryPlugins::findDatabaseComponent() no %1 in %2").arg(cptName, file);
    return false;
}
