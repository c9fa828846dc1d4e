#include "descContainer.h"

#include "fileHelpers.h"
#include "logging.h"

#include <QDir>

#include <memory>

namespace {

const QString descItemKey = QStringLiteral("descItem");

} // namespace

descContainer::~descContainer()
{
    qDeleteAll(modelCache);
    modelCache.clear();
    deviceIndex.clear();
}

bool descContainer::loadDescriptor(deviceDescriptor **descriptor, const QString &model,
    const QString &devUid, const QString &folder)
{
    if (!descriptor || model.isEmpty() || devUid.isEmpty())
        return false;
    // The model name comes from requests and becomes a file name.
    if (!isSafeFileName(model)) {
        qCDebug(lcFoundation).noquote() << "descContainer::loadDescriptor() invalid model name";
        return false;
    }

    deviceDescriptor *found = modelCache.value(model, nullptr);
    if (!found) {
        auto loaded = std::make_unique<deviceDescriptor>();
        if (!loaded->load(descriptorPath(model, folder)))
            return false;
        found = loaded.release();
        modelCache.insert(model, found);
    }
    deviceIndex.insert(devUid, descriptorToVariant(found));
    *descriptor = found;
    return true;
}

bool descContainer::canLoad(const QString &model, const QString &folder) const
{
    if (!isSafeFileName(model))
        return false;
    if (modelCache.contains(model))
        return true;
    deviceDescriptor probe;
    return probe.load(descriptorPath(model, folder));
}

bool descContainer::removeDevice(const QString &devUid)
{
    deviceIndex.remove(devUid);
    return true;
}

bool descContainer::descriptorByUid(QVariantMap &map, const QString &devUid) const
{
    const auto it = deviceIndex.constFind(devUid);
    if (it == deviceIndex.cend())
        return false;
    map.insert(descItemKey, it.value());
    return true;
}

bool descContainer::descriptorByModel(QVariantMap &map, const QString &model) const
{
    deviceDescriptor *descriptor = modelCache.value(model, nullptr);
    if (!descriptor)
        return false;
    map.insert(descItemKey, descriptorToVariant(descriptor));
    return true;
}

bool descContainer::listByUid(QList<QVariantMap> &list) const
{
    for (auto it = deviceIndex.cbegin(); it != deviceIndex.cend(); ++it) {
        list.append({{QStringLiteral("cmd_UuidDesc"), QString()},
            {QStringLiteral("devUID"), it.key()}, {descItemKey, it.value()}});
    }
    return true;
}

bool descContainer::listByModel(QList<QVariantMap> &list) const
{
    for (auto it = modelCache.cbegin(); it != modelCache.cend(); ++it) {
        list.append(
            {{QStringLiteral("cmd_ModelDesc"), QString()}, {QStringLiteral("devModel"), it.key()},
                {descItemKey, descriptorToVariant(it.value())}});
    }
    return true;
}

QString descContainer::descriptorPath(const QString &model, const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral("%1.dev").arg(model));
}

QVariant descriptorToVariant(deviceDescriptor *descriptor)
{
    return QVariant::fromValue(static_cast<void *>(descriptor));
}

deviceDescriptor *descriptorFromMap(const QVariantMap &map)
{
    const QVariant value = map.value(descItemKey);
    if (value.metaType() != QMetaType::fromType<void *>())
        return nullptr;
    return static_cast<deviceDescriptor *>(value.value<void *>());
}
