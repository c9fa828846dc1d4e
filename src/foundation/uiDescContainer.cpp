/*
 * Maps a model to "<model>.dui" in the folder and leaves loading and caching to the descriptor
 * cache, passing along the name of the calling method.
 */
#include "uiDescContainer.h"

#include <QDir>

uiDescContainer::uiDescContainer(const QString &folder)
    : folder(folder)
{ }

bool uiDescContainer::getDescriptor(
    uiDescriptor **descriptor, const QString &model, const QString &guid)
{
    return cache.obtain(
        descriptor, model, guid, descriptorPath(model), "uiDescContainer::getDescriptor()");
}

bool uiDescContainer::getModelDescriptor(uiDescriptor **descriptor, const QString &model)
{
    return cache.obtainModel(
        descriptor, model, descriptorPath(model), "uiDescContainer::getModelDescriptor()");
}

bool uiDescContainer::nameForKey(QString &model, const QString &guid) const
{
    // The cache leaves `model` as it was for an unknown GUID, so the result is true either way.
    cache.modelForKey(guid, model);
    return true;
}

QString uiDescContainer::descriptorPath(const QString &model) const
{
    return QDir(folder).filePath(QStringLiteral("%1.dui").arg(model));
}
